// Move generation and legality: the positions of the hard cases of the
// rules with their answers, a brute-force cross-check of the legal list at
// every node of small trees, the category split of the generator, and
// make/unmake over random games keeping every incremental value exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_setup.h"
#include "movegen.h"
#include "notation.h"
#include "rkiss.h"

namespace {

// Moves are kept as plain integers in sorted order, as set_difference needs. A set swallows
// duplicates, so cross_check compares its size with that of the list.
std::set<int> legal_set(const Position& pos) {
  std::set<int> s;
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    s.insert(ms.move);
  return s;
}

// The leader rule decided from scratch on the board after the move: the
// mover's side must not be left with exactly one leader attacked by an
// enemy piece able to take it.
bool leader_safe_after(Position& pos, Move m) {
  // Both colours are taken before do_move, after which side_to_move() names the other side.
  const Color us = pos.side_to_move(), them = ~us;
  StateInfo st;
  pos.do_move(m, st);
  bool safe = true;
  const Square k = pos.vorn_square(us);
  // With no leader, or with several, an attack on one does not matter and the move stays safe. The
  // square is looked up after the move, so a leader that has moved is tested where it now stands.
  if (k != NO_SQUARE && !pos.hasMultipleLeaders(us)) {
    // Magicians of these kinds never capture, so their attacks do not count against the leader.
    Bitboard able = pos.pieces(them) & ~(pos.pieces(MAGICIAN1, MAGICIAN) | pos.pieces(MAGICIAN2));
    const PieceType lt = type_of(pos.piece_on(k));
    // Where swords may not take sliders, a sword's attack on a warrior, bondsman or vorn is
    // dropped as well. The type is read after the move, so a promotion counts with its new type:
    // in s6k/8/2J5 the vorn archer going to b7 is safe from the sword on a8 if it becomes a vorn,
    // and is not if it stays a vorn archer.
    if (!sword_can_capture_sliders && (lt == WARRIOR || lt == BONDSMAN || lt == VORN))
      able &= ~pos.pieces(SWORD, VORN_SWORD);
    safe = !(pos.attackers_to(k, pos.pieces()) & able);
  }
  // The callers go on using the same position, so the move is taken back whatever the answer.
  pos.undo_move(m);
  return safe;
}

// Every move of the side to move that the pseudo-legality test accepts and
// the leader rule allows, enumerated over all origins, destinations, move
// types and siege kinds.
std::set<int> brute_force_legal(Position& pos) {
  std::set<int> s;
  // A side without a leader has already lost, so neither side has moves. The generator must agree
  // and give an empty list.
  if (pos.vorn_square(WHITE) == NO_SQUARE || pos.vorn_square(BLACK) == NO_SQUARE)
    return s;
  Color winner;
  // A siege win ends the game in the same way; winner is only there to receive the result.
  if (do_siege1 && pos.isSiege1Win(winner))
    return s;
  // A copy of the bitboard, which pop_lsb empties bit by bit.
  Bitboard ours = pos.pieces(pos.side_to_move());
  while (ours) {
    const Square from = pop_lsb(&ours);
    // Tries 64 destinations with 4 move types and 4 siege kinds, 1024 candidates for each piece,
    // nonsense such as staying in place included. The pseudo-legality test has to refuse those, so
    // this loop checks that test as much as the generator.
    for (Square to = SQ_A1; to <= SQ_H8; ++to)
      for (const MoveType mt : {NORMAL, PROMOTION, DEMOTION, EXCHANGE})
        for (const SiegeType sk : {SIEGE_NORMAL, CAPTIVE_DROPOFF, CAPTIVE_PICKUP, CAPTIVE_TRANSFER}) {
          // The test order is needed: leader_safe_after plays the move on the board, so only a
          // move already accepted for this position may reach it.
          const Move m = make_move(from, to, mt, sk);
          if (pos._is_tt_move_legal(m) && leader_safe_after(pos, m))
            s.insert(m);
        }
  }
  return s;
}

// The number after the slash is the move without its low twelve bits. It tells apart moves that
// share their squares but differ in type or siege kind and could print alike.
std::string moves_text(const std::set<int>& moves) {
  std::string t;
  for (const int m : moves)
    t += move_to_uci(Move(m), false) + "/" + std::to_string(m >> 12) + " ";
  return t;
}

// Compares the legal list with the brute force at every node to depth d.
void cross_check(Position& pos, int depth, const std::string& where) {
  // Collected before any move is played, so the loop at the end can change the position without
  // disturbing the list it walks.
  const std::set<int> gen = legal_set(pos);
  // The set holds each move once, so a smaller set means that the generator listed some move
  // twice.
  ASSERT_EQ(gen.size(), MoveList<LEGAL>(pos).size()) << where << ": duplicate moves";
  const std::set<int> brute = brute_force_legal(pos);
  std::set<int> onlyGen, onlyBrute;
  // Both directions are needed: a move on the generated side only is illegal, one on the
  // brute-force side only was missed.
  std::set_difference(gen.begin(), gen.end(), brute.begin(), brute.end(), std::inserter(onlyGen, onlyGen.end()));
  std::set_difference(brute.begin(), brute.end(), gen.begin(), gen.end(),
                      std::inserter(onlyBrute, onlyBrute.end()));
  ASSERT_TRUE(onlyGen.empty() && onlyBrute.empty())
      << where << " " << pos.fen() << "\n generated only: " << moves_text(onlyGen)
      << "\n brute force only: " << moves_text(onlyBrute);
  if (!pos.checkers()) {
    // The tactical and the quiet moves together are the non-evasions.
    MoveStack a[MAX_MOVES], b[MAX_MOVES], c[MAX_MOVES];
    // Multisets ignore the order of generation but keep repeats, so a move produced by both the
    // tactical and the quiet half fails the comparison.
    std::multiset<int> split, all;
    for (MoveStack* it = a; it != generate<CAPTURES>(pos, a); ++it)
      split.insert(it->move);
    MoveStack* const qEnd = generate<QUIETS>(pos, b);
    for (MoveStack* it = b; it != qEnd; ++it)
      split.insert(it->move);
    MoveStack* const nEnd = generate<NON_EVASIONS>(pos, c);
    for (MoveStack* it = c; it != nEnd; ++it)
      all.insert(it->move);
    ASSERT_EQ(split, all) << where << " " << pos.fen();
  }
  // Depth 1 compares this node only. A call with depth 2 compares the given position and each
  // position one legal move later.
  if (depth <= 1)
    return;
  for (const int m : gen) {
    // The state record must live until the matching undo_move, so each level of the recursion
    // keeps its own.
    StateInfo st;
    pos.do_move(Move(m), st);
    cross_check(pos, depth - 1, where + " " + move_to_uci(Move(m), false));
    pos.undo_move(Move(m));
    // A fatal assertion leaves only the function it stands in, so the caller has to ask for it.
    // The move is taken back first, so the position is restored even on the way out.
    if (::testing::Test::HasFatalFailure())
      return;
  }
}

// One position to set up: the type of game, rule words separated by spaces, some followed by a
// number, and the position. In siege games the position text can go on after the move counters
// with squares and lists such as Tower { c4 }.
struct Case {
  const char* game;
  const char* rules;
  const char* fen;
};

// Small positions of every kind of check, pin, demotion, exchange,
// promotion and siege move; each is cross-checked two plies deep.
const Case CrossCheckCases[] = {
    {"magician", "", ""},
    {"basic", "nobondsmenleaders", ""},
    {"rescuegeneral", "", ""},
    {"rescuevorn", "", ""},
    {"magician", "", "k7/8/8/8/8/2s5/3JF3/8 w 0 1"},
    {"rescuegeneral", "", "k7/8/8/8/8/1a3F2/F7/8 w 0 1"},
    {"rescuevorn", "", "4f3/8/8/8/8/1J6/8/W7 w 0 1 a1 1 - 1"},
    {"rescuegeneral", "nobondsmenleaders", "7k/8/8/8/8/f1MK4/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/3f4/8/3W4/3K4/2AAA3/3w4/8 w 0 1"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/8/4n3/4WA2/4K3 w 0 1 e2"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/4f3/3w4/2AA4/4KAm1 w 0 1"},
    {"magician", "nobondsmenleaders", "s6k/8/2J5/8/8/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders capturepromotions", "s6k/8/2J5/8/8/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "s6k/8/2I5/8/8/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/5a2/3JW3/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/4w3/3AK3/8/8 w 0 1"},
    {"rescuegeneral", "nobondsmenleaders",
     "7k/8/8/8/f7/8/8/K7 w 0 1 - Tower { c4 } WinSquaresWhite { h1 } WinSquaresBlack { h2 }"},
    {"rescuevorn", "", "4f3/8/8/8/8/8/7a/W5F1 w 0 1 a1 1 - 1"},
    {"magician", "nobondsmenleaders", "7k/1a6/J1S5/8/8/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders capturepromotions", "7k/1a6/J1S5/8/8/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/2s5/3JW3/8/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/f7/8/Wsa5/J7 w 0 1"},
    {"rescuegeneral", "", "k7/8/8/8/2K5/8/8/7F w 0 1"},
    {"rescuevorn", "", "4f3/8/8/8/6K1/8/8/7F w 0 1 - 1 - 1"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2H5/8/8/7K w 0 1"},
    {"rescuegeneral", "", "k7/8/8/8/1JW5/8/8/7F w 0 1 b4"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2M5/8/8/7K w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/8/3wnw2/3A1A2/3SK3 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/8/2w5/3N4/4K3 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/4f3/8/4W3/4K3 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/8/4n3/4A3/4K3 w 0 1"},
    {"magician", "nobondsmenleaders nomagiciandemotesvorn", "8/8/8/3k4/3M4/8/8/7K w 0 1"},
    {"magician", "", "8/8/8/8/3f4/3M4/8/7F w 0 1"},
    {"magician", "", "k7/8/8/8/3MF3/2KW4/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/3IA3/4W3/8/8 w 0 1"},
    {"magician", "nobondsmenleaders", "7k/1g6/M1S5/8/8/8/8/7K w 0 1"},
    {"magician", "nobondsmenleaders capturepromotions swordscapturemounts", "k7/8/8/3f4/2S1J3/8/8/8 w 0 1"},
    {"magician", "", "k7/8/8/8/8/2a5/3F4/4K3 b 0 1"},
    {"magician", "nobondsmenleaders swordscapturemounts", "k7/8/8/4w3/3S4/5s2/3K4/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/4w3/3S4/5s2/3K4/8 w 0 1"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/1WA5/8/8/7K w 0 1 b4"},
    {"rescuegeneral", "nobondsmenleaders",
     "k7/8/8/8/2W5/2A5/8/7K w 0 1 c4 Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }"},
    {"rescuegeneral", "", "k7/8/8/1a6/2K5/5F2/8/8 w 0 1"},
    {"rescuevorn", "", "1f6/8/8/8/8/7M/8/6F1 w 0 1"},
    {"rescuevorn", "", "4f3/8/8/6w1/8/8/8/7F b 0 1 - 1 - 1 BreachedWhite { h5 }"},
    {"rescuevorn", "", "4f3/8/8/4w3/3W4/8/8/7F w 0 1 d4 1 e5 1"},
    {"rescuevorn", "", "4f3/8/8/8/8/8/1W6/7F w 0 1 b2 1 - 1"},
    {"rescuevorn", "", "4f3/8/8/6W1/8/8/8/7F w 0 1 g5 1 - 1 BreachedWhite { h5 }"},
    {"powermagician", "nobondsmenleaders powermagicianextendeddemotionsqs 2", ""},
    {"magician", "nobondsmenleaders magicianextendeddemotionsqs 2 nomagiciandemotesvorn",
     "k7/8/8/3w4/3M4/8/4K3/8 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/3M4/8/3n4/4J3 w 0 1"},
    {"magician", "", "4k3/8/8/3f4/8/8/3Fa3/4K3 w 0 1"},
    {"magician", "nobondsmenleaders", "4k3/8/8/3f4/8/8/3Fa3/4K3 w 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/3s4/4K3/8/8 w 0 1"},
    {"magician", "nobondsmenleaders swordscapturemounts", "k7/8/8/8/3s4/4K3/8/8 w 0 1"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/8/1A6/8/7K w 0 1 b3"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/8/2A5/8/7K w 0 1 - Breached { d4 }"},
    {"rescuevorn", "", "4f3/8/8/8/8/8/8/W6F w 0 1 a1 1 - 1"},
    {"magician", "nobondsmenleaders capturepromotions", "k7/8/8/8/8/3a4/4S3/7K w 0 1"},
    {"magician", "nobondsmenleaders", "k7/1A6/8/3K4/8/8/8/8 b 0 1"},
    {"magician", "nobondsmenleaders", "k7/8/2A5/3K4/8/8/8/8 w 0 1"},
};

TEST(MovegenCrossCheck, LegalListEqualsBruteForceTwoPliesDeep) {
  for (const Case& c : CrossCheckCases) {
    // The rule switches, such as do_siege1, live outside Position, so the guard is made before
    // setup_game applies the rules of this case. Each case has a guard of its own.
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen)) << c.fen;
    // The label grows by one move for each level, so a failure names the case and the path to the
    // node.
    cross_check(pos, 2, std::string(c.game) + " [" + c.rules + "] " + c.fen + ":");
    if (HasFatalFailure())
      return;
  }
}

// The hard cases of the rules: the move, whether it is in the legal list.
struct MoveCase {
  // The move type is part of the question, as the same two squares can be legal with one type and
  // illegal with another. The reason is printed when the answer differs.
  const char* game;
  const char* rules;
  const char* fen;
  Square from, to;
  MoveType mt;
  bool legal;
  const char* why;
};

// Several entries differ in one thing only, and so pin one rule. In 7k/1a6/J1S5 White is in check
// from b7: the sword's capture there is legal as NORMAL and not as PROMOTION, but with
// capturepromotions the PROMOTION is legal. In k7/3f4/8/3W4/3K4 the pinned warrior may go to d6 or
// d7, which stay on the file of the bondsman, but not to c6.
const MoveCase RuleCases[] = {
    {"magician", "", "k7/8/8/8/8/2s5/3JF3/8 w 0 1", SQ_D2, SQ_E2, EXCHANGE, true,
     "a vorn archer exchanging with the only bondsman becomes a vorn, a mount, which the sword cannot take"},
    {"rescuegeneral", "", "k7/8/8/8/8/1a3F2/F7/8 w 0 1", SQ_F3, SQ_E4, NORMAL, false,
     "the bondsman vanishes into the tower and leaves the other bondsman attacked"},
    {"rescuegeneral", "nobondsmenleaders", "7k/8/8/8/8/f1MK4/8/8 w 0 1", SQ_C3, SQ_E5, DEMOTION, true,
     "the shielding magician breaches the tower without moving"},
    {"magician", "nobondsmenleaders", "k7/3f4/8/3W4/3K4/2AAA3/3w4/8 w 0 1", SQ_D5, SQ_D6, NORMAL, true,
     "the d2 warrior is shut in by c3 d3 e3"},
    {"magician", "nobondsmenleaders", "k7/3f4/8/3W4/3K4/2AAA3/3w4/8 w 0 1", SQ_D5, SQ_D7, NORMAL, true,
     "the pinned warrior takes the pinner"},
    {"magician", "nobondsmenleaders", "k7/3f4/8/3W4/3K4/2AAA3/3w4/8 w 0 1", SQ_D5, SQ_C6, NORMAL, false,
     "the pinned warrior leaves the line of the bondsman"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/4f3/3w4/2AA4/4KAm1 w 0 1", SQ_F1, SQ_E2, NORMAL, true,
     "one block answers both checkers; the magician never captures"},
    {"magician", "nobondsmenleaders", "s6k/8/2J5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, PROMOTION, true,
     "promoted to a vorn, a mount, next to the sword"},
    {"magician", "nobondsmenleaders capturepromotions", "s6k/8/2J5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, NORMAL, false,
     "a declined promotion keeps the vorn archer next to the sword"},
    {"magician", "nobondsmenleaders", "s6k/8/2I5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, PROMOTION, true,
     "the vorn sword becomes a vorn"},
    {"magician", "nobondsmenleaders", "k7/8/8/5a2/3JW3/8/8/8 w 0 1", SQ_D4, SQ_E4, EXCHANGE, true,
     "the leader stays on d4, which the archer does not attack"},
    {"magician", "nobondsmenleaders", "k7/8/8/8/4w3/3AK3/8/8 w 0 1", SQ_E3, SQ_C2, NORMAL, true,
     "the warrior's only route to c2 runs through our archer on d3"},
    {"rescuegeneral", "nobondsmenleaders",
     "7k/8/8/8/f7/8/8/K7 w 0 1 - Tower { c4 } WinSquaresWhite { h1 } WinSquaresBlack { h2 }", SQ_A1, SQ_D4, NORMAL,
     true, "the tower square c4 blocks the bondsman's line to d4"},
    {"magician", "nobondsmenleaders", "7k/1a6/J1S5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, NORMAL, true,
     "in check the sword takes the checker in the base as a plain move"},
    {"magician", "nobondsmenleaders", "7k/1a6/J1S5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, PROMOTION, false,
     "in check the sword gets no base promotion"},
    {"magician", "nobondsmenleaders capturepromotions", "7k/1a6/J1S5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, PROMOTION,
     true, "a capture promotion stays one in check"},
    {"magician", "nobondsmenleaders", "7k/8/1Ja5/8/8/8/8/8 w 0 1", SQ_B6, SQ_B7, NORMAL, false,
     "in check the leader does not decline a base promotion"},
    {"magician", "nobondsmenleaders", "7k/8/1Ja5/8/8/8/8/8 w 0 1", SQ_B6, SQ_A7, PROMOTION, true,
     "the leader promotes out of check"},
    {"magician", "nobondsmenleaders", "k7/8/8/2s5/3JW3/8/8/8 w 0 1", SQ_D4, SQ_E4, EXCHANGE, false,
     "no exchange in check"},
    {"rescuegeneral", "", "k7/8/8/8/2K5/8/8/7F w 0 1", SQ_C4, SQ_D4, NORMAL, false,
     "in siege mode 1 a vorn never enters the tower"},
    {"rescuevorn", "", "4f3/8/8/8/6K1/8/8/7F w 0 1 - 1 - 1", SQ_G4, SQ_H5, NORMAL, true,
     "in siege mode 2 a vorn that is not the single leader may enter a tower"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2H5/8/8/7K w 0 1", SQ_C4, SQ_D4, NORMAL, false,
     "the magician2 breaches d4, it does not walk in"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2H5/8/8/7K w 0 1", SQ_C4, SQ_D4, DEMOTION, true, "the breach"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2H5/8/8/7K w 0 1", SQ_C4, SQ_D5, NORMAL, true,
     "d5 is outside the magician2's demotion pattern: it walks in"},
    {"rescuegeneral", "nobondsmenleaders", "k7/8/8/8/2M5/8/8/7K w 0 1", SQ_C4, SQ_D4, NORMAL, false,
     "a magician never walks into the tower"},
    {"magician", "nobondsmenleaders", "8/8/8/8/3A4/2k5/1s6/J7 w 0 1", SQ_D4, SQ_C3, NORMAL, false,
     "taking their leader leaves ours attacked"},
};

TEST(LegalityRules, HardCasesHaveTheirAnswers) {
  for (const MoveCase& c : RuleCases) {
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen)) << c.fen;
    const std::set<int> legal = legal_set(pos);
    // The siege kind is part of the encoded move. In a siege game the position has to supply it,
    // or the move built here would not equal the listed one and would seem illegal.
    const Move m = make_move(c.from, c.to, c.mt,
                             (do_siege1 || do_siege2) ? pos.siegeTypeOf(c.from, c.to, c.mt) : SIEGE_NORMAL);
    // The exact encoded move is looked up, so the right squares with the wrong type count as not
    // listed.
    EXPECT_EQ(legal.count(m) == 1, c.legal) << c.fen << " " << move_to_uci(m, false) << ": " << c.why;
    // A listed move must also pass the two separate tests, pseudo-legality and the leader rule
    // with pinned pieces. They are asked only about listed moves.
    if (legal.count(m)) {
      EXPECT_TRUE(pos._is_tt_move_legal(m) && pos.pl_move_is_legal(m, pos.pinned_pieces())) << c.why;
    }
  }
}

// Check and an empty list are both required, which tells a mate from a side that merely cannot
// move. The last position is the one where taking their leader on c3 is no way out, because ours
// would stay attacked.
TEST(LegalityRules, PositionsWithoutLegalMoves) {
  const Case mates[] = {
      {"magician", "nobondsmenleaders", "k7/8/8/8/f7/8/Wsa5/J7 w 0 1"},  // the only way out is an exchange
      {"magician", "", "8/8/8/8/8/1f6/2a5/I7 w 0 1"},                    // the vorn sword in the corner
      {"magician", "nobondsmenleaders", "8/8/8/8/3A4/2k5/1s6/J7 w 0 1"},
  };
  for (const Case& c : mates) {
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen));
    EXPECT_TRUE(pos.checkers()) << c.fen;
    EXPECT_EQ(MoveList<LEGAL>(pos).size(), 0u) << c.fen;
  }
}

