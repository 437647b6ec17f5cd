// Siege modes: the standard set-ups, the siege kind of a move, the win and
// threat tests, the transitions of a whole rescue and the siege score.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "position.h"
#include "test_setup.h"

namespace {

// A test in one siege mode; the switches go back afterwards.
class SiegeTest : public ::testing::Test {
 protected:
  // The guards are members, so one switch at most is on from construction until the fixture is
  // destroyed. GoogleTest calls SetUp after the constructor, so the tables are built with the mode
  // already chosen.
  explicit SiegeTest(int mode) : s1_(do_siege1, mode == 1), s2_(do_siege2, mode == 2) {}
  void SetUp() override { init_engine_tables(); }

  // Makes m with the siege kind the position gives it.
  void play(Position& pos, Square from, Square to, MoveType mt, StateInfo& st) {
    // The kind has to be asked before do_move, because it depends on where the captive stands and
    // which tower squares are breached at that moment.
    const Move m = make_move(from, to, mt, pos.siegeTypeOf(from, to, mt));
    // The complete move, siege kind included, is kept so that undoAll hands undo_move exactly what
    // do_move got. The caller owns st and must keep it alive until then.
    played_.push_back(m);
    pos.do_move(m, st);
  }
  // Takes moves back newest first and leaves the list empty. A move made with do_move directly is
  // not in the list, so the test must undo it itself before calling this.
  void undoAll(Position& pos) {
    while (!played_.empty()) {
      pos.undo_move(played_.back());
      played_.pop_back();
    }
  }

