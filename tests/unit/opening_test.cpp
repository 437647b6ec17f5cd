// Opening moves: which moves count as safe openings in each game type, when
// a position counts as an opening position (a start board, or one white
// move from it), how the random pair of moves is drawn, and that asking
// leaves the position as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game_setup.h"
#include "movegen.h"
#include "notation.h"

namespace {

// A value no opening routine writes, to see that a reply was left alone.
constexpr Move UNTOUCHED = make_move(SQ_H8, SQ_A1);
constexpr int Seeds = 40;

// What a caller sees of a position: its key, its text and its piece lists.
struct Snapshot {
  explicit Snapshot(const Position& pos) : key(pos.key()), fen(pos.fen()) {
    for (Color c = WHITE; c <= BLACK; ++c)
      for (int pt = SWORD; pt <= VORN_SWORD; ++pt)
        for (int i = 0; i < pos.piece_count(c, PieceType(pt)); ++i)
          lists.push_back(pos.piece_list(c, PieceType(pt))[i]);
  }
  bool operator==(const Snapshot&) const = default;

  Key key;
  std::string fen;
  std::vector<Square> lists;
};

std::vector<Move> safe_moves(const Position& pos, const StartBoard& board, const OpeningRec& rec) {
  Move moves[Position::MAX_OPENING_MOVES];
  const int n = pos.findSafeOpeningMoves(moves, board.openingPieceType, board.type, rec.fen);
  return std::vector<Move>(moves, moves + n);
}

bool contains(const std::vector<Move>& moves, Move m) {
  for (Move x : moves)
    if (x == m)
      return true;
  return false;
}

std::set<Square> origins(const std::vector<Move>& moves) {
  std::set<Square> s;
  for (Move m : moves)
    s.insert(from_square(m));
  return s;
}

std::string text(const std::vector<Move>& moves) {
  std::string t;
  for (Move m : moves)
    t += move_to_uci(m, false) + " ";
  return t;
}

class Opening : public ::testing::Test {
 protected:
  RuleGuard rules;

  // The first opening record's board of the game, or the given text.
  Position setup(const StartBoard& board, const std::string& fen = "") {
    Position pos;
    EXPECT_TRUE(setup_game(pos, board.name, "", fen.empty() ? board.openings[0].fen : fen)) << fen;
    return pos;
  }

  // Asks for the opening pair with the given seed; the position must come
  // back unchanged.
  Move ask(Position& pos, const StartBoard& board, unsigned seed, Move& reply) {
    const Snapshot before(pos);
    reply = UNTOUCHED;
    std::srand(seed);
    const Move m = pos.openingMoveWithinFirst2Moves(reply, board, true);
    EXPECT_TRUE(Snapshot(pos) == before) << pos.fen();
    return m;
  }
};

const StartBoard& BASIC = startBoards[0];
const StartBoard& RESCUE_GENERAL = startBoards[3];
const StartBoard& RESCUE_VORN = startBoards[4];

TEST_F(Opening, BasicNeverOpensWithABondsmanOrTheLeaderNorOntoAnAttackedSquare) {
  Position pos = setup(BASIC);
  const std::vector<Move> safe = safe_moves(pos, BASIC, BASIC.openings[0]);
  ASSERT_FALSE(safe.empty());
  const MoveList<LEGAL> legal(pos);
  for (Move m : safe) {
    SCOPED_TRACE(move_to_uci(m, false));
    EXPECT_TRUE(legal.contains(m));
    EXPECT_NE(type_of(pos.piece_moved(m)), BONDSMAN);
    EXPECT_NE(from_square(m), pos.vorn_square(WHITE));
    EXPECT_EQ(pos.attackers_to(to_square(m), pos.pieces()) & pos.pieces(BLACK), Bitboard(0));
  }

  // Without the exclusion the bondsman's moves come in, and nothing else.
  Move all[Position::MAX_OPENING_MOVES];
  const int n = pos.findSafeOpeningMoves(all, NO_TYPE, BASIC.type, BASIC.openings[0].fen);
  std::vector<Move> others;
  int bondsmanMoves = 0;
  for (int i = 0; i < n; ++i) {
    if (type_of(pos.piece_moved(all[i])) == BONDSMAN)
      ++bondsmanMoves;
    else
      others.push_back(all[i]);
  }
  EXPECT_GT(bondsmanMoves, 0);
  EXPECT_EQ(others, safe);
}

TEST_F(Opening, PairIsDrawnWithTheCRandomGenerator) {
  Position pos = setup(BASIC);
  const std::vector<Move> safe = safe_moves(pos, BASIC, BASIC.openings[0]);
  for (unsigned seed = 1; seed <= Seeds; ++seed) {
    Move reply;
    const Move m = ask(pos, BASIC, seed, reply);
    std::srand(seed);
    const int r1 = std::rand(), r2 = std::rand();
    ASSERT_EQ(m, safe[r1 % safe.size()]);

    StateInfo st;
    pos.do_move(m, st);
    const std::vector<Move> replies = safe_moves(pos, BASIC, BASIC.openings[0]);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(reply, replies[r2 % replies.size()]);
    EXPECT_NE(type_of(pos.piece_moved(reply)), BONDSMAN);
    pos.undo_move(m);
  }
}

TEST_F(Opening, SafetyRules) {
  struct Case {
    const char* game;
    const char* fen;
    Square from, to;
    bool safe;
  };
  const Case cases[] = {
      {"magician", "k7/8/8/8/8/8/6W1/7K w 0 1", SQ_G2, SQ_F3, true},
      // The leader stays at home.
      {"magician", "k7/8/8/8/8/8/6W1/7K w 0 1", SQ_H1, SQ_G1, false},
      // The black warrior on e5 reaches f3 in two steps.
      {"magician", "k7/8/8/4w3/8/8/6W1/7K w 0 1", SQ_G2, SQ_F3, false},
      // A warrior would vanish into the tower; a magician2 breaches it.
      {"rescuegeneral", "k7/8/8/8/8/3W4/8/7K w 0 1 -", SQ_D3, SQ_D4, false},
      {"rescuegeneral", "k7/8/8/8/2H5/8/8/7K w 0 1 -", SQ_C4, SQ_D4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.fen);
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, "", c.fen));
    const Move m = pos.classify_move(c.from, c.to);
    ASSERT_TRUE(MoveList<LEGAL>(pos).contains(m));
    EXPECT_EQ(pos.isSafeOpeningMove(m), c.safe);
  }
}

