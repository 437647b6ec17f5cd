#include "bitboard.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bitcount.h"
#include "misc.h"
#include "rkiss.h"

Bitboard FileBB[FILE_NB];
Bitboard RankBB[RANK_NB];
int SquareDistance[SQUARE_NB][SQUARE_NB];
Bitboard BetweenBB[SQUARE_NB][SQUARE_NB];
Bitboard StepAttacksBB[STEP_ROW_NB][SQUARE_NB];
Bitboard PseudoAttacks[PIECE_TYPE_NB][SQUARE_NB];

Bitboard RMasks[SQUARE_NB];
Bitboard RMagics[SQUARE_NB];
unsigned RShifts[SQUARE_NB];
Bitboard* RAttacks[SQUARE_NB];
Bitboard RTable[RTABLE_SIZE];

Bitboard BMasks[SQUARE_NB];
Bitboard BMagics[SQUARE_NB];
unsigned BShifts[SQUARE_NB];
Bitboard* BAttacks[SQUARE_NB];
Bitboard BTable[BTABLE_SIZE];

Bitboard AssassinPinnedSquaresBB[SQUARE_NB][SQUARE_NB];
Bitboard WarriorPinnedSquaresBB[SQUARE_NB][SQUARE_NB];
int16_t WarriorPinnedSquaresCount[SQUARE_NB][SQUARE_NB];

Bitboard enemy_base[2];
const Square enemy_base_sq[2] = {SQ_B7, SQ_G2};

int BSFTable[SQUARE_NB];
int MS1BTable[256];