 private:
  ValueGuard<int> s1_, s2_;
  std::vector<Move> played_;
};

class PositionSiege1 : public SiegeTest {
 protected:
  PositionSiege1() : SiegeTest(1) {}
};

class PositionSiege2 : public SiegeTest {
 protected:
  PositionSiege2() : SiegeTest(2) {}
};

Piece W(PieceType pt) { return piece_of(WHITE, pt); }
Piece B(PieceType pt) { return piece_of(BLACK, pt); }

TEST_F(PositionSiege1, StandardSetupAndTables) {
  Position pos;
  // The last FEN field is the captive's square, and "-" means that nobody holds it. With no Tower
  // or Breached group the standard tower is set up whole.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1 -", nullptr));
  EXPECT_EQ(pos.siege1_tower_bb(), SIEGE1_TOWER_DEFAULT_BB);
  EXPECT_EQ(pos.siege1_tower_pickup_bb(), Bitboard(0));
  EXPECT_EQ(pos.siege1_captive_square(), NO_SQUARE);
  EXPECT_EQ(pos.siege1_win_bb(WHITE), square_bb(SQ_A4));
  EXPECT_EQ(pos.siege1_win_bb(BLACK), square_bb(SQ_H5));
  // The settings hold the win square as a plain square, while siege1_win_bb gives the same square
  // as a bitboard; the two must agree.
  EXPECT_EQ(pos.siege_settings().siege1WinSquare[BLACK], SQ_H5);
  EXPECT_TRUE(pos.isStandardSiege1TowerConfiguration());
  EXPECT_EQ(pos.siege1NTowerCornersIntact(), 4);
  // Two intact squares on each half: the tower term cancels out.
  EXPECT_EQ(pos.compute_psq_siege_score(), SCORE_ZERO);
  EXPECT_EQ(pos.psq_siege_score(), SCORE_ZERO);

  // The pick-up table has two runs, plain values by piece type and the negated values 12 entries
  // further on.
  EXPECT_EQ(siege1CaptivePickupValue[VORN], pack_score(240, 240));
  EXPECT_EQ(siege1CaptivePickupValue[12 + VORN], -pack_score(240, 240));
  EXPECT_EQ(Position::getSiege1CaptiveValue(B(BONDSMAN)), 220);
  // The two masks split the board by square colour: a1 and b2 share one, b1 is in the other, and
  // together they cover the board.
  EXPECT_TRUE(siegeSwordSquaresBB[0] & SQ_A1);
  EXPECT_TRUE(siegeSwordSquaresBB[0] & SQ_B2);
  EXPECT_TRUE(siegeSwordSquaresBB[1] & SQ_B1);
  EXPECT_EQ(siegeSwordSquaresBB[0] | siegeSwordSquaresBB[1], ~Bitboard(0));
  // The low 32 bits are ranks 1 to 4, which is White's half; Black's half is the high 32 bits.
  EXPECT_EQ(siege1BoardHalf[WHITE], 0x00000000FFFFFFFFULL);
  EXPECT_EQ(siege1BoardHalf[BLACK], 0xFFFFFFFF00000000ULL);
}

TEST_F(PositionSiege2, StandardSetup) {
  Position pos;
  // In this mode the FEN ends in two pairs, White's captive square and alive flag, then Black's.
  // Here both captives are alive and neither is held.
  ASSERT_TRUE(pos.set("f7/8/8/8/8/8/8/7F w 0 1 - 1 - 1", nullptr));
  EXPECT_EQ(pos.siege2_tower_start_bb(WHITE), SIEGE2_TOWER_DEFAULT_BB[WHITE]);
  EXPECT_EQ(pos.siege2_tower_start_bb(BLACK), SIEGE2_TOWER_DEFAULT_BB[BLACK]);
  // The accessor named after siege 1 serves this mode too, but with other squares: a1 for White
  // and h8 for Black.
  EXPECT_EQ(pos.siege1_win_bb(WHITE), square_bb(SQ_A1));
  EXPECT_EQ(pos.siege1_win_bb(BLACK), square_bb(SQ_H8));
  EXPECT_EQ(pos.siege2NTowerCornersIntact(), 4);
  for (Color c = WHITE; c <= BLACK; ++c) {
    EXPECT_EQ(pos.siege2_captive_square(c), NO_SQUARE);
    EXPECT_TRUE(pos.siege2_captive_alive(c));
    EXPECT_FALSE(pos.siege2_captive_released(c));
    EXPECT_TRUE(pos.siege2TowerUntouched(c));
  }
}

// One row of the siegeTypeOf table. Mode 0 leaves both switches off, and the FEN must carry the
// siege fields that belong to its mode.
struct KindCase {
  int mode;
  const char* fen;
  Square from, to;
  MoveType type;
  SiegeType expected;
};

// The rows mostly come in pairs that differ in one condition. With d4 breached and the captive
// free, c3 to d4 is a pick-up, but c3 to c4 is normal, and so is c3 to d4 when nothing is
// breached. In mode 2 an alive flag of 0 turns a would-be transfer or pick-up into a normal move.
const KindCase kindCases[] = {
    {0, "k7/8/8/8/8/2A5/8/7K w 0 1", SQ_C3, SQ_D4, NORMAL, SIEGE_NORMAL},
    {1, "k7/8/8/8/8/2A5/8/7K w 0 1 - Breached { d4 }", SQ_C3, SQ_D4, NORMAL, CAPTIVE_PICKUP},
    {1, "k7/8/8/8/8/2A5/8/7K w 0 1 - Breached { d4 }", SQ_C3, SQ_C4, NORMAL, SIEGE_NORMAL},
    {1, "k7/8/8/8/8/2A5/8/7K w 0 1 -", SQ_C3, SQ_D4, NORMAL, SIEGE_NORMAL},
    {1, "k7/8/8/8/8/3A4/8/7K w 0 1 d3 Breached { d4 }", SQ_D3, SQ_C3, NORMAL, CAPTIVE_TRANSFER},
    {1, "k7/8/8/8/8/3A4/8/7K w 0 1 d3 Breached { d4 }", SQ_D3, SQ_D4, NORMAL, CAPTIVE_TRANSFER},
    {1, "k7/8/8/8/8/3a4/2A5/7K w 0 1 d3", SQ_C2, SQ_D3, NORMAL, CAPTIVE_PICKUP},
    {1, "k7/8/8/8/8/3a4/2A5/7K w 0 1 d3", SQ_C2, SQ_D3, PROMOTION, CAPTIVE_PICKUP},
    // The captive is held elsewhere: the breached square offers nothing.
    {1, "k7/8/8/8/8/2Aa4/8/7K w 0 1 d3 Breached { d4 }", SQ_C3, SQ_D4, NORMAL, SIEGE_NORMAL},
    {1, "k7/8/8/8/5M2/8/8/7K w 0 1 - Breached { d4 }", SQ_F4, SQ_D4, DEMOTION, CAPTIVE_PICKUP},
    {1, "k7/8/8/8/5M2/8/8/7K w 0 1 -", SQ_F4, SQ_E4, DEMOTION, SIEGE_NORMAL},
    {2, "f7/8/8/8/8/8/8/A6F w 0 1 a1 1 - 1", SQ_A1, SQ_B1, NORMAL, CAPTIVE_DROPOFF},
    {2, "f7/8/8/8/8/8/1A6/7F w 0 1 b2 1 - 1", SQ_B2, SQ_C3, NORMAL, CAPTIVE_TRANSFER},
    // Any piece may carry either captive.
    {2, "f7/8/8/8/8/8/1a6/7F b 0 1 b2 1 - 1", SQ_B2, SQ_C3, NORMAL, CAPTIVE_TRANSFER},
    {2, "f7/8/8/8/8/8/1A6/7F w 0 1 b2 0 - 1", SQ_B2, SQ_C3, NORMAL, SIEGE_NORMAL},
    {2, "f7/8/8/8/8/1a6/1A6/7F w 0 1 b3 1 - 1", SQ_B2, SQ_B3, NORMAL, CAPTIVE_PICKUP},
    {2, "f7/8/8/8/6A1/8/8/7F w 0 1 - 1 - 1 BreachedWhite { h5 }", SQ_G4, SQ_H5, NORMAL, CAPTIVE_PICKUP},
    {2, "f7/8/8/8/6A1/8/8/7F w 0 1 - 0 - 1 BreachedWhite { h5 }", SQ_G4, SQ_H5, NORMAL, SIEGE_NORMAL},
};

// The mode is part of each row, so this fixture cannot fix it in its constructor as SiegeTest
// does; the test body sets the guards instead.
class PositionSiegeKind : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override { init_engine_tables(); }
};

