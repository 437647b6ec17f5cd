// Board geometry: the tables are checked against their definitions, written
// here again as slow walks over file and rank coordinates.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "bitboard.h"
#include "bitcount.h"
#include "rkiss.h"

namespace {

// Checks the board geometry tables and the attack functions built on them in two ways: against
// hand-written cases, and against slow reference walks that step one square at a time over file
// and rank. The helpers turn square lists into bitboards, bitboards into readable text, and steps
// into squares with the edges checked. The slow walkers build on those and are compared with the
// fast lookups over random or exhaustively listed occupancies. The suites are aliases of this one
// fixture, so they share the global tables it fills, and a test that rewrites a table has to leave
// it as it was.
class BitboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The aliases make several suites with one fixture type, so this function runs again for each
    // suite. The function-local static lets the comma expression call init on the first run alone.
    static const bool done = (Bitboards::init(), true);
    (void)done;
  }
};

using BitboardGeometry = BitboardTest;
using BitboardScan = BitboardTest;
using BitboardSteps = BitboardTest;
using BitboardLines = BitboardTest;
using BitboardWarrior = BitboardTest;
using BitboardAssassin = BitboardTest;
using BitboardPinned = BitboardTest;
using BitboardPrint = BitboardTest;

// Squares are OR-ed in, so order and duplicates do not matter and an empty list gives 0. The
// arguments must be real board squares, because the shift needs a value below 64.
Bitboard bb(std::initializer_list<Square> squares) {
  Bitboard b = 0;
  for (Square s : squares)
    b |= 1ULL << s;
  return b;
}

// Comparing these strings instead of raw bitboards makes a failed expectation print square names.
// The squares come out in index order whatever order they were set in: b2 and a1 give "A1 B2 ",
// and an empty board gives an empty string.
std::string names(Bitboard b) {
  std::string text;
  // The shift binds tighter than the mask, so the test in the loop reads as (b >> s) & 1.
  for (int s = 0; s < 64; ++s)
    if (b >> s & 1)
      text += _SQ(Square(s)) + " ";
  return text;
}

// The square (df, dr) away from s, or NO_SQUARE off the board.
Square offset(Square s, int df, int dr) {
  // File and rank are bounded separately, which is what stops a step from wrapping round an edge.
  // From h1 (index 7) one file to the right gives f = 8 and so NO_SQUARE, where plain index
  // arithmetic would give 8, which is a2.
  const int f = s % 8 + df, r = s / 8 + dr;
  return f >= 0 && f < 8 && r >= 0 && r < 8 ? Square(8 * r + f) : NO_SQUARE;
}

// Mapping NO_SQUARE to the empty board lets the walkers OR in a step without first testing whether
// it left the board.
Bitboard bit(Square s) { return s == NO_SQUARE ? 0 : 1ULL << s; }

