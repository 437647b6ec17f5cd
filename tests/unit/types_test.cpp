/*
 * Pins down the number and text encodings of moves, scores, squares and pieces, along with the
 * piece-type rule predicates. The checks mostly build a value with a packing function and read it
 * back through the matching accessors, comparing against literal codes where the exact bit layout
 * matters. Tables of cases cover the limits and the rejected inputs. The tests can run in any
 * order: the one global they write, bondsmen_leaders, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include "types.h"

namespace {

TEST(TypesMove, EncodingFields) {
  const Move e2e4 = make_move(SQ_E2, SQ_E4);
  // The target square is in the low six bits and the origin in the next six: E2 is 12 and E4 is
  // 28, so 12 * 64 + 28 = 796 = 0x031C.
  EXPECT_EQ(0x031C, e2e4);
  EXPECT_EQ(SQ_E2, from_square(e2e4));
  EXPECT_EQ(SQ_E4, to_square(e2e4));
  EXPECT_EQ(NORMAL, type_of(e2e4));
  EXPECT_EQ(SIEGE_NORMAL, siege_type_of(e2e4));

  const Move promotionPickup = make_move(SQ_E2, SQ_E4, PROMOTION, CAPTIVE_PICKUP);
  // The kinds sit above the squares: 0x4000 for PROMOTION plus 0x2000 for CAPTIVE_PICKUP, added to
  // 0x031C.
  EXPECT_EQ(0x631C, promotionPickup);
  EXPECT_EQ(PROMOTION, type_of(promotionPickup));
  EXPECT_EQ(CAPTIVE_PICKUP, siege_type_of(promotionPickup));
  EXPECT_EQ(SQ_E2, from_square(promotionPickup));
  EXPECT_EQ(SQ_E4, to_square(promotionPickup));
}

TEST(TypesMove, KindsCombineFreely) {
  struct Case {
    MoveType type;
    SiegeType siege;
    int bits;
  } cases[] = {
      {PROMOTION, CAPTIVE_TRANSFER, 0x7000}, {PROMOTION, CAPTIVE_DROPOFF, 0x5000},
      {DEMOTION, CAPTIVE_PICKUP, 0xA000},    {EXCHANGE, CAPTIVE_PICKUP, 0xE000},
      {EXCHANGE, CAPTIVE_TRANSFER, 0xF000},  {DEMOTION, SIEGE_NORMAL, 0x8000},
  };
  for (const Case& c : cases) {
    const Move m = make_move(SQ_H8, SQ_A1, c.type, c.siege);
    // H8 is 63 and sets all six origin bits, while A1 is 0 and leaves the target bits clear, so a
    // field spilling into its neighbour shows up. The first case gives 0x7000 | 0x0FC0 = 0x7FC0.
    EXPECT_EQ(c.bits | (SQ_H8 << 6), m);
    EXPECT_EQ(c.type, type_of(m));
    EXPECT_EQ(c.siege, siege_type_of(m));
    EXPECT_EQ(SQ_A1, to_square(m));
    EXPECT_EQ(SQ_H8, from_square(m));
  }
}

TEST(TypesMove, NoneAndNullAreNotMoves) {
  EXPECT_FALSE(is_ok(MOVE_NONE));
  EXPECT_FALSE(is_ok(MOVE_NULL));
  // Origin and target are the same square, which no real move has.
  EXPECT_EQ(SQ_B1, from_square(MOVE_NULL));
  EXPECT_EQ(SQ_B1, to_square(MOVE_NULL));
  EXPECT_TRUE(is_ok(make_move(SQ_A1, SQ_B1)));
}

// The pairs with opposite signs matter most: a negative half must not shift the other by one, as
// {0, -1} and {-1, 0} would reveal.
TEST(TypesScore, PackingKeepsBothHalves) {
  struct Case {
    int mg, eg;
  } cases[] = {{-40, -30}, {5, 2}, {0, -1}, {-1, 0}, {32767, -32767}, {-32767, 32767}, {100, -200}};
  for (const Case& c : cases) {
    const Score s = pack_score(c.mg, c.eg);
    EXPECT_EQ(c.mg, mg_value(s)) << c.mg << "," << c.eg;
    EXPECT_EQ(c.eg, eg_value(s)) << c.mg << "," << c.eg;
  }
  // Sums and negations work on the packed form.
  const Score sum = pack_score(-40, -30) + pack_score(5, 2);
  EXPECT_EQ(-35, mg_value(sum));
  EXPECT_EQ(-28, eg_value(sum));
  EXPECT_EQ(40, mg_value(-pack_score(-40, -30)));
  EXPECT_EQ(30, eg_value(-pack_score(-40, -30)));
}

// Letter case is ignored and text after the second character does not matter, but file and rank
// must both be present, in range and in that order.
TEST(TypesSquare, FromString) {
  struct Case {
    const char* text;
    Square sq;
  } cases[] = {{"E4", SQ_E4},     {"e4", SQ_E4},     {"a1", SQ_A1},    {"h8", SQ_H8},
               {"e4xyz", SQ_E4},  {"e", NO_SQUARE},  {"", NO_SQUARE},  {"i1", NO_SQUARE},
               {"a9", NO_SQUARE}, {"a0", NO_SQUARE}, {"4e", NO_SQUARE}};
  for (const Case& c : cases)
    EXPECT_EQ(c.sq, square_from_string(c.text)) << '"' << c.text << '"';
}

TEST(TypesSquare, ForSideMirrorsRank) {
  EXPECT_EQ(SQ_E2, square_for_side(WHITE, SQ_E2));
  // Only the rank flips, 2 to 7; the file stays E.
  EXPECT_EQ(SQ_E7, square_for_side(BLACK, SQ_E2));
  EXPECT_EQ(SQ_H8, square_for_side(BLACK, SQ_H1));
}

TEST(TypesPiece, CodesAndTexts) {
  EXPECT_EQ(27, piece_of(BLACK, VORN_SWORD));
  EXPECT_EQ(BLACK, color_of(piece_of(BLACK, SWORD)));
  EXPECT_EQ(WHITE, color_of(piece_of(WHITE, VORN)));
  EXPECT_EQ(WARRIOR, type_of(piece_of(BLACK, WARRIOR)));
  EXPECT_EQ(BLACK, ~WHITE);
  EXPECT_STREQ("BLACK", white_or_black(BLACK));

  // Each text table is indexed by piece code.
  for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt) {
    EXPECT_TRUE(valid_piece_type(pt));
    // A white code has the capital letter and the black code of the same type its lower-case form.
    EXPECT_EQ(PieceToChar_vorn[piece_of(WHITE, pt)], std::toupper(PieceToChar_vorn[piece_of(BLACK, pt)]));
  }
  EXPECT_EQ('K', PieceToChar_vorn[VORN]);
  EXPECT_EQ('i', PieceToChar_vorn[piece_of(BLACK, VORN_SWORD)]);
  EXPECT_EQ('#', Output_PieceToChar_vorn[12]);
  EXPECT_EQ('*', Output_PieceToChar_vorn[29]);
  EXPECT_EQ('S', Output_PieceToChar_vorn2[VORN_SWORD]);
  EXPECT_EQ('-', Output_PieceToChar_vorn3[27]);
  EXPECT_STREQ("Vorn_archer", PieceTypeDesc[VORN_ARCHER]);
  EXPECT_FALSE(valid_piece_type(NO_TYPE));
  EXPECT_FALSE(valid_piece_type(PieceType(12)));
}

TEST(TypesPredicates, RuleTypeSets) {
  // Collects the accepted types as a bit mask, so comparing masks catches a wrongly accepted type
  // as well as a missing one. NO_TYPE is tried too and must be refused.
  auto set_of = [](bool (*pred)(PieceType)) {
    unsigned bits = 0;
    for (PieceType pt = NO_TYPE; pt < PIECE_TYPE_NB; ++pt)
      if (pred(pt))
        bits |= 1u << pt;
    return bits;
  };
  auto bit = [](PieceType pt) { return 1u << pt; };
  EXPECT_EQ(bit(ASSASSIN) | bit(ARCHER) | bit(MAGICIAN) | bit(WARRIOR) | bit(MAGICIAN2) | bit(BONDSMAN) |
                bit(VORN) | bit(VORN_ARCHER),
            set_of(isDemotionPieceType));
  EXPECT_EQ(bit(MAGICIAN) | bit(VORN_ARCHER) | bit(VORN_SWORD), set_of(isExchangePieceType));
  EXPECT_EQ(bit(SWORD) | bit(ASSASSIN) | bit(ARCHER) | bit(VORN_ARCHER) | bit(VORN_SWORD),
            set_of(isCapturePromotionPieceType));
  EXPECT_EQ(bit(SWORD) | bit(ASSASSIN) | bit(ARCHER) | bit(MAGICIAN) | bit(VORN_ARCHER) | bit(VORN_SWORD),
            set_of(isBasePromotionPieceType));
}

TEST(TypesPredicates, BondsmanLeadsOnlyUnderItsRule) {
  // The rule switch is global, so its value is restored at the end; EXPECT checks continue after a
  // failure, so that line is still reached.
  const int saved = bondsmen_leaders;
  bondsmen_leaders = 0;
  EXPECT_FALSE(isVornPieceType(BONDSMAN));
  bondsmen_leaders = 1;
  EXPECT_TRUE(isVornPieceType(BONDSMAN));
  for (PieceType pt : {VORN, VORN_ARCHER, VORN_SWORD})
    EXPECT_TRUE(isVornPieceType(pt));
  for (PieceType pt : {SWORD, WARRIOR, MAGICIAN, NO_TYPE})
    EXPECT_FALSE(isVornPieceType(pt));
  bondsmen_leaders = saved;
}

#ifndef NDEBUG
TEST(TypesDeathTest, AssertionsNameConditionFunctionAndModule) {
  EXPECT_DEATH(color_of(NO_PIECE), "Assertion failed: p != NO_PIECE, function color_of, module types");
  // The expected text is a regular expression, so the bars of || are escaped to match literally.
  EXPECT_DEATH(white_or_black(Color(2)), "color == WHITE \\|\\| color == BLACK");
}
#endif

}  // namespace
