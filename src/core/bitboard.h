// Square sets and the geometry of the board: single squares, files and
// ranks, distances, the squares between two aligned squares, the fixed step
// pattern of every piece type, the rook-like and bishop-like line lookups
// (the three-square line moves of the vorn and the bondsman), the warrior and
// assassin reaches, the squares a two-step move passes over, and the two
// enemy-base corners. Everything is filled once by Bitboards::init before any
// position exists and is read-only afterwards, except the magician rows of
// StepAttacksBB, which Bitboards::copyStepAttacksBB rewrites when the rules
// are applied between searches.
#ifndef VORN_BITBOARD_H
#define VORN_BITBOARD_H

#include <bit>
#include <string>

#include "assassin_move.h"
#include "types.h"

namespace Bitboards {

// Fills every table below, the assassin table included. Safe to
// call again: each table is rebuilt from scratch (and the magician rows go
// back to the standard range).
void init();

// Builds the rook-like and bishop-like line lookups. With useKnownMagics
// false every magic is searched for from the generator's start state, as the
// stored magics were found.
void init_line_lookups(bool useKnownMagics);

// Prints b as a board (rank 8 on top, "X" for a member square) under the
// output lock.
void print(Bitboard b);

// Gives the magician-type pt (MAGICIAN or MAGICIAN2), for both colours, the
// demotion range of row (DEMOTION_RANGE_ROW and the two extended ranges).
// Only between searches.
void copyStepAttacksBB(PieceType pt, int row);

}  // namespace Bitboards

// The rows of StepAttacksBB. Rows 1..11 and 17..27 are the step patterns of
// the white and black pieces (indexed by piece code); rows BONDSMAN and VORN
// hold the line squares at distance exactly 3 and serve both colours. The
// rows below are patterns shared by several rules. Rows 0, 12..16, 24, 25 and
// 28..31 are unused.
enum StepRow {
  DIAGONAL3_ROW = 32,             // the 4 diagonal squares at distance 3
  DIAGONAL1_ROW = 33,             // the 4 diagonal neighbours
  DIAGONAL2_ROW = 34,             // the 4 diagonal squares at distance 2
  ORTHOGONAL2_ROW = 35,           // the 4 orthogonal squares at distance 2
  RING2_ROW = 36,                 // the 16 squares at distance exactly 2
  ORTHOGONAL1_ROW = 37,           // the 4 orthogonal neighbours
  DEMOTION_RANGE_ROW = 38,        // standard magician reach: lines 1 and 2, diagonals 2
  DEMOTION_RANGE_PLUS1_ROW = 39,  // ... extended to distance 3
  DEMOTION_RANGE_PLUS2_ROW = 40,  // ... extended to distance 4
  STEP_ROW_NB = 41
};

constexpr Bitboard FileABB = 0x0101010101010101ULL;
constexpr Bitboard FileHBB = FileABB << 7;
constexpr Bitboard Rank1BB = 0xFFULL;
constexpr Bitboard Rank8BB = Rank1BB << 56;

constexpr int RTABLE_SIZE = 102400;
constexpr int BTABLE_SIZE = 5248;

extern Bitboard FileBB[FILE_NB];
extern Bitboard RankBB[RANK_NB];
extern int SquareDistance[SQUARE_NB][SQUARE_NB];
extern Bitboard BetweenBB[SQUARE_NB][SQUARE_NB];
extern Bitboard StepAttacksBB[STEP_ROW_NB][SQUARE_NB];
extern Bitboard PseudoAttacks[PIECE_TYPE_NB][SQUARE_NB];

extern Bitboard RMasks[SQUARE_NB];
extern Bitboard RMagics[SQUARE_NB];
extern unsigned RShifts[SQUARE_NB];
extern Bitboard* RAttacks[SQUARE_NB];
extern Bitboard RTable[RTABLE_SIZE];

extern Bitboard BMasks[SQUARE_NB];
extern Bitboard BMagics[SQUARE_NB];
extern unsigned BShifts[SQUARE_NB];
extern Bitboard* BAttacks[SQUARE_NB];
extern Bitboard BTable[BTABLE_SIZE];

// [from][to]: the square an assassin's two-step move from `from` to `to`
// passes over; 0 when `to` is not such a target.
extern Bitboard AssassinPinnedSquaresBB[SQUARE_NB][SQUARE_NB];

// [from][to]: for `to` at distance exactly 2 but not diagonally so, the
// squares next to both, through which a pair of king steps can pass; 0
// otherwise. The count is the number of those squares (2 or 3, else 0).
extern Bitboard WarriorPinnedSquaresBB[SQUARE_NB][SQUARE_NB];
extern int16_t WarriorPinnedSquaresCount[SQUARE_NB][SQUARE_NB];

// The 2x2 corner in which a side promotes, where the other side's leader
// starts; enemy_base_sq names that leader's start square inside it.
extern Bitboard enemy_base[2];
extern const Square enemy_base_sq[2];

extern int BSFTable[SQUARE_NB];
extern int MS1BTable[256];

// ---------------------------------------------------------------------------
// Square-set helpers

// The set of one square, computed rather than looked up: a shift costs
// less than a load in the evaluation's inner loops.
inline Bitboard square_bb(Square s) {
  VORN_ASSERT(s >= SQ_A1 && s <= SQ_H8);
  return Bitboard(1) << s;
}