constexpr int King[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int Rook[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
constexpr int Bishop[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

// Walks each direction until it leaves the board or meets an occupied square. The start square is
// not part of the result, and its own occupancy has no effect.
Bitboard slow_line(Square s, Bitboard occ, const int (&dirs)[4][2]) {
  Bitboard b = 0;
  for (const auto& d : dirs)
    for (Square t = offset(s, d[0], d[1]); t != NO_SQUARE; t = offset(t, d[0], d[1])) {
      // The square is added before the occupancy test, so the first blocker belongs to the reach
      // and the squares behind it do not.
      b |= bit(t);
      if (occ & bit(t))
        break;
    }
  return b;
}

// Models the reach as one king step, then a second king step from each first square that is empty.
Bitboard slow_warrior(Square s, Bitboard occ) {
  Bitboard b = 0;
  for (const auto& d1 : King) {
    const Square t = offset(s, d1[0], d1[1]);
    if (t == NO_SQUARE)
      continue;
    b |= bit(t);
    // An occupied first square is itself reached but cannot be passed. Another empty neighbour may
    // still lead to the squares behind it.
    if (occ & bit(t))
      continue;
    for (const auto& d2 : King)
      b |= bit(offset(t, d2[0], d2[1]));
  }
  // The second step can lead straight back to the start, for example d4 to d5 to d4, so the start
  // square is taken out at the end.
  return b & ~bit(s);
}

// One step along file or rank, and a second in the same direction if the first square is on the
// board and empty.
Bitboard slow_assassin(Square s, Bitboard occ) {
  Bitboard b = 0;
  for (const auto& d : Rook) {
    const Square t = offset(s, d[0], d[1]);
    b |= bit(t);
    // The test for NO_SQUARE comes first because bit() turns it into 0, which would otherwise look
    // like an empty square. A second step that leaves the board adds nothing.
    if (t != NO_SQUARE && !(occ & bit(t)))
      b |= bit(offset(s, 2 * d[0], 2 * d[1]));
  }
  return b;
}

// Random occupancies of varied density: dense, medium and sparse.
std::vector<Bitboard> random_occupancies(int n) {
  // The fixed seed gives the same boards on every run, so a failure can be repeated.
  RKISS rk(17);
  std::vector<Bitboard> out;
  for (int i = 0; i < n; ++i) {
    Bitboard b = rk.rand<Bitboard>();
    // Each further AND keeps about half of the set bits: i % 4 of 0, 1, 2 and 3 gives roughly 32,
    // 16, 8 and 4 occupied squares.
    for (int k = 0; k < i % 4; ++k)
      b &= rk.rand<Bitboard>();
    out.push_back(b);
  }
  return out;
}

// ---------------------------------------------------------------------------

TEST_F(BitboardGeometry, SquaresFilesRanksAndBases) {
  // Squares count along the ranks from a1 = 0, so e4 is 3 * 8 + 4 = 28.
  EXPECT_EQ(square_bb(SQ_E4), 1ULL << 28);
  EXPECT_EQ(FileBB[FILE_A], 0x0101010101010101ULL);
  EXPECT_EQ(FileBB[FILE_F], 0x0101010101010101ULL << 5);
  EXPECT_EQ(RankBB[RANK_1], 0xFFULL);
  EXPECT_EQ(RankBB[RANK_7], 0xFFULL << 48);
  EXPECT_EQ(enemy_base[WHITE], bb({SQ_A7, SQ_B7, SQ_A8, SQ_B8}));
  EXPECT_EQ(enemy_base[BLACK], bb({SQ_G1, SQ_H1, SQ_G2, SQ_H2}));
  EXPECT_EQ(enemy_base_sq[WHITE], SQ_B7);
  EXPECT_EQ(enemy_base_sq[BLACK], SQ_G2);
}

TEST_F(BitboardGeometry, SquareText) {
  const struct {
    int square;
    const char* text;
  } cases[] = {{SQ_E2, "E2"}, {SQ_A1, "A1"}, {SQ_H8, "H8"}, {64, "-"}, {65, "??"}, {100, "??"}};
  for (const auto& c : cases)
    EXPECT_EQ(_SQ(Square(c.square)), c.text) << c.square;
}

// The distance is the larger of the file and rank differences, and is the same both ways. h1 and
// a2 have neighbouring indices, 7 and 8, but lie seven files apart, so the answer is 7.
TEST_F(BitboardGeometry, Distance) {
  const struct {
    Square a, b;
    int distance;
  } cases[] = {{SQ_A1, SQ_H8, 7}, {SQ_A1, SQ_B3, 2}, {SQ_E4, SQ_E4, 0}, {SQ_H1, SQ_A2, 7}, {SQ_D4, SQ_F3, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(square_distance(c.a, c.b), c.distance) << _SQ(c.a) << _SQ(c.b);
    EXPECT_EQ(square_distance(c.b, c.a), c.distance) << _SQ(c.a) << _SQ(c.b);
  }
}

// Both end squares are left out. Neighbours, a square paired with itself and pairs on no common
// line give the empty board, so a 0 does not tell whether two squares are aligned.
TEST_F(BitboardGeometry, BetweenCases) {
  const struct {
    Square a, b;
    Bitboard between;
  } cases[] = {
      {SQ_A1, SQ_H8, bb({SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7})},
      {SQ_A1, SQ_B3, 0},
      {SQ_A1, SQ_A8, bb({SQ_A2, SQ_A3, SQ_A4, SQ_A5, SQ_A6, SQ_A7})},
      {SQ_H1, SQ_A8, bb({SQ_G2, SQ_F3, SQ_E4, SQ_D5, SQ_C6, SQ_B7})},
      {SQ_F6, SQ_B2, bb({SQ_E5, SQ_D4, SQ_C3})},
      {SQ_C1, SQ_F1, bb({SQ_D1, SQ_E1})},
      {SQ_D4, SQ_D5, 0},
      {SQ_D4, SQ_E5, 0},
      {SQ_D4, SQ_D4, 0},
      {SQ_H1, SQ_A2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(between_bb(c.a, c.b)), names(c.between)) << _SQ(c.a) << _SQ(c.b);
    EXPECT_EQ(names(between_bb(c.b, c.a)), names(c.between)) << _SQ(c.b) << _SQ(c.a);
  }
}

// Between two squares on one line lie the squares each one's line reach
// covers when only the other blocks it.
TEST_F(BitboardGeometry, BetweenMatchesLineReaches) {
  for (Square a = SQ_A1; a <= SQ_H8; ++a)
    for (Square b = SQ_A1; b <= SQ_H8; ++b) {
      // Stays empty for a pair off a common line, and for a == b, since a walk does not include
      // its start. Two different squares cannot share both a straight line and a diagonal, so at
      // most one of the two branches sets it.
      Bitboard expected = 0;
      // For a1 and a4 the walk from a1 stops at a4 and the walk from a4 stops at a1. Their
      // sideways arms run parallel, so the two walks have just a2 and a3 in common.
      if (slow_line(a, 0, Rook) & bit(b))
        expected = slow_line(a, bit(b), Rook) & slow_line(b, bit(a), Rook);
      if (slow_line(a, 0, Bishop) & bit(b))
        expected = slow_line(a, bit(b), Bishop) & slow_line(b, bit(a), Bishop);
      ASSERT_EQ(BetweenBB[a][b], expected) << _SQ(a) << _SQ(b);
    }
}

// ---------------------------------------------------------------------------

TEST_F(BitboardScan, AgainstIntrinsics) {
  // With a single bit set, the lowest and the highest bit are the same, which pins down both scans
  // for every square.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(lsb(1ULL << i), i);
    EXPECT_EQ(msb(1ULL << i), i);
  }
  std::vector<Bitboard> values = random_occupancies(20000);
  // The added values cover a full board, both outermost bits at once, and the two sides of the
  // boundary between the 32-bit halves.
  values.push_back(~0ULL);
  values.push_back(0x8000000000000001ULL);
  values.push_back(0xFFFFFFFFULL);
  values.push_back(0x100000000ULL);
  for (Bitboard b : values) {
    // The compiler intrinsics for counting leading and trailing zeros are undefined for 0, so
    // empty boards are skipped here and the counts of 0 are checked after the loop.
    if (!b)
      continue;
    ASSERT_EQ(lsb(b), __builtin_ctzll(b)) << b;
    ASSERT_EQ(msb(b), 63 - __builtin_clzll(b)) << b;
    // The count the engine uses, and the software count of the machines
    // without the instruction, which this one may not take.
    ASSERT_EQ(popcount(b), __builtin_popcountll(b)) << b;
    ASSERT_EQ(popcount_software(b), __builtin_popcountll(b)) << b;
    // The max15 counts are tested with at most 15 bits set. Each pass clears the lowest bit, so a
    // board of 20 bits loses five.
    Bitboard small = b;
    while (__builtin_popcountll(small) > 15)
      small &= small - 1;
    ASSERT_EQ(popcount_max15(small), __builtin_popcountll(small)) << small;
    ASSERT_EQ(popcount_max15_software(small), __builtin_popcountll(small)) << small;
    // pop_lsb changes the board it is given, hence the copy. For 0b1100 it returns 2 and leaves
    // 0b1000.
    Bitboard rest = b;
    ASSERT_EQ(pop_lsb(&rest), __builtin_ctzll(b));
    ASSERT_EQ(rest, b & (b - 1));
  }
  EXPECT_EQ(popcount(0), 0);
  EXPECT_EQ(popcount_max15(0), 0);
  // The table gives the index of the highest set bit of a byte, so 127 gives 6 and 128 gives 7.
  // Entries 0 and 1 are both 0, so a caller cannot recognise an empty byte by the result.
  EXPECT_EQ(MS1BTable[0], 0);
  EXPECT_EQ(MS1BTable[1], 0);
  EXPECT_EQ(MS1BTable[127], 6);
  EXPECT_EQ(MS1BTable[128], 7);
  EXPECT_EQ(MS1BTable[255], 7);
}

// ---------------------------------------------------------------------------

// Entries of each row on an open square and in a corner, and how far its
// farthest square lies (a square beyond it would be a wrap across an edge).
struct StepRowCase {
  // The row is an int because it also covers the 16 + piece rows and the extra range rows, which
  // are not piece types. The value farthest is an upper bound that is checked from every square.
  int row, onD4, onA1, farthest;
};

// clang-format off
constexpr StepRowCase StepRowCases[] = {
    {SWORD, 4, 1, 1},          {MAGICIAN1, 4, 2, 1},       {ASSASSIN, 4, 2, 1},        {ARCHER, 8, 3, 1},
    {MAGICIAN, 12, 5, 2},      {WARRIOR, 24, 8, 2},        {MAGICIAN2, 12, 5, 2},      {BONDSMAN, 4, 2, 3},
    {VORN, 8, 3, 3},           {VORN_ARCHER, 8, 3, 1},     {VORN_SWORD, 4, 1, 1},      {16 + SWORD, 4, 1, 1},
    {16 + MAGICIAN1, 4, 2, 1}, {16 + ASSASSIN, 4, 2, 1},   {16 + ARCHER, 8, 3, 1},     {16 + MAGICIAN, 12, 5, 2},
    {16 + WARRIOR, 24, 8, 2},  {16 + MAGICIAN2, 12, 5, 2}, {16 + VORN_ARCHER, 8, 3, 1}, {16 + VORN_SWORD, 4, 1, 1},
    {DIAGONAL3_ROW, 4, 1, 3},  {DIAGONAL1_ROW, 4, 1, 1},   {DIAGONAL2_ROW, 4, 1, 2},   {ORTHOGONAL2_ROW, 4, 2, 2},
    {RING2_ROW, 16, 5, 2},     {ORTHOGONAL1_ROW, 4, 2, 1}, {DEMOTION_RANGE_ROW, 12, 5, 2},
    {DEMOTION_RANGE_PLUS1_ROW, 20, 8, 3},
    // d4 is 3 squares from the a-file and the first rank: 4 of the distance-4 squares fall off.
    {DEMOTION_RANGE_PLUS2_ROW, 23, 11, 4},
};
// clang-format on

TEST_F(BitboardSteps, RowCountsAndReach) {
  for (const StepRowCase& c : StepRowCases) {
    EXPECT_EQ(popcount(StepAttacksBB[c.row][SQ_D4]), c.onD4) << "row " << c.row;
    EXPECT_EQ(popcount(StepAttacksBB[c.row][SQ_A1]), c.onA1) << "row " << c.row;
    // Square 63 - s is s turned half round the board, such as d4 (27) and e5 (36). Equal counts
    // there show that both edges cut the pattern alike.
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      EXPECT_EQ(popcount(StepAttacksBB[c.row][s]), popcount(StepAttacksBB[c.row][Square(63 - s)]))
          << "row " << c.row << " is not point-symmetric on " << _SQ(s);
      // The loop empties its own copy of the row. For every target it checks that the square is
      // not the start itself, lies within reach, and has the start among its own targets.
      for (Bitboard b = StepAttacksBB[c.row][s]; b;) {
        const Square t = pop_lsb(&b);
        ASSERT_GE(square_distance(s, t), 1);
        ASSERT_LE(square_distance(s, t), c.farthest) << "row " << c.row << " " << _SQ(s) << _SQ(t);
        ASSERT_TRUE(StepAttacksBB[c.row][t] & s) << "row " << c.row << " " << _SQ(s) << _SQ(t);
      }
    }
  }
}

TEST_F(BitboardSteps, RowContents) {
  EXPECT_EQ(StepAttacksBB[SWORD][SQ_D4], bb({SQ_C3, SQ_E3, SQ_C5, SQ_E5}));
  EXPECT_EQ(StepAttacksBB[ASSASSIN][SQ_D4], bb({SQ_D3, SQ_C4, SQ_E4, SQ_D5}));
  EXPECT_EQ(StepAttacksBB[MAGICIAN][SQ_D4],
            bb({SQ_D3, SQ_C4, SQ_E4, SQ_D5, SQ_D2, SQ_B4, SQ_F4, SQ_D6, SQ_B2, SQ_F2, SQ_B6, SQ_F6}));
  // This row holds just the straight squares at distance 3. The nearer squares the piece can reach
  // are not part of it.
  EXPECT_EQ(StepAttacksBB[BONDSMAN][SQ_D4], bb({SQ_D1, SQ_A4, SQ_G4, SQ_D7}));
  EXPECT_EQ(StepAttacksBB[VORN][SQ_D4], StepAttacksBB[BONDSMAN][SQ_D4] | StepAttacksBB[DIAGONAL3_ROW][SQ_D4]);
  EXPECT_EQ(StepAttacksBB[DIAGONAL3_ROW][SQ_D4], bb({SQ_A1, SQ_G1, SQ_A7, SQ_G7}));
  // The 24 squares within distance 2 without the 8 neighbours leave the 16 squares of the outer
  // ring.
  EXPECT_EQ(StepAttacksBB[RING2_ROW][SQ_D4], StepAttacksBB[WARRIOR][SQ_D4] & ~StepAttacksBB[ARCHER][SQ_D4]);
  EXPECT_EQ(StepAttacksBB[DEMOTION_RANGE_ROW][SQ_D4], StepAttacksBB[MAGICIAN][SQ_D4]);
}

// These counts can exceed the step rows of the same piece: the assassin has 8 here on d4 against 4
// there, and the bondsman's 28 matches the warrior's 24 plus its own 4 distance-3 squares.
TEST_F(BitboardSteps, PseudoAttacks) {
  const struct {
    PieceType pt;
    int onD4, onA1;
  } cases[] = {{SWORD, 4, 1},     {MAGICIAN1, 4, 2},   {ASSASSIN, 8, 4},   {ARCHER, 8, 3},
               {MAGICIAN, 12, 5}, {WARRIOR, 24, 8},    {MAGICIAN2, 12, 5}, {BONDSMAN, 28, 10},
               {VORN, 32, 11},    {VORN_ARCHER, 8, 3}, {VORN_SWORD, 4, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(popcount(PseudoAttacks[c.pt][SQ_D4]), c.onD4) << PieceTypeDesc[c.pt];
    EXPECT_EQ(popcount(PseudoAttacks[c.pt][SQ_A1]), c.onA1) << PieceTypeDesc[c.pt];
  }
  // A lookup with one of these indices has to give no attacks from any square.
  for (int pt : {0, 12, 13, 14, 15})
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      EXPECT_EQ(PseudoAttacks[pt][s], 0u);
}

TEST_F(BitboardSteps, MagicianRangeCopy) {
  const Bitboard pseudo = PseudoAttacks[MAGICIAN][SQ_D4];
  // This overwrites a global table that is not filled again for later tests, so the copies at the
  // end must run. The checks in between are EXPECT and not ASSERT, which would leave the test
  // before the restore.
  Bitboards::copyStepAttacksBB(MAGICIAN, DEMOTION_RANGE_PLUS2_ROW);
  // One copy has to change the rows of both colours. d8 and h8 lie at distance 4 and appear with
  // the longer range, while the diagonal neighbour c5 stays out.
  for (Color c : {WHITE, BLACK}) {
    const Bitboard row = StepAttacksBB[piece_of(c, MAGICIAN)][SQ_D4];
    EXPECT_TRUE(row & SQ_D8);
    EXPECT_TRUE(row & SQ_H8);
    EXPECT_FALSE(row & SQ_C5);
  }
  // Changing one magician kind must leave the other kind's row and the pseudo attacks alone.
  EXPECT_EQ(StepAttacksBB[MAGICIAN2][SQ_D4], StepAttacksBB[DEMOTION_RANGE_ROW][SQ_D4]);
  EXPECT_EQ(PseudoAttacks[MAGICIAN][SQ_D4], pseudo);

  Bitboards::copyStepAttacksBB(MAGICIAN2, DEMOTION_RANGE_PLUS1_ROW);
  EXPECT_EQ(StepAttacksBB[16 + MAGICIAN2][SQ_A1], StepAttacksBB[DEMOTION_RANGE_PLUS1_ROW][SQ_A1]);

  // Back to the standard ranges for the other tests.
  Bitboards::copyStepAttacksBB(MAGICIAN, DEMOTION_RANGE_ROW);
  Bitboards::copyStepAttacksBB(MAGICIAN2, DEMOTION_RANGE_ROW);
  EXPECT_EQ(StepAttacksBB[MAGICIAN][SQ_D4], pseudo);
}

// ---------------------------------------------------------------------------

TEST_F(BitboardLines, TablesFillExactly) {
  // A shift of n leaves 32 - n index bits, so a square owns 1 << (32 - n) entries; a shift of 20
  // means 4096. The slice of the last square must end exactly where the table ends.
  EXPECT_EQ(RAttacks[SQ_H8] + (1u << (32 - RShifts[SQ_H8])), RTable + RTABLE_SIZE);
  EXPECT_EQ(BAttacks[SQ_H8] + (1u << (32 - BShifts[SQ_H8])), BTable + BTABLE_SIZE);
  // With the board edge left out of the blockers, the rook needs 4 * 4096 entries for corners, 24
  // * 2048 for other edge squares and 36 * 1024 for inner ones, 102400 in all.
  EXPECT_EQ(RTABLE_SIZE, 102400);
  EXPECT_EQ(BTABLE_SIZE, 5248);
}

// The stored magics must be the ones the search finds from its start state,
// so that building with or without them gives the same tables.
TEST_F(BitboardLines, StoredMagicsAreTheSearchedOnes) {
  // The search writes its results into RMagics and BMagics, so the stored values have to be copied
  // before it runs.
  Bitboard stored[2][SQUARE_NB];
  std::copy(std::begin(RMagics), std::end(RMagics), stored[0]);
  std::copy(std::begin(BMagics), std::end(BMagics), stored[1]);
  Bitboards::init_line_lookups(false);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(stored[0][s], RMagics[s]) << _SQ(s);
    EXPECT_EQ(stored[1][s], BMagics[s]) << _SQ(s);
  }
}

TEST_F(BitboardLines, AgainstSlowWalk) {
  const std::vector<Bitboard> occupancies = random_occupancies(400);
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (Bitboard occ : occupancies) {
      ASSERT_EQ(rook_line_attacks(s, occ), slow_line(s, occ, Rook)) << _SQ(s) << " occ " << occ;
      ASSERT_EQ(bishop_line_attacks(s, occ), slow_line(s, occ, Bishop)) << _SQ(s) << " occ " << occ;
    }
  // Fixed cases alongside the walk: the blockers d6 and f4 are included, d7 and g4 are not.
  EXPECT_EQ(rook_line_attacks(SQ_D4, bb({SQ_D6, SQ_F4})),
            bb({SQ_D5, SQ_D6, SQ_E4, SQ_F4, SQ_D3, SQ_D2, SQ_D1, SQ_C4, SQ_B4, SQ_A4}));
  EXPECT_EQ(bishop_line_attacks(SQ_A1, bb({SQ_C3})), bb({SQ_B2, SQ_C3}));
}

// ---------------------------------------------------------------------------

struct ReachCase {
  // The reach counts occupied squares too; which colour stands on them plays no part.
  Square from;
  Bitboard occupied, reach;
};

TEST_F(BitboardWarrior, Cases) {
  // With b1 and a2 occupied, the empty b2 still opens everything at distance 2 from a1. With b2
  // alone occupied just c3 is lost, because b2 is the one square next to both a1 and c3.
  const ReachCase cases[] = {
      {SQ_A1, 0, bb({SQ_B1, SQ_C1, SQ_A2, SQ_B2, SQ_C2, SQ_A3, SQ_B3, SQ_C3})},
      {SQ_A1, bb({SQ_B1, SQ_A2}), bb({SQ_B1, SQ_A2, SQ_B2, SQ_C1, SQ_C2, SQ_C3, SQ_B3, SQ_A3})},
      {SQ_A1, bb({SQ_B1, SQ_A2, SQ_B2}), bb({SQ_B1, SQ_A2, SQ_B2})},
      {SQ_A1, bb({SQ_B2}), bb({SQ_B1, SQ_A2, SQ_B2, SQ_C1, SQ_C2, SQ_A3, SQ_B3})},
      {SQ_D4, bb({SQ_C4, SQ_C5, SQ_D5, SQ_E5, SQ_E4, SQ_E3, SQ_D3, SQ_C3}),
       bb({SQ_C4, SQ_C5, SQ_D5, SQ_E5, SQ_E4, SQ_E3, SQ_D3, SQ_C3})},
      {SQ_D4, 0, StepAttacksBB[WARRIOR][SQ_D4]},
      {SQ_H8, ~0ULL, bb({SQ_G8, SQ_G7, SQ_H7})},
  };
  for (const ReachCase& c : cases)
    EXPECT_EQ(names(attacks_bb_warrior(c.from, c.occupied)), names(c.reach)) << _SQ(c.from);
}

// Every neighbourhood of every square, with random squares elsewhere.
TEST_F(BitboardWarrior, EveryNeighbourhood) {
  RKISS rk(5);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Bitboard king = StepAttacksBB[ARCHER][s];
    Bitboard sub = 0;
    do {
      // The neighbours follow the listed subset exactly, while the rest of the board, the start
      // square included, is random. This shows that occupancy further out does not change the
      // reach.
      const Bitboard occ = sub | (rk.rand<Bitboard>() & ~king);
      ASSERT_EQ(attacks_bb_warrior(s, occ), slow_warrior(s, occ)) << _SQ(s) << " occ " << occ;
      // Steps to the next subset of the mask and returns to 0 after the full one. For a mask of
      // 0b101 the order is 0, 1, 4, 5, 0. As the first subset is 0 too, the loop tests at its end.
      // An inner square has 256 subsets, a corner 8.
      sub = (sub - king) & king;
    } while (sub);
  }
}

// ---------------------------------------------------------------------------

TEST_F(BitboardAssassin, Cases) {
  // A blocker on the first square hides the second, so d5 hides d6. A blocker on the second square
  // is still reached, as b5 is from b7 through the empty b6.
  const ReachCase cases[] = {
      {SQ_D4, bb({SQ_D5}), bb({SQ_C4, SQ_E4, SQ_D3, SQ_D5, SQ_B4, SQ_F4, SQ_D2})},
      {SQ_A1, 0, bb({SQ_B1, SQ_C1, SQ_A2, SQ_A3})},
      {SQ_H8, bb({SQ_G8, SQ_F8}), bb({SQ_G8, SQ_H7, SQ_H6})},
      {SQ_D4, bb({SQ_C4, SQ_E4, SQ_D3, SQ_D5}), bb({SQ_C4, SQ_E4, SQ_D3, SQ_D5})},
      {SQ_B7, bb({SQ_B5}), bb({SQ_A7, SQ_C7, SQ_B8, SQ_B6, SQ_D7, SQ_B5})},
  };
  for (const ReachCase& c : cases)
    EXPECT_EQ(names(_attacks_bb_assassin(c.from, c.occupied)), names(c.reach)) << _SQ(c.from);
}

TEST_F(BitboardAssassin, ExtraRange) {
  // Holds just the second squares, without the neighbours. From b2 with c2 occupied, d2 is blocked
  // and the other two directions leave the board, so b4 alone remains.
  const ReachCase cases[] = {
      {SQ_D4, bb({SQ_D5}), bb({SQ_B4, SQ_F4, SQ_D2})},
      {SQ_A1, 0, bb({SQ_C1, SQ_A3})},
      {SQ_H4, bb({SQ_H6}), bb({SQ_F4, SQ_H6, SQ_H2})},
      {SQ_B2, bb({SQ_C2}), bb({SQ_B4})},
      {SQ_D4, ~0ULL, 0},
  };
  for (const ReachCase& c : cases)
    EXPECT_EQ(names(assassinExtraRange(c.from, c.occupied)), names(c.reach)) << _SQ(c.from);
}

TEST_F(BitboardAssassin, EveryNeighbourhood) {
  RKISS rk(9);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Bitboard cross = StepAttacksBB[ASSASSIN][s];
    Bitboard sub = 0;
    do {
      // The second squares lie outside the cross, so several random fillings per subset vary their
      // occupancy as well.
      for (int k = 0; k < 4; ++k) {
        const Bitboard occ = sub | (rk.rand<Bitboard>() & ~cross);
        ASSERT_EQ(_attacks_bb_assassin(s, occ), slow_assassin(s, occ)) << _SQ(s) << " occ " << occ;
      }
      sub = (sub - cross) & cross;
    } while (sub);
  }
}