namespace {

// A step on the board as (file delta, rank delta).
struct Delta {
  int df, dr;
};

// Rook-like directions up, right, down, left; bishop-like directions
// up-right, down-right, down-left, up-left.
constexpr Delta Orthogonal[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
constexpr Delta Diagonal[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// The square k steps of d away from s, or NO_SQUARE when that leaves the
// board. Every walk over the board goes through here, so no pattern can wrap
// from one edge of the board to the other.
Square shift(Square s, Delta d, int k = 1) {
  const int f = file_of(s) + d.df * k, r = rank_of(s) + d.dr * k;
  return f >= 0 && f < 8 && r >= 0 && r < 8 ? make_square(File(f), Rank(r)) : NO_SQUARE;
}

// ---------------------------------------------------------------------------
// Step patterns as data. A pattern takes, along each orthogonal line and
// along each diagonal, the squares at distances nearest..farthest, plus every
// square within king distance `box`. Every pattern is point-symmetric, so a
// black piece's row, built from the negated steps, equals the white row.

struct Span {
  int nearest, farthest;  // empty when farthest < nearest
};

struct Reach {
  Span orthogonal, diagonal;
  int box;
};

struct StepRowData {
  int row;
  bool bothColours;  // also fill the black row, row + 16
  Reach reach;
};

constexpr Span None = {1, 0};
constexpr Span Next = {1, 1};

// Each reach: {orthogonal distances, diagonal distances, king-distance box}.
constexpr StepRowData StepRows[] = {
    // The pieces. A sword steps diagonally; the magician1 and the assassin
    // step orthogonally (the assassin's two-step moves are in its own table);
    // the archer steps like a king; the warrior covers everything within two
    // king steps; the magicians demote along the lines at distance 1 and 2
    // and the diagonals at distance 2 until the rules choose their range.
    {SWORD, true, {None, Next, 0}},
    {MAGICIAN1, true, {Next, None, 0}},
    {ASSASSIN, true, {Next, None, 0}},
    {ARCHER, true, {Next, Next, 0}},
    {MAGICIAN, true, {{1, 2}, {2, 2}, 0}},
    {WARRIOR, true, {None, None, 2}},
    {MAGICIAN2, true, {{1, 2}, {2, 2}, 0}},
    // The bondsman's and the vorn's line moves of exactly three squares.
    {BONDSMAN, false, {{3, 3}, None, 0}},
    {VORN, false, {{3, 3}, {3, 3}, 0}},
    // The lower ranks of the leader step like an archer and a sword.
    {VORN_ARCHER, true, {Next, Next, 0}},
    {VORN_SWORD, true, {None, Next, 0}},
    // Shared patterns.
    {DIAGONAL3_ROW, false, {None, {3, 3}, 0}},
    {DIAGONAL1_ROW, false, {None, Next, 0}},
    {DIAGONAL2_ROW, false, {None, {2, 2}, 0}},
    {ORTHOGONAL2_ROW, false, {{2, 2}, None, 0}},
    {ORTHOGONAL1_ROW, false, {Next, None, 0}},
    // The magicians' demotion ranges: standard, and extended by one or two
    // squares along every line.
    {DEMOTION_RANGE_ROW, false, {{1, 2}, {2, 2}, 0}},
    {DEMOTION_RANGE_PLUS1_ROW, false, {{1, 3}, {2, 3}, 0}},
    {DEMOTION_RANGE_PLUS2_ROW, false, {{1, 4}, {2, 4}, 0}},
};

Bitboard along(Square s, const Delta (&dirs)[4], Span span) {
  Bitboard b = 0;
  for (Delta d : dirs)
    for (int k = span.nearest; k <= span.farthest; ++k)
      if (Square t = shift(s, d, k); t != NO_SQUARE)
        b |= t;
  return b;
}

Bitboard pattern(Square s, const Reach& reach) {
  Bitboard b = along(s, Orthogonal, reach.orthogonal) | along(s, Diagonal, reach.diagonal);
  for (int df = -reach.box; df <= reach.box; ++df)
    for (int dr = -reach.box; dr <= reach.box; ++dr)
      if (Square t = shift(s, {df, dr}); (df || dr) && t != NO_SQUARE)
        b |= t;
  return b;
}

// ---------------------------------------------------------------------------
// Self-checks. A table that fails one is a fault in this file, found at
// start-up rather than as a wrong move deep in a search.

[[noreturn]] void table_fault(const char* what) {
  std::cerr << "Bitboards::init: inconsistent table: " << what << std::endl;
  std::exit(1);
}

// Every step pattern is its own mirror image: t is in the row of s exactly
// when s is in the row of t.
void check_step_rows() {
  for (int row = 1; row < STEP_ROW_NB; ++row)
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      for (Square t = SQ_A1; t <= SQ_H8; ++t)
        if (bool(StepAttacksBB[row][s] & t) != bool(StepAttacksBB[row][t] & s))
          table_fault("step pattern not symmetric");
}

// ---------------------------------------------------------------------------
// Line lookups

Bitboard sliding_attack(const Delta (&dirs)[4], Square s, Bitboard occupied) {
  Bitboard attack = 0;
  for (Delta d : dirs)
    for (Square t = shift(s, d); t != NO_SQUARE; t = shift(t, d)) {
      attack |= t;
      if (occupied & t)
        break;
    }
  return attack;
}

// A candidate magic with few bits set: three random words ANDed together,
// the first two rotated by amounts taken from the booster, which was chosen
// per rank so that the search ends quickly.
Bitboard pick_random(Bitboard mask, RKISS& rk, int booster) {
  const int s1 = booster & 63, s2 = (booster >> 6) & 63;
  while (true) {
    Bitboard magic = std::rotr(rk.rand<Bitboard>(), s1) & rk.rand<Bitboard>();
    magic = std::rotr(magic, s2) & rk.rand<Bitboard>();
    // A useful magic moves many mask bits into the top byte of the product.
    if (popcount_max15((mask * magic) >> 56) >= 6)
      return magic;
  }
}

// The magics the search below finds from its fixed start state. Trying
// them first saves the search at start-up (tens of milliseconds); a magic
// that does not fit falls back to the search, so the tables never depend on
// these constants being right, and a test checks they are what the search
// finds.
// clang-format off
constexpr Bitboard RookLineMagics[SQUARE_NB] = {
    0x8840800800101121ULL, 0x003E004020400020ULL, 0x8230420044010084ULL, 0x0008C01204008024ULL,
    0x8041005084080834ULL, 0x0040029900400334ULL, 0x0101020000800083ULL, 0xA400208880200041ULL,
    0x1000600004402030ULL, 0x40C0600000004010ULL, 0x4480122181408060ULL, 0x000A028001008030ULL,
    0x2200906041022041ULL, 0x6008102020840104ULL, 0x0282508000008001ULL, 0x0006C00840088081ULL,
    0x00C6219091900040ULL, 0x4A214008000C0808ULL, 0x100408C80140A020ULL, 0x0A49100000008808ULL,
    0x0044009560420808ULL, 0x0041100200840042ULL, 0x0004012200904A02ULL, 0x1010468004C44101ULL,
    0x2292284221025182ULL, 0x88354080800208C2ULL, 0x4082001919024422ULL, 0x4100100003400821ULL,
    0x0100080080141015ULL, 0x2A2C001200000901ULL, 0x00120A110C8A9014ULL, 0x09C0410400000082ULL,
    0x10404020006A408CULL, 0x0040005000082132ULL, 0x348010001100A020ULL, 0x0100082000401001ULL,
    0x0410080044801004ULL, 0x9040060000004091ULL, 0x0100220A10400401ULL, 0x20801080080400C1ULL,
    0x006480000C049040ULL, 0x50004002000C4020ULL, 0x0404080402024114ULL, 0x1001001822002089ULL,
    0x2040408802080402ULL, 0x00804140968C8211ULL, 0x2008083000000322ULL, 0x001C808042900061ULL,
    0x00400A8000022880ULL, 0x220128100BC00408ULL, 0x008640802002A010ULL, 0x0048034040001004ULL,
    0x080840800081A004ULL, 0x000289000000201CULL, 0x04C0202004085601ULL, 0x4088430000144881ULL,
    0x0300501290002492ULL, 0x00810C2120009040ULL, 0x488020164800084AULL, 0x1850000560407109ULL,
    0x0100121104800428ULL, 0x080402010005280CULL, 0x410000D3024804AAULL, 0x4000244B51400081ULL,
};
constexpr Bitboard BishopLineMagics[SQUARE_NB] = {
    0x2090A20001220404ULL, 0x0280510A00031802ULL, 0x804010420C240404ULL, 0x0000241080181491ULL,
    0x00004840C0040420ULL, 0x0640802101291088ULL, 0x08088023885400ACULL, 0x0160022200808611ULL,
    0x2104440060025045ULL, 0x0B0C511104020244ULL, 0x01A024A818400808ULL, 0x2080611100420504ULL,
    0x1000240414080242ULL, 0x0220001150000282ULL, 0x480A40C003D02041ULL, 0x0822030100402282ULL,
    0x30220A9004100022ULL, 0x3001005410300888ULL, 0x2028A02060300009ULL, 0x2102600030009201ULL,
    0x142008248100940CULL, 0x00C602000001050AULL, 0x009010C042108001ULL, 0x0088040940582009ULL,
    0x2804410045884000ULL, 0x0848090008452101ULL, 0x04240450202C0214ULL, 0x8082040400140401ULL,
    0x0C81005890804040ULL, 0x0070108000021080ULL, 0x00A8210010050140ULL, 0x0104481020133048ULL,
    0x080C705008080809ULL, 0x000E100000040148ULL, 0x1004284000050028ULL, 0x0084054000800208ULL,
    0x8240110004240424ULL, 0x01610481000600C2ULL, 0x8283012142214842ULL, 0x8080610001090401ULL,
    0x09184000600E4909ULL, 0x0440020813054412ULL, 0x0404880028201A68ULL, 0x080400808800084AULL,
    0x10158B8094091089ULL, 0x01210200000218A8ULL, 0x0040CC08000C2882ULL, 0x0044012241124202ULL,
    0x2006000080908405ULL, 0x0C06010001444402ULL, 0x40B0000060084241ULL, 0x4082110350121421ULL,
    0x20C100600A0A0060ULL, 0x04043002000808E0ULL, 0x01620A2008B02001ULL, 0x0501080085080701ULL,
    0x00900A0005020242ULL, 0x04124800A4200824ULL, 0x0090C40901050485ULL, 0x11421206000C0101ULL,
    0x1450440081092200ULL, 0x05080080000002E4ULL, 0x1102020400D02E04ULL, 0x0450A02010400464ULL,
};
// clang-format on

// Finds a magic for every square and fills its block of the table with the
// reach for every relevant occupancy. The blocks follow each other from a1.
void init_magics(Bitboard table[], int tableSize, Bitboard* attacks[], Bitboard magics[], Bitboard masks[],
                 unsigned shifts[], const Delta (&dirs)[4], const Bitboard* knownMagics) {
  constexpr int MagicBoosters[RANK_NB] = {3191, 2184, 1310, 3618, 2091, 1308, 2452, 3996};
  static Bitboard occupancy[4096], reference[4096];
  // The try in which each slot was last written: a slot written in an
  // earlier try counts as empty, so the block need not be cleared per try.
  static int slotTry[4096];
  static int tryCount = 0;
  RKISS rk;

  attacks[0] = table;
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    // A blocker on the edge of the board changes nothing, so the edges other
    // than the ones s stands on are left out of the mask.
    const Bitboard edges = ((Rank1BB | Rank8BB) & ~rank_bb(s)) | ((FileABB | FileHBB) & ~file_bb(s));
    masks[s] = sliding_attack(dirs, s, 0) & ~edges;
    shifts[s] = 32 - popcount_max15(masks[s]);

    // Every subset of the mask, by the carry-rippler, with its reach.
    int size = 0;
    Bitboard b = 0;
    do {
      occupancy[size] = b;
      reference[size++] = sliding_attack(dirs, s, b);
      b = (b - masks[s]) & masks[s];
    } while (b);

    if (attacks[s] + size > table + tableSize)
      table_fault("line lookup blocks overflow their table");
    if (s < SQ_H8)
      attacks[s + 1] = attacks[s] + size;

    const int booster = MagicBoosters[rank_of(s)];
    bool firstTry = true;
    int i;
    do {
      magics[s] = firstTry && knownMagics ? knownMagics[s] : pick_random(masks[s], rk, booster);
      firstTry = false;
      ++tryCount;
      for (i = 0; i < size; ++i) {
        const unsigned idx = magic_index(s, occupancy[i], masks, magics, shifts);
        Bitboard& attack = attacks[s][idx];
        if (slotTry[idx] == tryCount && attack != reference[i])
          break;  // two occupancies with different reaches collide: next candidate
        VORN_ASSERT(reference[i] != 0);
        slotTry[idx] = tryCount;
        attack = reference[i];
      }
    } while (i != size);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void Bitboards::init() {
  MS1BTable[0] = 0;
  for (int k = 1; k < 256; ++k)
    MS1BTable[k] = std::bit_width(unsigned(k)) - 1;

  std::fill(std::begin(BSFTable), std::end(BSFTable), -1);
  for (int i = 0; i < 64; ++i) {
    int& slot = BSFTable[bsf_index(1ULL << i)];
    if (slot != -1)
      table_fault("bit-scan slots collide");
    slot = i;
  }

  for (int f = FILE_A; f <= FILE_H; ++f)
    FileBB[f] = FileABB << f;
  for (int r = RANK_1; r <= RANK_8; ++r)
    RankBB[r] = Rank1BB << (8 * r);

  for (Square s1 = SQ_A1; s1 <= SQ_H8; ++s1)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; ++s2)
      SquareDistance[s1][s2] = std::max(std::abs(file_of(s1) - file_of(s2)), std::abs(rank_of(s1) - rank_of(s2)));

  std::memset(StepAttacksBB, 0, sizeof(StepAttacksBB));
  for (const StepRowData& data : StepRows)
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      StepAttacksBB[data.row][s] = pattern(s, data.reach);
      if (data.bothColours)
        StepAttacksBB[data.row + 16][s] = StepAttacksBB[data.row][s];
    }

  // The squares a two-step move passes over: the assassin's straight jump
  // has one; a warrior's two king steps have two or three alternative middle
  // squares. A diagonal distance-2 target has a single middle square, which
  // BetweenBB already names, so the warrior table leaves it out.
  std::memset(AssassinPinnedSquaresBB, 0, sizeof(AssassinPinnedSquaresBB));
  std::memset(WarriorPinnedSquaresBB, 0, sizeof(WarriorPinnedSquaresBB));
  std::memset(WarriorPinnedSquaresCount, 0, sizeof(WarriorPinnedSquaresCount));
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    for (Delta d : Orthogonal)
      if (Square t = shift(s, d, 2); t != NO_SQUARE)
        AssassinPinnedSquaresBB[s][t] = square_bb(shift(s, d));
    for (Square t = SQ_A1; t <= SQ_H8; ++t) {
      const bool ringCorner = std::abs(file_of(s) - file_of(t)) == 2 && std::abs(rank_of(s) - rank_of(t)) == 2;
      if (SquareDistance[s][t] == 2 && !ringCorner) {
        WarriorPinnedSquaresBB[s][t] = StepAttacksBB[ARCHER][s] & StepAttacksBB[ARCHER][t];
        WarriorPinnedSquaresCount[s][t] = int16_t(popcount_max15(WarriorPinnedSquaresBB[s][t]));
      }
    }
  }

  init_line_lookups(true);

  std::memset(BetweenBB, 0, sizeof(BetweenBB));
  for (Square s1 = SQ_A1; s1 <= SQ_H8; ++s1)
    for (Square s2 = SQ_A1; s2 <= SQ_H8; ++s2)
      if ((rook_line_attacks(s1, 0) | bishop_line_attacks(s1, 0)) & s2) {
        const Delta d = {(file_of(s2) > file_of(s1)) - (file_of(s2) < file_of(s1)),
                         (rank_of(s2) > rank_of(s1)) - (rank_of(s2) < rank_of(s1))};
        for (Square t = shift(s1, d); t != s2; t = shift(t, d))
          BetweenBB[s1][s2] |= t;
      }

  // What each piece type reaches on an empty board. The assassin adds its
  // two-step moves, the bondsman and the vorn their line moves of three.
  std::memset(PseudoAttacks, 0, sizeof(PseudoAttacks));
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt)
      PseudoAttacks[pt][s] = StepAttacksBB[pt][s];
    PseudoAttacks[ASSASSIN][s] |= StepAttacksBB[ORTHOGONAL2_ROW][s];
    PseudoAttacks[BONDSMAN][s] |= StepAttacksBB[WARRIOR][s];
    PseudoAttacks[VORN][s] |= StepAttacksBB[WARRIOR][s];
    StepAttacksBB[RING2_ROW][s] = StepAttacksBB[WARRIOR][s] & ~StepAttacksBB[ARCHER][s];
  }
  check_step_rows();

  AssassinMove::init();

  enemy_base[WHITE] = square_bb(SQ_A7) | square_bb(SQ_B7) | square_bb(SQ_A8) | square_bb(SQ_B8);
  enemy_base[BLACK] = square_bb(SQ_G1) | square_bb(SQ_H1) | square_bb(SQ_G2) | square_bb(SQ_H2);
}