TEST_F(Opening, RescueVornWhiteHasItsFiveMovesAndBlackNone) {
  Position pos = setup(RESCUE_VORN);
  const OpeningRec& rec = RESCUE_VORN.openings[0];
  std::set<std::pair<Square, Square>> pairs;
  for (Move m : safe_moves(pos, RESCUE_VORN, rec))
    pairs.insert({from_square(m), to_square(m)});
  const std::set<std::pair<Square, Square>> expected = {
      {SQ_D2, SQ_D4}, {SQ_D2, SQ_E4}, {SQ_D2, SQ_F4}, {SQ_D2, SQ_F3}, {SQ_H1, SQ_F3}};
  EXPECT_EQ(pairs, expected);

  // The origin and destination decide, not the move type or siege kind.
  EXPECT_TRUE(pos.isSiege2OpeningMove(make_move(SQ_D2, SQ_D4, DEMOTION, CAPTIVE_PICKUP)));
  EXPECT_FALSE(pos.isSiege2OpeningMove(make_move(SQ_D2, SQ_D3)));
  EXPECT_FALSE(pos.isSiege2OpeningMove(make_move(SQ_F3, SQ_H1)));

  // Black has no opening moves, so White's first move comes without one.
  for (unsigned seed = 1; seed <= Seeds; ++seed) {
    Move reply;
    const Move m = ask(pos, RESCUE_VORN, seed, reply);
    EXPECT_TRUE(expected.count({from_square(m), to_square(m)})) << move_to_uci(m, false);
    EXPECT_EQ(reply, UNTOUCHED);
  }
  std::string blackToMove = rec.fen;
  blackToMove.replace(blackToMove.find(" w "), 3, " b ");
  Position black = setup(RESCUE_VORN, blackToMove);
  EXPECT_TRUE(safe_moves(black, RESCUE_VORN, rec).empty());
  Move reply;
  EXPECT_EQ(ask(black, RESCUE_VORN, 1, reply), MOVE_NONE);
  EXPECT_EQ(reply, UNTOUCHED);
}

TEST_F(Opening, RescueGeneralOriginsFollowTheRecord) {
  struct Case {
    int record;
    std::set<Square> white, black;
  };
  const Case cases[] = {{0, {SQ_D2, SQ_E2}, {SQ_D7, SQ_E7}}, {1, {SQ_E2}, {SQ_D7}}};
  for (const Case& c : cases) {
    const OpeningRec& rec = RESCUE_GENERAL.openings[c.record];
    SCOPED_TRACE(rec.fen);
    Position pos = setup(RESCUE_GENERAL, rec.fen);
    const std::vector<Move> safe = safe_moves(pos, RESCUE_GENERAL, rec);
    EXPECT_EQ(origins(safe), c.white) << text(safe);

    std::set<Square> answered;
    for (Move m : safe) {
      StateInfo st;
      pos.do_move(m, st);
      const std::set<Square> o = origins(safe_moves(pos, RESCUE_GENERAL, rec));
      answered.insert(o.begin(), o.end());
      pos.undo_move(m);
    }
    EXPECT_EQ(answered, c.black);

    // The second board is found after the first one is tried and refused.
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
      Move reply;
      const Move m = ask(pos, RESCUE_GENERAL, seed, reply);
      EXPECT_TRUE(c.white.count(from_square(m))) << move_to_uci(m, false);
      EXPECT_TRUE(c.black.count(from_square(reply))) << move_to_uci(reply, false);
    }
  }
}