TEST_P(PositionSiegeKind, SiegeTypeOf) {
  const KindCase& kc = GetParam();
  // Both guards come before pos.set, since the siege fields of the FEN differ between the modes.
  ValueGuard<int> s1(do_siege1, kc.mode == 1);
  ValueGuard<int> s2(do_siege2, kc.mode == 2);
  Position pos;
  ASSERT_TRUE(pos.set(kc.fen, nullptr)) << kc.fen;
  EXPECT_EQ(pos.siegeTypeOf(kc.from, kc.to, kc.type), kc.expected) << kc.fen;
}

// Each row becomes a test of its own, so a new case needs only a new row in kindCases.
INSTANTIATE_TEST_SUITE_P(PositionSiege, PositionSiegeKind, ::testing::ValuesIn(kindCases));

TEST_F(PositionSiege1, BreachPickUpAndCarryToTheWinSquare) {
  Position pos;
  ASSERT_TRUE(pos.set("k6a/8/8/8/8/2A5/3M4/7K w 0 1 -", nullptr));
  std::vector<unsigned char> before(sizeof(Position));
  // A byte image of the whole object, compared at the end, also catches members that no accessor
  // shows. The casts to void pointers keep compilers from warning about raw access to a class
  // type.
  std::memcpy(before.data(), static_cast<const void*>(&pos), sizeof(Position));
  const int64_t nodes = pos.nodes_searched();
  const ScoreSum psqBefore = pos.psq_score();
  // One record for each move made through play; all eight must stay alive until undoAll has run.
  StateInfo st[8];

  // No pick-up while the tower is intact.
  EXPECT_EQ(pos.siegeTypeOf(SQ_C3, SQ_D4, NORMAL), SIEGE_NORMAL);
  // The magician breaches d4 from a distance: the square becomes open for a pick-up while the
  // piece stays on d2.
  play(pos, SQ_D2, SQ_D4, DEMOTION, st[0]);
  EXPECT_EQ(pos.siege1_tower_pickup_bb(), square_bb(SQ_D4));
  EXPECT_EQ(pos.piece_on(SQ_D2), W(MAGICIAN));
  // The gain of 120 is the tower term for one breached square on White's half, so the kept score
  // already includes the siege part.
  EXPECT_EQ(pos.psq_score(), psqBefore + pack_score(120, 120));
  EXPECT_EQ(pos.siege1NTowerCornersIntact(), 3);
  EXPECT_FALSE(pos.isStandardSiege1TowerConfiguration());
  // After the breach the kept key differs from compute_key by one tower key. Its index, 3, matches
  // the number of tower squares still intact.
  EXPECT_EQ(pos.key(), pos.compute_key() ^ Zobrist::siegeTowers[3]);

  // Black only shuffles between h8 and h7 in this game, to give White the move again without
  // touching the siege.
  play(pos, SQ_H8, SQ_H7, NORMAL, st[1]);
  play(pos, SQ_C3, SQ_D4, NORMAL, st[2]);
  EXPECT_EQ(pos.siege1_captive_square(), SQ_D4);
  play(pos, SQ_H7, SQ_H8, NORMAL, st[3]);
  EXPECT_EQ(pos.siegeTypeOf(SQ_D4, SQ_C4, NORMAL), CAPTIVE_TRANSFER);
  play(pos, SQ_D4, SQ_C4, NORMAL, st[4]);
  EXPECT_EQ(pos.siege1_captive_square(), SQ_C4);
  EXPECT_EQ(pos.siege1_last_captive_square(), SQ_D4);
  // Three terms now separate the kept key from compute_key: the tower with three intact squares,
  // d4 which the captive has left, and c4 where it stands.
  EXPECT_EQ(pos.key(), pos.compute_key() ^ Zobrist::siegeTowers[3] ^ Zobrist::siege1CaptiveSquare[SQ_D4] ^
                           Zobrist::siege1CaptiveSquare[SQ_C4]);
  play(pos, SQ_H8, SQ_H7, NORMAL, st[5]);
  play(pos, SQ_C4, SQ_B4, NORMAL, st[6]);
  // Black is to move here, so the enemy is White, whose holder on b4 stands next to the win square
  // a4.
  EXPECT_TRUE(pos.enemyIsOneMoveFromSiege1Win());
  Color winner = BLACK;
  EXPECT_FALSE(pos.isSiege1Win(winner));

  // This move is built by hand because the test needs the same value three times: for the question
  // before the move, for do_move and for undo_move.
  const Move win = make_move(SQ_B4, SQ_A4, NORMAL, CAPTIVE_TRANSFER);
  play(pos, SQ_H7, SQ_H8, NORMAL, st[7]);
  EXPECT_TRUE(pos.isSiege1WinMove(win));
  // The squares alone do not make a winning move; without the transfer kind the captive is not
  // carried to a4.
  EXPECT_FALSE(pos.isSiege1WinMove(make_move(SQ_B4, SQ_A4, NORMAL, SIEGE_NORMAL)));
  StateInfo last;
  pos.do_move(win, last);
  EXPECT_TRUE(pos.isSiege1Win(winner));
  EXPECT_EQ(winner, WHITE);
  // Set back to the wrong colour, so that the next check passes only if gameIsOver writes the
  // winner itself.
  winner = BLACK;
  EXPECT_TRUE(pos.gameIsOver(winner));
  EXPECT_EQ(winner, WHITE);
  // The win was not made through play, so it has to come off before undoAll takes back the eight
  // recorded moves.
  pos.undo_move(win);

  undoAll(pos);
  // The node count is part of the byte image and is not expected to fall when moves are taken
  // back, so it is restored by hand before the comparison.
  pos.set_nodes_searched(nodes);
  EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&pos), before.data(), sizeof(Position)));
}