// In check the evasions keep the leader off the squares a checking warrior,
// bondsman or leader attacks, and only off those: a piece of ours or a tower
// square in the way leaves a square free.
TEST(MovegenCategories, EvasionsKeepTheLeaderOffTheCheckersSquaresOnly) {
  // The two lists need not cover the whole board: a square named in neither is not tested.
  struct LeaderCase {
    const char* game;
    const char* rules;
    const char* fen;
    // Only evasions starting here are looked at; moves of other pieces that answer the check are
    // ignored.
    Square leader;
    const char* listed;   // destinations the leader's evasions must include
    const char* avoided;  // destinations the checkers attack
  };
  // In the second case our archer on d3 stands between the warrior on e4 and c2, so c2 is free
  // while d4 is not. The third and fourth cases both have a bondsman on a4: on an open rank it
  // attacks d4, but a tower square on c4 blocks it, and d4 moves from the avoided to the listed
  // squares.
  const LeaderCase cases[] = {
      {"magician", "nobondsmenleaders", "k7/8/8/8/8/8/1w6/K7 w 0 1", SQ_A1, "b2", "a2 b1 a3 b3 c3 c2 c1 a4 d1"},
      {"magician", "nobondsmenleaders", "k7/8/8/8/4w3/3AK3/8/8 w 0 1", SQ_E3, "c2 e4", "d4 f4 f3 e2 f2"},
      {"magician", "nobondsmenleaders", "k7/8/8/8/f7/8/8/K7 w 0 1", SQ_A1, "b1 c1 d1 a4", "a2 a3 b2 b3 c2 c3 d4"},
      {"rescuegeneral", "nobondsmenleaders",
       "7k/8/8/8/f7/8/8/K7 w 0 1 - Tower { c4 } WinSquaresWhite { h1 } WinSquaresBlack { h2 }", SQ_A1, "d4",
       "b3 c2"},
      {"magician", "nobondsmenleaders", "8/8/8/8/3k4/8/8/K7 w 0 1", SQ_A1, "a2 b1 a3 c1 d4", "b2 b3 c2 c3 a4 d1"},
  };
  auto words = [](const char* text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string w; in >> w;)
      result.push_back(w);
    return result;
  };
  for (const LeaderCase& c : cases) {
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen)) << c.fen;
    // The evasion generator is meant for positions in check, so a position without a checker would
    // test nothing here.
    ASSERT_TRUE(pos.checkers()) << c.fen;
    // The raw evasions are used, not the legal list: the legality filter would remove attacked
    // squares anyway and hide whether the generator had left them out itself.
    MoveStack moves[MAX_MOVES];
    std::set<Square> reached;
    for (MoveStack *it = moves, *last = generate<EVASIONS>(pos, moves); it != last; ++it)
      if (from_square(it->move) == c.leader)
        reached.insert(to_square(it->move));
    // Being generated is not enough, so each of these squares must also lead to a legal move, with
    // the type that classify_move gives it.
    for (const std::string& w : words(c.listed)) {
      const Square s = square_from_string(w);
      EXPECT_TRUE(reached.count(s)) << c.fen << ": the leader may flee to " << w;
      EXPECT_TRUE(MoveList<LEGAL>(pos).contains(pos.classify_move(c.leader, s))) << c.fen << " " << w;
    }
    for (const std::string& w : words(c.avoided))
      EXPECT_FALSE(reached.count(square_from_string(w))) << c.fen << ": a checker attacks " << w;
  }
}