// ---------------------------------------------------------------------------

TEST_F(BitboardPinned, WarriorCases) {
  // The passed squares are those next to both ends: two for a knight-shaped move, three for a
  // straight one in the open, two along the edge. The corner move e4 to g6 has an entry of 0
  // although f5 lies between.
  const struct {
    Square from, to;
    Bitboard passed;
    int count;
  } cases[] = {
      {SQ_E4, SQ_G5, bb({SQ_F4, SQ_F5}), 2},
      {SQ_E4, SQ_G4, bb({SQ_F3, SQ_F4, SQ_F5}), 3},
      {SQ_E4, SQ_G6, 0, 0},
      {SQ_E4, SQ_E2, bb({SQ_D3, SQ_E3, SQ_F3}), 3},
      {SQ_E4, SQ_D6, bb({SQ_D5, SQ_E5}), 2},
      {SQ_A1, SQ_A3, bb({SQ_A2, SQ_B2}), 2},
      {SQ_A1, SQ_C3, 0, 0},
      {SQ_E4, SQ_F5, 0, 0},
      {SQ_E4, SQ_E7, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(WarriorPinnedSquaresBB[c.from][c.to]), names(c.passed)) << _SQ(c.from) << _SQ(c.to);
    EXPECT_EQ(WarriorPinnedSquaresCount[c.from][c.to], c.count) << _SQ(c.from) << _SQ(c.to);
  }
}