TEST_F(PositionSiege1, TheSquareDecidesTheWinner) {
  Position pos;
  Color winner = NO_COLOR;
  // A black archer holds the captive on a4 and White still wins: the holder's colour plays no
  // part. The h5 case below is the mirror image.
  ASSERT_TRUE(pos.set("k7/8/8/8/a7/8/8/7K w 0 1 a4", nullptr));
  EXPECT_TRUE(pos.isSiege1Win(winner));
  EXPECT_EQ(winner, WHITE);
  ASSERT_TRUE(pos.set("k7/8/8/7A/8/8/8/7K w 0 1 h5", nullptr));
  EXPECT_TRUE(pos.isSiege1Win(winner));
  EXPECT_EQ(winner, BLACK);
  // A captive on a win square with nobody holding it wins nothing.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1 a4", nullptr));
  EXPECT_FALSE(pos.isSiege1Win(winner));
}

TEST_F(PositionSiege1, SingleLeaderWalkingIntoTheTower) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/2KA4/8/8 w 0 1 -", nullptr));
  // All three conditions must hold: the mover is the leader, it is the only one, and the target is
  // a tower square. The archer's step to d4 fails the first and the step to c4 the last.
  EXPECT_TRUE(pos.isSingleLeaderWalksIntoTower(make_move(SQ_C3, SQ_D4)));
  EXPECT_FALSE(pos.isSingleLeaderWalksIntoTower(make_move(SQ_D3, SQ_D4)));
  EXPECT_FALSE(pos.isSingleLeaderWalksIntoTower(make_move(SQ_C3, SQ_C4)));
  // With two bondsmen neither is the single leader.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/2FF4/8/8 w 0 1 -", nullptr));
  EXPECT_FALSE(pos.isSingleLeaderWalksIntoTower(make_move(SQ_C3, SQ_D4)));
}