TEST(MovegenCategories, SwordTakesArcherOnlyAsPromotionAndBaseMoveTwice) {
  RuleGuard guard;
  Position pos;
  // With capturepromotions the sword on c3 can take the archer on d4 only by promoting, so the
  // plain capture must be missing from the list.
  ASSERT_TRUE(setup_game(pos, "magician", "nobondsmenleaders capturepromotions", "k7/8/8/8/3a4/2S5/8/7K w 0 1"));
  const std::set<int> legal = legal_set(pos);
  EXPECT_TRUE(legal.count(make_move(SQ_C3, SQ_D4, PROMOTION)));
  EXPECT_FALSE(legal.count(make_move(SQ_C3, SQ_D4, NORMAL)));

  // Sets up the same Position again, now without capturepromotions. The sword's step into the base
  // on b7 is then two moves: the promotion belongs to the tactical moves and the plain step to the
  // quiet ones.
  ASSERT_TRUE(setup_game(pos, "magician", "nobondsmenleaders", "7k/8/2S5/8/8/8/8/7K w 0 1"));
  MoveStack caps[MAX_MOVES], quiets[MAX_MOVES];
  // generate returns the end of what it wrote, which completes the range. The order in which the
  // two arguments are evaluated does not matter, since the array's address is fixed.
  const std::vector<MoveStack> c(caps, generate<CAPTURES>(pos, caps)), q(quiets, generate<QUIETS>(pos, quiets));
  auto has = [](const std::vector<MoveStack>& v, Move m) {
    return std::any_of(v.begin(), v.end(), [m](const MoveStack& ms) { return ms.move == m; });
  };
  EXPECT_TRUE(has(c, make_move(SQ_C6, SQ_B7, PROMOTION)));
  EXPECT_TRUE(has(q, make_move(SQ_C6, SQ_B7, NORMAL)));
}