// After each safe white first move, Black is answered from the same lists
// as if the pair had been drawn at the start. In the rescue of the general
// White's second move would start on the square its first move left empty,
// so it has none.
TEST_F(Opening, BlackIsAnsweredOneWhiteMoveFromAStartBoard) {
  for (const StartBoard* board : {&BASIC, &RESCUE_GENERAL}) {
    const OpeningRec& rec = board->openings[board == &BASIC ? 0 : 1];
    SCOPED_TRACE(rec.fen);
    Position pos = setup(*board, rec.fen);
    for (Move first : safe_moves(pos, *board, rec)) {
      SCOPED_TRACE(move_to_uci(first, false));
      StateInfo st;
      pos.do_move(first, st);
      Move reply;
      const Move m = ask(pos, *board, 3, reply);
      EXPECT_TRUE(contains(safe_moves(pos, *board, rec), m)) << move_to_uci(m, false);
      if (m != MOVE_NONE) {
        StateInfo st2;
        pos.do_move(m, st2);
        const std::vector<Move> replies = safe_moves(pos, *board, rec);
        EXPECT_TRUE(replies.empty() ? reply == UNTOUCHED : contains(replies, reply)) << move_to_uci(reply, false);
        pos.undo_move(m);
      }
      pos.undo_move(first);
    }
  }
}

TEST_F(Opening, NoMoveOutsideTheOpening) {
  struct Case {
    const char* name;
    const char* game;
    const char* rules;
    const char* fen;
  };
  const Case cases[] = {
      {"one move each", "basic", "", "wwwwa3/wksfa3/wn6/1a5A/a5A1/6NW/3AFSKW/3AWWWW w 0 2"},
      {"the board of another game type", "basic", "", "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1"},
      {"a piece changed type, none moved", "basic", "", "wwwwa3/wksfa3/wn6/na6/6AA/6NW/3AFSKW/3AWWWW b 0 1"},
      {"two white pieces moved", "basic", "", "wwwwa3/wksfa3/wn6/aa4AA/8/6NW/3AFSKW/3AWWWW b 0 1"},
      {"taking the move back gives another board", "basic", "",
       "wwwwa3/wksfa3/wn6/aa6/6A1/5WNW/3AFSKW/3AWWWW b 0 1"},
      {"a black piece left the start squares", "basic", "", "wwwwa3/wksfa3/wn6/1a6/a5AA/6NW/3AFSKW/3AWWWW b 0 1"},
      {"black in check", "basic", "nobondsmenleaders", "wwwwa3/wksfa3/wnW5/aa6/6AA/6NW/3AFSKW/3AWWW1 b 0 1"},
      {"a breached tower", "rescuegeneral", "",
       "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 - Tower { d4 e4 d5 e5 } Breached { e4 } "
       "WinSquaresWhite { a4 } WinSquaresBlack { h5 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen));
    EXPECT_EQ(pos.checkers() != 0, std::string(c.name) == "black in check");
    const StartBoard& board = std::string(c.game) == "basic" ? BASIC : RESCUE_GENERAL;
    Move reply;
    EXPECT_EQ(ask(pos, board, 1, reply), MOVE_NONE);
    EXPECT_EQ(reply, UNTOUCHED);
  }
}

TEST_F(Opening, UncheckedPositionDrawsFromItsOwnSafeMoves) {
  Position pos = setup(BASIC, "wwwwa3/wksfa3/wn6/1a5A/a5A1/6NW/3AFSKW/3AWWWW w 0 2");
  const std::vector<Move> safe = safe_moves(pos, BASIC, BASIC.openings[0]);
  const Snapshot before(pos);
  Move reply = UNTOUCHED;
  std::srand(5);
  const Move m = pos.openingMoveWithinFirst2Moves(reply, BASIC, false);
  EXPECT_TRUE(contains(safe, m));
  EXPECT_NE(reply, UNTOUCHED);
  EXPECT_TRUE(Snapshot(pos) == before);
}

}  // namespace