TEST_F(PositionSiege1, ImminentWinNeedsAFreeWinSquare) {
  Position pos;
  Color c = BLACK;
  ASSERT_TRUE(pos.set("k7/8/8/8/1A6/8/8/7K w 0 1 b4", nullptr));
  EXPECT_TRUE(pos.isSiege1WinImminent(c));
  EXPECT_EQ(c, WHITE);
  // White's own archer on a4 blocks the step from b4, so the win is not imminent even though the
  // holder is next to the square.
  ASSERT_TRUE(pos.set("k7/8/8/8/AA6/8/8/7K w 0 1 b4", nullptr));
  EXPECT_FALSE(pos.isSiege1WinImminent(c));
  ASSERT_TRUE(pos.set("k7/8/8/8/1A6/8/8/7K w 0 1 -", nullptr));
  EXPECT_FALSE(pos.isSiege1WinImminent(c));
  // The single leader carrying the captive may not step onto an attacked
  // win square.
  ASSERT_TRUE(pos.set("k7/8/8/a7/1K6/8/8/8 w 0 1 b4", nullptr));
  EXPECT_FALSE(pos.isSiege1WinImminent(c));
  ASSERT_TRUE(pos.set("k7/8/8/8/1K6/8/8/8 w 0 1 b4", nullptr));
  EXPECT_TRUE(pos.isSiege1WinImminent(c));
}