// Taking the enemy's only leader (possible only from a set-up position in
// which it stands attacked) ends the game: the other side has no moves.
TEST(MovegenCategories, LegalListEmptyAfterTheLastLeaderIsTaken) {
  RuleGuard guard;
  Position pos;
  // White is to move while its archer on d2 already attacks the black vorn on c3, which play by
  // the rules could not leave standing there.
  ASSERT_TRUE(setup_game(pos, "magician", "nobondsmenleaders", "8/8/8/8/8/2k5/3A4/7J w 0 1"));
  const Move take = make_move(SQ_D2, SQ_C3);
  ASSERT_TRUE(MoveList<LEGAL>(pos).contains(take));
  StateInfo st;
  pos.do_move(take, st);
  // A missing leader is reported as NO_SQUARE, the value that the brute force above also takes for
  // a finished game.
  EXPECT_EQ(pos.vorn_square(BLACK), NO_SQUARE);
  EXPECT_EQ(MoveList<LEGAL>(pos).size(), 0u);
  pos.undo_move(take);
}

TEST(MovegenDisplay, ListsMovesWithTheirSiegeKinds) {
  RuleGuard guard;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "rescuegeneral", "nobondsmenleaders", "k7/8/8/8/1WA5/8/8/7K w 0 1 b4"));
  const std::string text = generated_moves_text<QUIETS>("Quiet", pos);
  EXPECT_EQ(text.rfind("\nQuiet moves: ", 0), 0u);
  // White's own archer stands on c4, so this move shows that a transfer goes onto a piece of the
  // same side and is listed among the quiet moves.
  EXPECT_NE(text.find("b4c4 Transfer "), std::string::npos) << text;
}

