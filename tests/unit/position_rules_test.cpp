// The rules that change piece types: which from-to pairs promote, demote or
// exchange under which switches, the resulting types, the base-promotable
// types, the magicians' demotion reach, the move classification and the
// table of game types.
#include <gtest/gtest.h>

#include <string>

#include "test_setup.h"

namespace {

// The tests write the global rule switches directly. gtest builds a new fixture for each test, so
// the rules guard is constructed before SetUp and destroyed after the test body.
class PositionRules : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }
  RuleGuard rules;

  // ASSERT macros return without a value and cannot stand in a function that returns one, so a FEN
  // that fails is only recorded here and the test goes on with the position as it is.
  Position setup(const char* fen) {
    Position pos;
    EXPECT_TRUE(pos.set(fen, nullptr)) << fen;
    return pos;
  }
};

// Tests below rely on these values without setting them first: Demotions needs do_demotions on,
// Exchanges needs do_exchanges on, and ClassifyPlainMoves needs do_promotions off.
TEST_F(PositionRules, SwitchDefaults) {
  EXPECT_EQ(bondsmen_leaders, 1);
  EXPECT_EQ(do_base_promotions, 1);
  EXPECT_EQ(do_promotions, 0);
  EXPECT_EQ(do_exchanges, 1);
  EXPECT_EQ(sword_can_capture_sliders, 0);
  EXPECT_EQ(magician_can_demote_vorn, 1);
  EXPECT_EQ(magician_extended_demotion_sqs, 0);
  EXPECT_EQ(magician2_extended_demotion_sqs, 0);
  EXPECT_EQ(do_siege1_exchanges, 1);
  EXPECT_EQ(do_demotions, 1);
  EXPECT_EQ(do_siege1, 0);
  EXPECT_EQ(do_siege2, 0);
  EXPECT_EQ(lowest_vorn_piece_value, VORN);
}

struct PromotionCase {
  const char* fen;
  Square from, to;
  int capturePromotions, swordsTakeMounts;
  bool promotes;
  PieceType becomes;  // when it promotes
};