TEST_F(PositionSiege1, HolderScoreAndTrace) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/1A6/8/8/7K w 0 1 b4", nullptr));
  // value 40 + 100, position 175 - 25, imminent 100, no tower term
  EXPECT_EQ(pos.compute_psq_siege_score(), pack_score(390, 390));
  // The score is given from the side asked for, so White's 390 is -390 for Black, and the trace
  // lists its terms with the same sign.
  EXPECT_EQ(pos.scoreSiege1CaptiveHolder(BLACK, false), -390);
  testing::internal::CaptureStdout();
  pos.scoreSiege1CaptiveHolder(BLACK, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "scoreSiege1:captivePositionBonus=-150, captiveValueBonus=-140, captiveImminentWinBonus=-100, "
            "captiveAsSwordPenalty=0, towerBonus=0, final=-390\n");

  // A sword far away on the wrong colour of squares pays the penalty.
  ASSERT_TRUE(pos.set("k7/8/8/8/5S2/8/8/7K w 0 1 f4", nullptr));
  {
    ValueGuard<int> ex(do_siege1_exchanges, 1);
    // The sword on f4 is five files from a4, so the position term is 175 - 25 * 5 = 50. The total
    // is 35 with exchanges on and -205 with them off, where the penalty is three times as large.
    EXPECT_EQ(pos.scoreSiege1CaptiveHolder(WHITE, false), 105 + 50 - 120);
  }
  {
    ValueGuard<int> ex(do_siege1_exchanges, 0);
    EXPECT_EQ(pos.scoreSiege1CaptiveHolder(WHITE, false), 105 + 50 - 360);
  }

  // A breach on white's half leaves more intact squares on black's half.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1 - Breached { d4 }", nullptr));
  EXPECT_EQ(pos.scoreSiege1CaptiveHolder(WHITE, false), 120);
  EXPECT_EQ(pos.scoreSiege1CaptiveHolder(BLACK, false), -120);
}

TEST_F(PositionSiege1, VerifySiegeKind) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/2AA4/8/7K w 0 1 d3 Breached { d4 }", nullptr));
  // A kind is valid only if it fits the board: the holder on d3 must transfer and may not move as
  // normal, while the archer on c3, which holds nothing, may not claim a transfer.
  EXPECT_TRUE(pos.verifySiege1Type(make_move(SQ_D3, SQ_D2, NORMAL, CAPTIVE_TRANSFER)));
  EXPECT_FALSE(pos.verifySiege1Type(make_move(SQ_C3, SQ_C2, NORMAL, CAPTIVE_TRANSFER)));
  EXPECT_FALSE(pos.verifySiege1Type(make_move(SQ_D3, SQ_D2, NORMAL, SIEGE_NORMAL)));
  // The captive is held, so the breached square offers no pick-up.
  EXPECT_FALSE(pos.verifySiege1Type(make_move(SQ_C3, SQ_D4, NORMAL, CAPTIVE_PICKUP)));
  EXPECT_TRUE(pos.verifySiege1Type(make_move(SQ_C3, SQ_C4, NORMAL, SIEGE_NORMAL)));
}

TEST_F(PositionSiege2, DropoffReleasesTheVornAndUndoBringsTheCaptiveBack) {
  Position pos;
  ASSERT_TRUE(pos.set("f7/8/8/8/8/8/8/A6F w 0 1 a1 1 - 1", nullptr));
  StateInfo st;
  // The holder steps off a1 and leaves the captive behind: a white vorn appears on the square just
  // left, not on the target b1.
  const Move m = make_move(SQ_A1, SQ_B1, NORMAL, CAPTIVE_DROPOFF);
  pos.do_move(m, st);
  EXPECT_TRUE(pos.state()->isSuccessfulDropoff);
  EXPECT_EQ(pos.piece_on(SQ_A1), W(VORN));
  EXPECT_EQ(pos.piece_on(SQ_B1), W(ARCHER));
  EXPECT_TRUE(pos.siege2_captive_released(WHITE));
  EXPECT_EQ(pos.siege2_captive_square(WHITE), NO_SQUARE);
  // White's leader was the bondsman on h1 until now; the released vorn takes precedence over it.
  EXPECT_EQ(pos.getVornType(WHITE), VORN);
  pos.undo_move(m);
  EXPECT_EQ(pos.piece_on(SQ_A1), W(ARCHER));
  EXPECT_EQ(pos.piece_on(SQ_B1), NO_PIECE);
  EXPECT_EQ(pos.siege2_captive_square(WHITE), SQ_A1);
  EXPECT_TRUE(pos.siege2_captive_alive(WHITE));
  EXPECT_FALSE(pos.siege2_captive_released(WHITE));
  // Undo must also take the new vorn off White's piece list, not just put the archer back on a1.
  EXPECT_EQ(pos.piece_count(WHITE, VORN), 0);
}