// For every pair: an entry exactly for the non-diagonal distance-2 targets,
// holding the squares next to both, counted right, the same both ways.
TEST_F(BitboardPinned, WarriorAllPairs) {
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (Square t = SQ_A1; t <= SQ_H8; ++t) {
      Bitboard expected = 0;
      const int df = t % 8 - s % 8, dr = t / 8 - s / 8;
      // The squares of the differences cover both signs, so this leaves out the four corner
      // targets, where both differences are 2 or -2.
      if (square_distance(s, t) == 2 && !(df * df == 4 && dr * dr == 4))
        for (const auto& d : King)
          if (Square m = offset(s, d[0], d[1]); m != NO_SQUARE && square_distance(m, t) == 1)
            expected |= bit(m);
      ASSERT_EQ(WarriorPinnedSquaresBB[s][t], expected) << _SQ(s) << _SQ(t);
      ASSERT_EQ(WarriorPinnedSquaresCount[s][t], __builtin_popcountll(expected)) << _SQ(s) << _SQ(t);
    }
}

TEST_F(BitboardPinned, AssassinCases) {
  const struct {
    Square from, to;
    Bitboard passed;
  } cases[] = {
      {SQ_D4, SQ_D6, bb({SQ_D5})}, {SQ_D4, SQ_B4, bb({SQ_C4})}, {SQ_D4, SQ_D2, bb({SQ_D3})},
      {SQ_A1, SQ_A3, bb({SQ_A2})}, {SQ_H1, SQ_F1, bb({SQ_G1})}, {SQ_D4, SQ_F6, 0},
      {SQ_D4, SQ_D5, 0},           {SQ_D4, SQ_D7, 0},           {SQ_G1, SQ_A2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(AssassinPinnedSquaresBB[c.from][c.to]), names(c.passed)) << _SQ(c.from) << _SQ(c.to);
  // Counting the filled entries over all pairs, 192 in total, also catches a stray one that no
  // case above names, such as a move wrapped round an edge.
  int entries = 0;
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    for (Square t = SQ_A1; t <= SQ_H8; ++t)
      entries += AssassinPinnedSquaresBB[s][t] != 0;
  EXPECT_EQ(entries, 4 * 8 * 6);  // per direction and line: 6 two-step moves
}

// ---------------------------------------------------------------------------

TEST_F(BitboardPrint, Board) {
  // Capturing has to start before the print and ends when the text is fetched.
  testing::internal::CaptureStdout();
  Bitboards::print(bb({SQ_A1, SQ_H8}));
  const std::string border = "+---+---+---+---+---+---+---+---+\n";
  const std::string empty = "|   |   |   |   |   |   |   |   |\n";
  // Rank 8 is printed first and the a-file on the left, so h8 is the last cell of the top row and
  // a1 the first of the bottom row.
  std::string expected = border + "|   |   |   |   |   |   |   | X |\n";
  for (int i = 0; i < 6; ++i)
    expected += border + empty;
  expected += border + "| X |   |   |   |   |   |   |   |\n" + border;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(BitboardPrint, DisplayBB) {
  // Same orientation without a frame: b7 is the second digit of the second row, e1 the fifth of
  // the last. The label has a line of its own, and every row ends with a space.
  testing::internal::CaptureStdout();
  displayBB("pinned=", bb({SQ_B7, SQ_E1}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pinned=\n"
            "0 0 0 0 0 0 0 0 \n"
            "0 1 0 0 0 0 0 0 \n"
            "0 0 0 0 0 0 0 0 \n"
            "0 0 0 0 0 0 0 0 \n"
            "0 0 0 0 0 0 0 0 \n"
            "0 0 0 0 0 0 0 0 \n"
            "0 0 0 0 0 0 0 0 \n"
            "0 0 0 0 1 0 0 0 \n");
}

}  // namespace