inline Bitboard operator&(Bitboard b, Square s) { return b & square_bb(s); }
inline Bitboard operator|(Bitboard b, Square s) { return b | square_bb(s); }
inline Bitboard operator^(Bitboard b, Square s) { return b ^ square_bb(s); }
inline Bitboard& operator&=(Bitboard& b, Square s) { return b &= square_bb(s); }
inline Bitboard& operator|=(Bitboard& b, Square s) { return b |= square_bb(s); }
inline Bitboard& operator^=(Bitboard& b, Square s) { return b ^= square_bb(s); }

inline bool more_than_one(Bitboard b) { return b & (b - 1); }

inline Bitboard file_bb(Square s) { return FileBB[file_of(s)]; }
inline Bitboard rank_bb(Square s) { return RankBB[rank_of(s)]; }

inline int square_distance(Square s1, Square s2) { return SquareDistance[s1][s2]; }

inline Bitboard between_bb(Square s1, Square s2) {
  VORN_ASSERT(is_ok(s1) && is_ok(s2));
  return BetweenBB[s1][s2];
}

// ---------------------------------------------------------------------------
// Bit scanning. b must not be empty.

// The index into BSFTable of the lowest set bit of b: b ^ (b - 1) keeps the
// bits up to that one, the halves are folded together and a multiply by a
// de Bruijn-like constant spreads the 64 possible results over 64 slots.
inline unsigned bsf_index(Bitboard b) {
  b ^= b - 1;
  return ((unsigned(b) ^ unsigned(b >> 32)) * 0x783A9B23u) >> 26;
}

// The lowest square of b: the processor's trailing-zero count, which the
// generator runs once per move it writes (the same answer as BSFTable).
inline Square lsb(Bitboard b) {
  VORN_ASSERT(b != 0);
  return Square(std::countr_zero(b));
}

inline Square msb(Bitboard b) {
  VORN_ASSERT(b != 0);
  unsigned b32;
  int result = 0;
  if (b > 0xFFFFFFFFULL) {
    b32 = unsigned(b >> 32);
    result = 32;
  } else
    b32 = unsigned(b);
  if (b32 > 0xFFFF) {
    b32 >>= 16;
    result += 16;
  }
  if (b32 > 0xFF) {
    b32 >>= 8;
    result += 8;
  }
  return Square(result + MS1BTable[b32]);
}

inline Square pop_lsb(Bitboard* b) {
  const Square s = lsb(*b);
  *b &= *b - 1;
  return s;
}

// ---------------------------------------------------------------------------
// Line lookups. The reach of a rook-like or bishop-like line mover on s with
// occupancy occ, including the first blocker in each direction. The index
// multiplies the two 32-bit halves of the relevant occupancy separately, so
// the same magics work without 64-bit multiplies and the tables keep their
// sizes.

inline unsigned magic_index(Square s, Bitboard occ, const Bitboard masks[], const Bitboard magics[],
                            const unsigned shifts[]) {
  const Bitboard m = occ & masks[s];
  const unsigned lo = unsigned(m) * unsigned(magics[s]);
  const unsigned hi = unsigned(m >> 32) * unsigned(magics[s] >> 32);
  return (lo ^ hi) >> shifts[s];
}

inline Bitboard rook_line_attacks(Square s, Bitboard occ) {
  return RAttacks[s][magic_index(s, occ, RMasks, RMagics, RShifts)];
}

inline Bitboard bishop_line_attacks(Square s, Bitboard occ) {
  return BAttacks[s][magic_index(s, occ, BMasks, BMagics, BShifts)];
}

// ---------------------------------------------------------------------------
// Warrior and assassin reaches.

// The king steps from every square of b, by shifts (files a and h stop the
// sideways steps).
inline Bitboard king_steps(Bitboard b) {
  const Bitboard row = b | ((b << 1) & ~FileABB) | ((b >> 1) & ~FileHBB);
  return row | (row << 8) | (row >> 8);
}

// The squares a warrior on s reaches when the squares of occ block its first
// step: every neighbour, and every neighbour of an empty neighbour. Occupied
// squares are included (whether they may be taken is decided elsewhere); s
// itself is not. Computed by shifts rather than looked up: the evaluation
// and the generator ask for it at every piece, and a few shifts are faster
// than a hashed look-up in a table of a megabyte and a half that crowds the
// caches.
inline Bitboard attacks_bb_warrior(Square s, Bitboard occ) {
  const Bitboard king = StepAttacksBB[ARCHER][s];
  return (king | king_steps(king & ~occ)) & ~square_bb(s);
}

// The squares an assassin on s reaches when the squares of occ block its
// path: the four orthogonal neighbours, and each square two steps away over
// an empty neighbour. Occupied squares are included; s itself is not.
inline Bitboard _attacks_bb_assassin(Square s, Bitboard occ) {
  const Bitboard cross = StepAttacksBB[ASSASSIN][s];
  const Bitboard entry = amt[s][(square_bb(s) | (occ & cross)) % AssassinMove::SLOTS].bb;
  if (!entry)
    VORN_ASSERT(false);
  return (entry | cross) & ~square_bb(s);
}

// ---------------------------------------------------------------------------
// Debug printers

// Upper-case text of a square ("E2"), "-" for NO_SQUARE and "??" beyond it.
std::string _SQ(Square s);

// Prints the title on its own line, then the board as rows of "1 " and "0 ",
// rank 8 first.
void displayBB(const char* title, Bitboard b);

#endif  // VORN_BITBOARD_H