TEST_F(PositionSiege2, HolderTakingTheOtherHolderKillsItsCaptive) {
  Position pos;
  StateInfo st;
  // Each side holds its own captive, White's on d4 and Black's on e5. The capture kills Black's
  // captive and is recorded as 1.
  ASSERT_TRUE(pos.set("f7/8/8/4a3/3A4/8/8/7F w 0 1 d4 1 e5 1", nullptr));
  pos.do_move(make_move(SQ_D4, SQ_E5, NORMAL, CAPTIVE_TRANSFER), st);
  EXPECT_EQ(pos.state()->isSiege2EnemyTransferKill, 1);
  EXPECT_FALSE(pos.siege2_captive_alive(BLACK));
  EXPECT_EQ(pos.siege2_captive_square(BLACK), NO_SQUARE);
  EXPECT_TRUE(pos.siege2_captive_alive(WHITE));
  EXPECT_EQ(pos.siege2_captive_square(WHITE), SQ_E5);
  pos.undo_move(make_move(SQ_D4, SQ_E5, NORMAL, CAPTIVE_TRANSFER));

  // The captives are swapped, so White's archer carries Black's captive and takes the holder of
  // its own. Black's captive dies again, White's is now held on e5, and the record is -1 to tell
  // this case from the first.
  ASSERT_TRUE(pos.set("f7/8/8/4a3/3A4/8/8/7F w 0 1 e5 1 d4 1", nullptr));
  pos.do_move(make_move(SQ_D4, SQ_E5, NORMAL, CAPTIVE_TRANSFER), st);
  EXPECT_EQ(pos.state()->isSiege2EnemyTransferKill, -1);
  EXPECT_FALSE(pos.siege2_captive_alive(BLACK));
  EXPECT_TRUE(pos.siege2_captive_alive(WHITE));
  EXPECT_EQ(pos.siege2_captive_square(WHITE), SQ_E5);
  pos.undo_move(make_move(SQ_D4, SQ_E5, NORMAL, CAPTIVE_TRANSFER));
}

TEST_F(PositionSiege2, ScoreOfUntouchedTowersAndTrace) {
  Position pos;
  // Neither side can breach: each untouched tower without magicians costs 50.
  ASSERT_TRUE(pos.set("f7/8/8/8/8/8/8/7F w 0 1 - 1 - 1", nullptr));
  // The two penalties of 50 have opposite signs in the common score and cancel out.
  EXPECT_EQ(pos.compute_psq_siege_score(), SCORE_ZERO);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pos.scoreSiege2CaptiveHolder(NO_PIECE, WHITE, WHITE, true), -50);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "scoreSiege2(WHITE):magicianBonus=-50, captivePositionBonus=0, captiveValueBonus=0, "
            "captiveImminentDropoffBonus=0, captiveEnemyKilledBonus=0, captiveAsSwordPenalty=0, towerBonus=0, "
            "final=-50\n");
  // Changing either colour argument alone flips the sign, here the second one and in the last
  // check of this test the first.
  EXPECT_EQ(pos.scoreSiege2CaptiveHolder(NO_PIECE, WHITE, BLACK, false), 50);

  // White holds its own captive on its breached tower square.
  ASSERT_TRUE(pos.set("f7/8/8/7A/8/8/8/7F w 0 1 h5 1 - 1 BreachedWhite { h5 }", nullptr));
  // value 40 + 100, position 175 - 25 * 7, tower 120, magician term 0
  EXPECT_EQ(pos.scoreSiege2CaptiveHolder(W(ARCHER), WHITE, WHITE, false), 140 + 0 + 120);
  EXPECT_EQ(pos.scoreSiege2CaptiveHolder(W(ARCHER), BLACK, WHITE, false), -(140 + 0 + 120));
}

}  // namespace