// Two ways to rise meet here. By capture, a sword taking an archer on d5 becomes an archer; by the
// base, the same capture on a7 makes it a warrior, even with capture promotions off. Rows that
// expect no promotion check is_promotion_move alone and leave becomes at NO_TYPE.
TEST_F(PositionRules, Promotions) {
  const PromotionCase cases[] = {
      // A sword taking an archer rises only with capture promotions on
      {"4k3/8/8/3a4/3S4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 0, 0, false, NO_TYPE},
      {"4k3/8/8/3a4/3S4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 0, true, ARCHER},
      // A sword taking a mount needs the swords-take-mounts rule
      {"4k3/8/8/3w4/3S4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 0, false, NO_TYPE},
      {"4k3/8/8/3w4/3S4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 1, true, WARRIOR},
      {"4k3/8/8/3f4/3I4/8/8/8 w 0 1", SQ_D4, SQ_D5, 1, 1, true, VORN},
      // The assassin and the archer ranks rise by taking a mount
      {"4k3/8/8/3w4/3N4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 0, true, WARRIOR},
      {"4k3/8/8/3f4/3A4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 0, true, WARRIOR},
      {"8/8/8/3k4/3J4/8/8/8 w 0 1", SQ_D4, SQ_D5, 1, 0, true, VORN},
      {"4k3/8/8/3a4/3N4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 0, false, NO_TYPE},
      // The vorn sword takes an archer: vorn archer, but a vorn on the base
      {"4k3/8/8/3a4/3I4/8/8/8 w 0 1", SQ_D4, SQ_D5, 1, 0, true, VORN_ARCHER},
      {"4k3/a7/1I6/8/8/8/8/8 w 0 1", SQ_B6, SQ_A7, 1, 0, true, VORN},
      // The base decides first: a sword taking an archer there becomes a warrior
      {"4k3/a7/S7/8/8/8/8/4K3 w 0 1", SQ_A6, SQ_A7, 1, 0, true, WARRIOR},
      {"4k3/a7/S7/8/8/8/8/4K3 w 0 1", SQ_A6, SQ_A7, 0, 0, true, WARRIOR},
      {"4k3/8/S7/8/8/8/8/4K3 w 0 1", SQ_A6, SQ_B7, 0, 0, true, WARRIOR},
      // A magician promotes on the base only onto an empty square
      {"4k3/8/1M6/8/8/8/8/4K3 w 0 1", SQ_B6, SQ_B7, 0, 0, true, MAGICIAN2},
      {"4k3/a7/1M6/8/8/8/8/4K3 w 0 1", SQ_B6, SQ_A7, 1, 0, false, NO_TYPE},
      // Black's base is white's corner
      {"4k3/8/8/8/8/5s2/8/4K3 b 0 1", SQ_F3, SQ_G2, 0, 0, true, WARRIOR},
      // Never onto a friendly piece
      {"4k3/8/8/3A4/3S4/8/8/4K3 w 0 1", SQ_D4, SQ_D5, 1, 1, false, NO_TYPE},
      {"4k3/A7/S7/8/8/8/8/4K3 w 0 1", SQ_A6, SQ_A7, 1, 1, false, NO_TYPE},
  };
  for (const PromotionCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + _SQ(c.from) + _SQ(c.to));
    do_promotions = c.capturePromotions;
    sword_can_capture_sliders = c.swordsTakeMounts;
    const Position pos = setup(c.fen);
    EXPECT_EQ(pos.is_promotion_move(c.from, c.to), c.promotes);
    if (c.promotes) {
      EXPECT_EQ(pos.promotionType(pos.piece_on(c.from), c.to, pos.piece_on(c.to)), c.becomes);
      EXPECT_EQ(type_of(pos.classify_move(c.from, c.to)), PROMOTION);
    }
  }
  // This b6 to b7 move makes a magician2 in the table above. With base promotions off it must not
  // promote, though the last row left both other switches on.
  do_base_promotions = 0;
  EXPECT_FALSE(setup("4k3/8/1M6/8/8/8/8/4K3 w 0 1").is_promotion_move(SQ_B6, SQ_B7));
}

TEST_F(PositionRules, Demotions) {
  // A magician on d4 facing the piece on d5
  struct Case {
    const char* fen;
    // Decides only the rows with a vorn or a vorn archer on d5. Lesser pieces, and a bondsman that
    // leads its side, are demoted with 0 as well.
    int magicianDemotesVorn;
    bool demotes;
    PieceType becomes;
  };
  const Case cases[] = {
      {"8/8/8/3k4/3M4/8/8/4K3 w 0 1", 0, false, NO_TYPE},
      {"8/8/8/3k4/3M4/8/8/4K3 w 0 1", 1, true, VORN_ARCHER},
      {"8/8/8/3j4/3M4/8/8/4K3 w 0 1", 1, true, VORN_SWORD},
      {"8/8/8/3j4/3M4/8/8/4K3 w 0 1", 0, false, NO_TYPE},
      {"8/8/8/3i4/3M4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
      {"k7/8/8/3s4/3M4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
      {"k7/8/8/3g4/3M4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
      {"k7/8/8/3n4/3M4/8/8/4K3 w 0 1", 0, true, SWORD},
      {"k7/8/8/3a4/3G4/8/8/4K3 w 0 1", 0, true, SWORD},
      {"k7/8/8/3m4/3H4/8/8/4K3 w 0 1", 0, true, MAGICIAN1},
      {"k7/8/8/3h4/3M4/8/8/4K3 w 0 1", 0, true, MAGICIAN},
      {"k7/8/8/3w4/3M4/8/8/4K3 w 0 1", 0, true, ARCHER},
      // The only bondsman of a side without a vorn-type piece leads it
      {"8/8/8/3f4/3M4/8/8/4K3 w 0 1", 0, true, VORN_ARCHER},
      {"f7/8/8/3f4/3M4/8/8/4K3 w 0 1", 0, true, ARCHER},
      {"k7/8/8/3f4/3M4/8/8/4K3 w 0 1", 0, true, ARCHER},
      // Friendly pieces and empty squares are never demoted
      {"k7/8/8/3A4/3M4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
      {"k7/8/8/8/3M4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
      // Pieces that are no magicians do not demote
      {"k7/8/8/3a4/3A4/8/8/4K3 w 0 1", 1, false, NO_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    magician_can_demote_vorn = c.magicianDemotesVorn;
    const Position pos = setup(c.fen);
    EXPECT_EQ(pos.is_demotion_move(SQ_D4, SQ_D5), c.demotes);
    if (c.demotes) {
      // demotionType gets only the piece, yet its answer depends on the board: the black bondsman
      // becomes a vorn archer when it alone leads its side, but an archer when a vorn or a second
      // bondsman stands on a8. It must therefore be asked on the position the piece belongs to.
      EXPECT_EQ(pos.demotionType(pos.piece_on(SQ_D5)), c.becomes);
      EXPECT_EQ(type_of(pos.classify_move(SQ_D4, SQ_D5)), DEMOTION);
    }
  }
  const Position pos = setup("k7/8/8/3a4/3M4/8/8/4K3 w 0 1");
  EXPECT_EQ(pos.demotionType(NO_PIECE), NO_TYPE);
  // The switch is read when the question is asked: pos was built while demotions were on, and the
  // same move onto the archer now counts as plain.
  do_demotions = 0;
  EXPECT_FALSE(pos.is_demotion_move(SQ_D4, SQ_D5));
  EXPECT_EQ(type_of(pos.classify_move(SQ_D4, SQ_D5)), NORMAL);
}

// With do_siege1 on, an empty tower square that is still intact becomes a demotion target. The
// magician on c3 is accepted for d4 and even e5, while the magician2 on b4 and the one on a1 are
// held to their step pattern.
TEST_F(PositionRules, MagiciansBreachIntactTowerSquares) {
  const char* fen = "k7/8/8/8/1H6/2M5/8/H3K3 w 0 1";
  {
    const Position pos = setup(fen);
    EXPECT_FALSE(pos.is_demotion_move(SQ_C3, SQ_D4));
  }
  do_siege1 = 1;
  const Position pos = setup(fen);
  EXPECT_TRUE(pos.is_demotion_move(SQ_C3, SQ_D4));
  EXPECT_TRUE(pos.is_demotion_move(SQ_C3, SQ_E5));  // reach is the generator's concern
  // A magician2 breaches only within its demotion pattern
  const Piece h = piece_of(WHITE, MAGICIAN2);
  EXPECT_EQ(pos.is_demotion_move(SQ_B4, SQ_D4), bool(StepAttacksBB[h][SQ_B4] & SQ_D4));
  // Without this line the comparison above would also pass if both sides were false.
  EXPECT_TRUE(StepAttacksBB[h][SQ_B4] & SQ_D4);
  EXPECT_FALSE(pos.is_demotion_move(SQ_A1, SQ_E5));
  EXPECT_FALSE(pos.is_demotion_move(SQ_C3, SQ_C4));
  EXPECT_EQ(type_of(pos.classify_move(SQ_C3, SQ_D4)), DEMOTION);

  // A breached square is no longer a tower square
  const Position breached = setup("k7/8/8/8/1H6/2M5/8/H3K3 w 0 1 - Breached { d4 }");
  EXPECT_FALSE(breached.is_demotion_move(SQ_C3, SQ_D4));
  EXPECT_TRUE(breached.is_demotion_move(SQ_C3, SQ_E4));
}

struct ExchangeCase {
  const char* fen;
  Square from, to;
  int bondsmenRule;
  bool exchanges;
  PieceType moverBecomes, targetBecomes;
};

// The mover rises at the cost of a comrade, which drops to a lower rank: a vorn sword next to a
// warrior gives vorn and sword, a vorn archer gives vorn and archer. Where the mover would gain
// nothing, as with vorn archer and archer, there is no exchange. For a magician the leader rule
// comes on top: with a lone bondsman on e1 and a warrior on f1 it may exchange with f1 but not
// with e1.
TEST_F(PositionRules, Exchanges) {
  const ExchangeCase cases[] = {
      {"4k3/8/8/8/8/8/8/3IW3 w 0 1", SQ_D1, SQ_E1, 1, true, VORN, SWORD},
      {"4k3/8/8/8/8/8/8/3IA3 w 0 1", SQ_D1, SQ_E1, 1, true, VORN_ARCHER, SWORD},
      {"4k3/8/8/8/8/8/8/3IF3 w 0 1", SQ_D1, SQ_E1, 1, true, VORN, SWORD},
      {"4k3/8/8/8/8/8/8/3IM3 w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
      {"4k3/8/8/8/8/8/8/3JW3 w 0 1", SQ_D1, SQ_E1, 1, true, VORN, ARCHER},
      {"4k3/8/8/8/8/8/8/3JA3 w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
      {"4k3/8/8/8/8/8/8/3MWK2 w 0 1", SQ_D1, SQ_E1, 1, true, MAGICIAN2, ARCHER},
      // A magician cannot take over from the bondsman that alone leads its side
      {"4k3/8/8/8/8/8/8/3MFW2 w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
      {"4k3/8/8/8/8/8/8/3MFW2 w 0 1", SQ_D1, SQ_F1, 1, true, MAGICIAN2, ARCHER},
      // It may take the vorn's place only while bondsmen can lead instead
      {"4k3/8/8/8/8/8/8/2FMK3 w 0 1", SQ_D1, SQ_E1, 1, true, MAGICIAN2, ARCHER},
      {"4k3/8/8/8/8/8/8/2FMK3 w 0 1", SQ_D1, SQ_E1, 0, false, NO_TYPE, NO_TYPE},
      {"4k3/8/8/8/8/8/8/2FMK3 w 0 1", SQ_D1, SQ_C1, 0, true, MAGICIAN2, ARCHER},
      {"4k3/8/8/8/8/8/8/3MK3 w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
      // Only with friendly pieces
      {"8/8/8/8/8/8/8/3Iw2k w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
      {"4k3/8/8/8/8/8/8/3WAK2 w 0 1", SQ_D1, SQ_E1, 1, false, NO_TYPE, NO_TYPE},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + _SQ(c.from) + _SQ(c.to));
    bondsmen_leaders = c.bondsmenRule;
    const Position pos = setup(c.fen);
    EXPECT_EQ(pos.is_exchange_move(c.from, c.to), c.exchanges);
    if (c.exchanges) {
      // exchangeType has two results: it returns the new type of the target and writes that of the
      // mover through its last argument.
      PieceType mover = NO_TYPE;
      EXPECT_EQ(pos.exchangeType(pos.piece_on(c.from), pos.piece_on(c.to), mover), c.targetBecomes);
      EXPECT_EQ(mover, c.moverBecomes);
      EXPECT_EQ(type_of(pos.classify_move(c.from, c.to)), EXCHANGE);
    }
  }
  do_exchanges = 0;
  const Position pos = setup("4k3/8/8/8/8/8/8/3IW3 w 0 1");
  EXPECT_FALSE(pos.is_exchange_move(SQ_D1, SQ_E1));
  EXPECT_EQ(type_of(pos.classify_move(SQ_D1, SQ_E1)), NORMAL);
}

TEST_F(PositionRules, MagicianExchangeWithAnyOtherTargetIsNoExchange) {
  const Position pos = setup("4k3/8/8/8/8/8/8/3MAK2 w 0 1");
  // Starts from a value other than the expected one, so the test fails unless exchangeType itself
  // writes NO_TYPE.
  PieceType mover = SWORD;
  CoutCapture out;
  EXPECT_EQ(pos.exchangeType(pos.piece_on(SQ_D1), pos.piece_on(SQ_E1), mover), NO_TYPE);
  EXPECT_EQ(mover, NO_TYPE);
  EXPECT_EQ(out.str(), "bad ? exchangeType for Magician=4\n");
}

TEST_F(PositionRules, ClassifyPlainMoves) {
  const Position pos = setup("4k3/8/8/3a4/3S4/8/8/4K3 w 0 1");
  EXPECT_EQ(pos.classify_move(SQ_D4, SQ_D5), make_move(SQ_D4, SQ_D5));
  EXPECT_EQ(pos.classify_move(SQ_E1, SQ_E2), make_move(SQ_E1, SQ_E2));
}

TEST_F(PositionRules, BasePromotableTypes) {
  updateBasePromotablePieces();
  // NO_TYPE ends the list, so the seven entries hold six types. The order shows in the first board
  // below: each side has a sword, an assassin and archers, and the expected answer is SWORD, the
  // earliest of them.
  const PieceType expected[] = {SWORD, ASSASSIN, ARCHER, MAGICIAN, VORN_ARCHER, VORN_SWORD, NO_TYPE};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(basePromotablePieces[i], expected[i]);

  struct Case {
    const char* fen;
    PieceType white, black;
  };
  const Case cases[] = {
      {"wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1", SWORD, SWORD},
      {"4k3/8/8/8/8/8/8/3JW3 w 0 1", VORN_ARCHER, NO_TYPE},
      {"4kw2/8/8/8/8/8/8/3KWFH1 w 0 1", NO_TYPE, NO_TYPE},
      {"4kmi1/8/8/8/8/8/8/3K1M2 w 0 1", MAGICIAN, VORN_SWORD},
  };
  bool ok = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ok = pos.set(c.fen, nullptr);
    if (c.black == VORN_SWORD) {
      // a vorn and a vorn sword for black cannot be set up; build it by hand
      pos.clear();
      pos.put_piece(piece_of(WHITE, VORN), SQ_D1);
      pos.put_piece(piece_of(WHITE, MAGICIAN), SQ_F1);
      pos.put_piece(piece_of(BLACK, VORN_SWORD), SQ_G8);
      // A MAGICIAN1 is not in the list of base-promotable types, which leaves the vorn sword as
      // Black's only candidate.
      pos.put_piece(piece_of(BLACK, MAGICIAN1), SQ_E8);
    } else
      ASSERT_TRUE(ok);
    EXPECT_EQ(pos.colorHasBasePromotablePieces(WHITE), c.white);
    EXPECT_EQ(pos.colorHasBasePromotablePieces(BLACK), c.black);
  }
}

// setupMagicianExtendedDemotionBB() turns the two reach switches into step patterns and piece
// values. Only 1 and 2 extend the reach; 7, -1 and 0 give the basic pattern. In the first row the
// magician, with reach 1, is worth 1425 and the magician2, with reach 2, 2250, against 1025 and
// 1450 for the basic pattern.
TEST_F(PositionRules, MagicianDemotionReach) {
  const Piece pieces[] = {piece_of(WHITE, MAGICIAN), piece_of(BLACK, MAGICIAN), piece_of(WHITE, MAGICIAN2),
                          piece_of(BLACK, MAGICIAN2)};
  struct Case {
    int reach1, reach2;
    int row1, row2;
    int value1, value2;
  };
  // The step tables and values are global, so the order of the rows matters: the last one has the
  // default reaches and leaves behind what belongs to them.
  const Case cases[] = {
      {1, 2, DEMOTION_RANGE_PLUS1_ROW, DEMOTION_RANGE_PLUS2_ROW, 1425, 2250},
      {2, 1, DEMOTION_RANGE_PLUS2_ROW, DEMOTION_RANGE_PLUS1_ROW, 2250, 1850},
      {7, -1, DEMOTION_RANGE_ROW, DEMOTION_RANGE_ROW, 1025, 1450},
      {0, 0, DEMOTION_RANGE_ROW, DEMOTION_RANGE_ROW, 1025, 1450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reach1 * 10 + c.reach2);
    magician_extended_demotion_sqs = c.reach1;
    magician2_extended_demotion_sqs = c.reach2;
    setupMagicianExtendedDemotionBB();
    // ASSERT stops at the first difference, where EXPECT could report up to 64 * 4 = 256 of them
    // for one row.
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(StepAttacksBB[pieces[i]][s], StepAttacksBB[i < 2 ? c.row1 : c.row2][s]);
    EXPECT_EQ(MagicianValueMg, c.value1);
    EXPECT_EQ(Magician2ValueMg, c.value2);
  }
}

TEST_F(PositionRules, GameTypeTable) {
  const char* const names[] = {"basic", "magician", "powermagician", "rescuegeneral", "rescuevorn"};
  for (int i = 0; i < GAME_TYPE_NB; ++i) {
    const StartBoard& b = startBoards[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.type, i);
    EXPECT_STREQ(b.name, names[i]);
    EXPECT_EQ(b.openingPieceType, i == 0 ? BONDSMAN : NO_TYPE);
    // The siege switches must fit the game type before its opening is set up: index 3 plays with
    // do_siege1, index 4 with do_siege2 and the first three with neither.
    do_siege1 = i == 3;
    do_siege2 = i == 4;
    // Each game type has two opening slots, but only index 3 fills the second. Elsewhere that slot
    // must hold no squares and no FEN, and it is skipped before set() could see it.
    for (int k = 0; k < 2; ++k) {
      const OpeningRec& rec = b.openings[k];
      if (k == 1 && i != 3) {
        EXPECT_EQ(rec.squares, 0u);
        EXPECT_STREQ(rec.fen, "");
        continue;
      }
      EXPECT_EQ(rec.squares, 0x1F1F0303C0C0F8F8ULL);
      Position pos;
      std::string notes;
      const bool ok = pos.set(rec.fen, nullptr, &notes);
      // Checked before ok, so that a failing set() still shows its notes.
      EXPECT_EQ(notes, "");
      ASSERT_TRUE(ok) << rec.fen;
      // Only the basic opening is required to occupy exactly the listed squares.
      if (i == 0) {
        EXPECT_EQ(pos.pieces(), rec.squares);
      }
    }
  }
}

}  // namespace