void Bitboards::init_line_lookups(bool useKnownMagics) {
  init_magics(RTable, RTABLE_SIZE, RAttacks, RMagics, RMasks, RShifts, Orthogonal,
              useKnownMagics ? RookLineMagics : nullptr);
  init_magics(BTable, BTABLE_SIZE, BAttacks, BMagics, BMasks, BShifts, Diagonal,
              useKnownMagics ? BishopLineMagics : nullptr);
}

void Bitboards::copyStepAttacksBB(PieceType pt, int row) {
  VORN_ASSERT(pt == MAGICIAN || pt == MAGICIAN2);
  VORN_ASSERT(row >= 0 && row < STEP_ROW_NB);
  for (Color c = WHITE; c <= BLACK; ++c)
    std::copy(std::begin(StepAttacksBB[row]), std::end(StepAttacksBB[row]), StepAttacksBB[piece_of(c, pt)]);
}

// ---------------------------------------------------------------------------
// Debug printers

void Bitboards::print(Bitboard b) {
  const char* border = "+---+---+---+---+---+---+---+---+";
  sync_cout;
  for (int r = RANK_8; r >= RANK_1; --r) {
    std::cout << border << '\n';
    for (int f = FILE_A; f <= FILE_H; ++f)
      std::cout << "| " << ((b & make_square(File(f), Rank(r))) ? "X " : "  ");
    std::cout << "|\n";
  }
  std::cout << border << sync_endl;
}

void displayBB(const char* title, Bitboard b) {
  std::cout << title << std::endl;
  for (int r = RANK_8; r >= RANK_1; --r) {
    for (int f = FILE_A; f <= FILE_H; ++f)
      std::cout << ((b & make_square(File(f), Rank(r))) ? "1 " : "0 ");
    std::cout << std::endl;
  }
}

std::string _SQ(Square s) {
  if (s == NO_SQUARE)
    return "-";
  if (int(s) < 0 || s > NO_SQUARE)
    return "??";
  return {"ABCDEFGH"[file_of(s)], "12345678"[rank_of(s)]};
}