// Random games of every type: after each move and each take-back the keys,
// scores and material equal their values computed from scratch, and taking
// every move back restores the start position and its key.
TEST(MovegenMakeUnmake, RandomGamesKeepIncrementalValuesExact) {
  // Five games with two sets of rules each give ten runs of at most 120 plies.
  for (const char* game : {"basic", "magician", "powermagician", "rescuegeneral", "rescuevorn"})
    // In rescuevorn the bondsmen are the only leaders until a vorn is freed.
    for (const char* rules :
         {"", std::string(game) == "rescuevorn" ? "capturepromotions swordscapturemounts"
                                                : "nobondsmenleaders capturepromotions swordscapturemounts"}) {
      RuleGuard guard;
      Position pos;
      ASSERT_TRUE(setup_game(pos, game, rules, ""));
      // Default construction has a fixed start state, so every run plays the same games and a
      // failure can be repeated.
      RKISS rng;
      // One record for each ply, all allocated before play. The vector must not grow during the
      // game, since moving the records would invalidate those the position still needs for taking
      // moves back.
      std::vector<StateInfo> states(120);
      std::vector<Move> played;
      // A fatal assertion ends only this lambda, so the game goes on after a mismatch and may
      // report later ones too.
      auto expect_exact = [&](const char* when) {
        // The siege state adds its own components to the key (and a breach
        // its bonus to the score) as it changes.
        if (!do_siege1 && !do_siege2) {
          ASSERT_EQ(pos.key(), pos.compute_key()) << game << " " << when << " " << pos.fen();
          ASSERT_EQ(pos.psq_score(), pos.compute_psq_score()) << game << " " << when;
        }
        ASSERT_EQ(pos.material_key(), pos.compute_material_key()) << game << " " << when;
        ASSERT_EQ(pos.non_pawn_material(WHITE), pos.compute_non_pawn_material(WHITE)) << game << " " << when;
        ASSERT_EQ(pos.non_pawn_material(BLACK), pos.compute_non_pawn_material(BLACK)) << game << " " << when;
        // Checkers are compared in siege games as well, unlike the key and the score.
        ASSERT_EQ(pos.checkers(), pos.compute_checkers()) << game << " " << when;
      };
      for (int ply = 0; ply < 120; ++ply) {
        const MoveList<LEGAL> moves(pos);
        // A game may end early. Leaving here also keeps the remainder below from dividing by zero.
        if (!moves.size())
          break;
        const Move m = moves.begin()[rng.rand<unsigned>() % moves.size()].move;
        pos.do_move(m, states[ply]);
        played.push_back(m);
        expect_exact(move_to_uci(m, false).c_str());
      }
      const std::string atEnd = pos.fen();
      // Moves are taken back in reverse order, last played first, and the values are checked after
      // each step, so an error made by undo_move alone is caught where it happens.
      while (!played.empty()) {
        pos.undo_move(played.back());
        played.pop_back();
        expect_exact("after a take-back");
      }
      // A second position, set up under the same rules, stands for the untouched start. In siege
      // games this is the one place where the key is compared, since expect_exact leaves it out
      // there.
      Position fresh;
      ASSERT_TRUE(setup_game(fresh, game, rules, ""));
      EXPECT_EQ(pos.fen(), fresh.fen()) << game;
      EXPECT_EQ(pos.key(), fresh.key()) << game;
    }
}

}  // namespace
