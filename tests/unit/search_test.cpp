// The search against the rules of the game: positions with a forced win
// (mates, a captive carried home, a magician's demotion) found with the
// exact distance, positions lost whatever is played, the draw rules seen
// inside the tree, finished games at the root, and legal answers over
// random games of every game type.
//
// Each search runs as a client's "go depth N" does, and its "info" and
// "bestmove" lines are read back. Where a position claims a forced result,
// the claim is first proved by walking the whole tree of legal moves, so a
// failure tells whether the search or the fixture is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_setup.h"
#include "history.h"
#include "movegen.h"
#include "movepick.h"
#include "notation.h"
#include "search.h"
#include "test_setup.h"
#include "thread.h"
#include "tt.h"
#include "uci.h"

namespace {

// ---------------------------------------------------------------------------
// Running the search

void init_search() {
  static std::once_flag once;
  std::call_once(once, [] {
    init_engine_tables();
    TT->set_size(1);  // cleared before every search: a small table keeps that cheap
  });
}

// What a client reads of a search: the score of the last "info depth" line
// ("mate 2", "cs -100", ...) and the two moves of the "bestmove" line.
struct Answer {
  std::string score, best, ponder, text;
  std::vector<std::string> pv;     // of the last "info depth" line
  std::vector<std::string> other;  // lines that are neither "info" nor "bestmove"
};

// Searches pos under the limits, as "go" after "position" does: the piece
// values follow the position, the table starts empty, and the states
// behind pos (its history, for the repetition test) go with it. search()
// is "go depth N".
Answer search_with(Position& pos, const Search::LimitsType& limits, Search::StateStackPtr states = nullptr,
                   const std::vector<Move>& searchMoves = {}) {
  init_search();
  if (!states)
    states = std::make_shared<Search::StateStack>();
  pos.updateVariablePieceValues();
  pos.recompute_scores();
  TT->clear();
  Answer a;
  {
    CoutCapture capture;
    Threads.start_to_get_best_move(pos, limits, searchMoves, states, client_search_hooks());
    Threads.wait_for_think_finished();
    a.text = capture.str();
  }
  std::istringstream lines(a.text);
  for (std::string line; std::getline(lines, line);) {
    const size_t from = line.find(" score ");
    if (line.rfind("info depth ", 0) == 0 && from != std::string::npos) {
      const size_t to = line.find(" nodes ");
      a.score = line.substr(from + 7, to == std::string::npos ? to : to - from - 7);
      a.pv.clear();
      const size_t pv = line.find(" pv ");
      std::istringstream words(pv == std::string::npos ? "" : line.substr(pv + 4));
      for (std::string w; words >> w;)
        a.pv.push_back(w);
    } else if (line.rfind("bestmove ", 0) == 0) {
      std::istringstream words(line);
      std::string word;
      words >> word >> a.best >> word >> a.ponder;
    } else if (line.rfind("info ", 0) != 0)
      a.other.push_back(line);
  }
  return a;
}

Answer search(Position& pos, int depth, Search::StateStackPtr states = nullptr,
              const std::vector<Move>& searchMoves = {}) {
  Search::LimitsType limits;
  limits.depth = depth;
  return search_with(pos, limits, std::move(states), searchMoves);
}

// The centi-sword number of a "cs N" score.
int centi_swords(const std::string& score) {
  return score.rfind("cs ", 0) == 0 ? std::stoi(score.substr(3)) : score.rfind("mate -", 0) == 0 ? -99999 : 99999;
}

std::string text_of(Move m) { return move_to_uci(m, false); }

// The legal move written as text, or MOVE_NONE.
Move legal_move(const Position& pos, const std::string& text) {
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    if (text_of(ms.move) == text)
      return ms.move;
  return MOVE_NONE;
}

// Sets up the game type and FEN, then plays the moves, keeping their states
// in a stack that a search can share.
bool setup_with_moves(Position& pos, const std::string& game, const std::string& fen, const std::string& moves,
                      Search::StateStackPtr& states) {
  if (!setup_game(pos, game, "", fen))
    return false;
  states = std::make_shared<Search::StateStack>();
  std::istringstream words(moves);
  for (std::string w; words >> w;) {
    const Move m = legal_move(pos, w);
    if (m == MOVE_NONE)
      return false;
    states->emplace_back();
    pos.do_move(m, states->back());
  }
  return true;
}

// ---------------------------------------------------------------------------
// The whole tree of legal moves, as the rules decide it

enum class Status { Open, Lost, Won, Drawn };

// How the game stands for the side to move before it moves, in the order
// the search asks: its leader gone, a captive carried home (the square
// names the winner), a draw by material, the fifty-move count or an earlier
// occurrence of the position. Mate and stalemate need the move list.
Status status(const Position& pos) {
  const Color us = pos.side_to_move();
  if (pos.vorn_square(us) == NO_SQUARE)
    return Status::Lost;
  Color winner;
  if (do_siege1 && pos.isSiege1Win(winner))
    return winner == us ? Status::Won : Status::Lost;
  if (pos.is_draw<true, false>())
    return Status::Drawn;
  return Status::Open;
}

// The repetition test of principal variations: the third occurrence.
bool three_fold(const Position& pos) { return pos.is_draw<true, true>(); }

bool wins_within(Position& pos, int n);

// The side to move loses within n moves of the other side, whatever it
// plays: mated (no move while attacked), or every move lets the other side
// win within n more. With n = 0 that is a side whose every move ends the
// game against it, as a holder forced onto the other side's win square. A
// stalemate is a draw.
bool loses_within(Position& pos, int n) {
  const Status s = status(pos);
  if (s != Status::Open)
    return s == Status::Lost;
  MoveList<LEGAL> moves(pos);
  if (moves.size() == 0)
    return pos.checkers() != 0;
  for (const MoveStack& ms : moves) {
    StateInfo st;
    pos.do_move(ms.move, st);
    const bool won = wins_within(pos, n);
    pos.undo_move(ms.move);
    if (!won)
      return false;
  }
  return true;
}

// The side to move wins within n of its own moves, whatever the other side
// plays.
bool wins_within(Position& pos, int n) {
  const Status s = status(pos);
  if (s != Status::Open || n == 0)
    return s == Status::Won;
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    StateInfo st;
    pos.do_move(ms.move, st);
    const bool lost = loses_within(pos, n - 1);
    pos.undo_move(ms.move);
    if (lost)
      return true;
  }
  return false;
}

// The moves of the side to move that win within n moves.
std::vector<std::string> winning_moves(Position& pos, int n) {
  std::vector<std::string> found;
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    StateInfo st;
    pos.do_move(ms.move, st);
    if (loses_within(pos, n - 1))
      found.push_back(text_of(ms.move));
    pos.undo_move(ms.move);
  }
  return found;
}

bool secures_draw(Position& pos, int n);

// After m the side that made it has at least a draw within n - 1 more of
// its moves: every reply ends the game drawn or lost for the replier, or
// leaves a position from which the draw is still secured.
bool move_secures_draw(Position& pos, Move m, int n) {
  StateInfo st;
  pos.do_move(m, st);
  bool held;
  const Status s = status(pos);
  MoveList<LEGAL> replies(pos);
  if (s != Status::Open)
    held = s != Status::Won;
  else if (replies.size() == 0)
    held = true;  // mated or stalemated
  else {
    held = n > 1;
    for (const MoveStack* r = replies.begin(); held && r != replies.end(); ++r) {
      StateInfo st2;
      pos.do_move(r->move, st2);
      const Status t = status(pos);
      if (t != Status::Open)
        held = t != Status::Lost;
      else if (MoveList<LEGAL>(pos).size() == 0)
        held = !pos.checkers();  // stalemated
      else
        held = secures_draw(pos, n - 1);
      pos.undo_move(r->move);
    }
  }
  pos.undo_move(m);
  return held;
}

// The side to move can make sure, within n of its moves, that the game ends
// no worse than drawn.
bool secures_draw(Position& pos, int n) {
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    if (move_secures_draw(pos, ms.move, n))
      return true;
  return false;
}

// The siege-1 tail of a FEN with the standard tower, d4 breached, and the
// captive held on the square named.
std::string siege1_tail(const std::string& captive) {
  return " " + captive + " Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }";
}

class SearchTest : public ::testing::Test {
 protected:
  // The options a search reads, at their start-up values whatever another
  // test of this program left (one that empties the table included).
  void SetUp() override {
    init_search();
    if (!Options.count("MultiPV"))
      UCI::init_options(Options);
    Options["MultiPV"] = std::string("1");
    Options["Skill Level"] = std::string("20");
    Options["Contempt Factor"] = std::string("0");
    Options["UCI_AnalyseMode"] = std::string("false");
    Options["OwnBook"] = std::string("false");
  }
  RuleGuard guard;
};

// What a starter learns through its hooks, in order: the move on the
// position after it, then the answer with the reply on the root; a starter
// without an "info" hook gets no line printed for it.
TEST_F(SearchTest, HooksReportTheMoveThenTheAnswer) {
  Position pos;
  ASSERT_TRUE(pos.set(startBoards[1].openings[0].fen, nullptr));
  pos.updateVariablePieceValues();
  pos.recompute_scores();
  std::vector<std::string> calls;
  Search::SearchHooks hooks;
  hooks.on_finished = [&calls](const Position& afterMove, const Search::SearchResult& result) {
    calls.push_back("finished " + move_to_uci(result.best, false) + " " + white_or_black(afterMove.side_to_move()));
  };
  hooks.on_bestmove = [&calls](const Position& root, const Search::SearchResult& result) {
    calls.push_back(std::string("bestmove ") + white_or_black(root.side_to_move()) +
                    (result.ponder ? " reply" : ""));
  };
  Search::LimitsType limits;
  limits.depth = 3;
  CoutCapture capture;
  Threads.start_to_get_best_move(pos, limits, {}, std::make_shared<Search::StateStack>(), hooks);
  Threads.wait_for_think_finished();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].substr(calls[0].size() - 5), "BLACK");
  EXPECT_EQ(calls[0].substr(0, 9), "finished ");
  EXPECT_EQ(calls[1], "bestmove WHITE reply");
  EXPECT_EQ(capture.str(), "");
}

// ---------------------------------------------------------------------------
// Forced wins and losses

struct ForcedCase {
  const char* name;
  const char* game;
  std::string fen;
  int moves;        // n > 0: the side to move wins in n; n < 0: it loses in -n whatever it plays
  const char* key;  // the only first move that wins in n (none for a loss)
  int depth;        // the depth at which the search must report it
};

// Found by walking the legal-move trees of random sparse positions, and
// chosen for a single winning first move and a small tree.
const ForcedCase ForcedCases[] = {
    // The e2 bondsman's three-square step to e5 shuts the h5 vorn into the
    // h file, where e5f6 mates it.
    {"magician_mate_in_2", "magician", "8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1", 2, "e2e5", 4},
    // The same position turned half a circle, with the colours swapped:
    // Black mates, and its score reads from its own side.
    {"magician_black_mates_in_2", "magician", "2f5/W2f4/6G1/4a3/K7/3n4/8/8 b 0 1", 2, "d7d4", 4},
    // The magician on g8 demotes the e6 vorn to a vorn archer, which can
    // be mated; no other first move mates in three.
    {"magician_demotion_mate_in_3", "magician", "5AM1/8/4k3/M7/8/7W/F7/8 w 0 1", 3, "g8e6", 6},
    // Every white move lets Black mate at once.
    {"magician_mated_in_1", "magician", "3k4/8/8/1N5I/W7/8/8/7W w 0 1", -1, "", 4},
    // The a2 magician carries the captive to a3 and then to the win square
    // a4; the b7 vorn cannot reach either square in time.
    {"rescuegeneral_captive_home_in_2", "rescuegeneral", "6F1/1k6/8/8/8/6H1/M1G5/1S6 w 0 1" + siege1_tail("a2"), 2,
     "a2a3", 4},
    // The a6 archer steps towards a4. Black's b2 archer can check the d2
    // bondsman leader from c1, c2 or c3; the check must be answered first,
    // and the captive arrives a move later.
    {"rescuegeneral_captive_home_in_3", "rescuegeneral", "8/3f3f/A7/8/6M1/8/1a1F4/8 w 0 1" + siege1_tail("a6"), 3,
     "a6a5", 6},
    // The a1 sword hands the captive to the vorn archer on a2 (nothing
    // moves), which carries it home by b3 and a4, even when the a3
    // magician1 demotes it to a vorn sword or steps onto a4 itself.
    // The g6 bondsman takes the f5 one. Should the c4 vorn sword take the
    // captive from its holder on b5, f5d6 leaves it one move, onto a4:
    // White's win square, so Black's own move ends the game in White's
    // favour, four plies from now.
    {"rescuegeneral_holder_forced_onto_the_win_square", "rescuegeneral",
     "8/8/6FG/1H3f2/2i5/8/8/8 w 0 1" + siege1_tail("b5"), 2, "g6f5", 4},
    {"rescuegeneral_hand_over_home_in_3", "rescuegeneral", "8/8/4i3/8/8/g7/J7/S5H1 w 0 1" + siege1_tail("a1"), 3,
     "a1a2", 6},
    // The warrior's two steps from g5 to e6 leave the d8 vorn b8, a8 and b7,
    // where e6c6 mates it.
    {"rescuevorn_mate_in_2", "rescuevorn", "3k4/8/8/1M4W1/2K5/8/6W1/8 w 0 1 - 1 - 1", 2, "g5e6", 4},
    // The c4 magician demotes the c6 vorn two squares away; the vorn
    // archer is then mated.
    {"rescuevorn_demotion_mate_in_3", "rescuevorn", "8/8/2k1I3/8/2M5/4F3/8/8 w 0 1 - 1 - 1", 3, "c4c6", 6},
};

TEST_F(SearchTest, ForcedResultsProvedByTheTree) {
  for (const ForcedCase& c : ForcedCases) {
    SCOPED_TRACE(c.name);
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, "", c.fen));
    if (c.moves > 0) {
      EXPECT_FALSE(wins_within(pos, c.moves - 1)) << "a quicker win exists";
      EXPECT_EQ(winning_moves(pos, c.moves), std::vector<std::string>{c.key});
    } else {
      EXPECT_GT(MoveList<LEGAL>(pos).size(), 0u);
      EXPECT_TRUE(loses_within(pos, -c.moves));
      EXPECT_FALSE(loses_within(pos, -c.moves - 1));
    }
  }
}

TEST_F(SearchTest, ForcedResultsFoundWithTheirExactDistance) {
  for (const ForcedCase& c : ForcedCases) {
    SCOPED_TRACE(c.name);
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, "", c.fen));
    const Answer a = search(pos, c.depth);
    EXPECT_EQ(a.score, "mate " + std::to_string(c.moves)) << a.text;
    EXPECT_TRUE(a.other.empty()) << a.text;
    if (c.moves > 0)
      EXPECT_EQ(a.best, c.key) << a.text;
    else
      EXPECT_NE(legal_move(pos, a.best), MOVE_NONE) << a.text;
    // The line shown is the win itself: legal moves that finish the game
    // for the right side within the distance (the last move the loser's
    // own, when it has nothing but a move that loses).
    const Color loser = c.moves > 0 ? ~pos.side_to_move() : pos.side_to_move();
    const size_t plies = 2 * std::abs(c.moves);
    EXPECT_TRUE(a.pv.size() == plies || a.pv.size() == plies - 1) << a.text;
    auto states = std::make_shared<Search::StateStack>();
    for (const std::string& w : a.pv) {
      const Move m = legal_move(pos, w);
      ASSERT_NE(m, MOVE_NONE) << w << " in " << a.text;
      states->emplace_back();
      pos.do_move(m, states->back());
    }
    const Status end = status(pos);
    if (end == Status::Open) {
      EXPECT_TRUE(MoveList<LEGAL>(pos).size() == 0 && pos.checkers()) << "not finished: " << a.text;
    }
    EXPECT_EQ(end == Status::Won ? ~pos.side_to_move() : pos.side_to_move(), loser) << a.text;
  }
}

// The magician on d4 can lower the d6 warrior to an archer (950 in the
// middle game) or the f6 archer to a sword (450). Only the first is sound:
// after any other move the warrior takes the magician (d6d4, or by c5 or e5
// after a side step), or nothing is won, while the demoted archer no longer
// reaches it. Shown by the material after each white move and Black's best
// reply; the search must choose the demotion by a clear margin.
TEST_F(SearchTest, MagicianDemotionThatWinsMaterial) {
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "k7/8/3w1a2/8/3M4/8/7A/7K w 0 1"));
  auto material = [](const Position& p) {  // White minus Black, middle-game values
    int sum = 0;
    for (Square s = SQ_A1; s <= SQ_H8; ++s)
      if (!p.is_empty(s))
        sum += (color_of(p.piece_on(s)) == WHITE ? 1 : -1) * PieceValue[0][p.piece_on(s)];
    return sum;
  };
  const int before = material(pos);
  std::vector<Move> others;
  int bestGain = -100000, secondGain = -100000;
  std::string bestMove;
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    StateInfo st;
    pos.do_move(ms.move, st);
    int worst = 100000;
    for (const MoveStack& reply : MoveList<LEGAL>(pos)) {
      StateInfo st2;
      pos.do_move(reply.move, st2);
      worst = std::min(worst, material(pos) - before);
      pos.undo_move(reply.move);
    }
    pos.undo_move(ms.move);
    if (worst > bestGain) {
      secondGain = bestGain;
      bestGain = worst;
      bestMove = text_of(ms.move);
    } else
      secondGain = std::max(secondGain, worst);
    if (text_of(ms.move) != "d4d6")
      others.push_back(ms.move);
  }
  ASSERT_EQ(bestMove, "d4d6");
  EXPECT_EQ(type_of(legal_move(pos, "d4d6")), DEMOTION);
  EXPECT_EQ(bestGain, PieceValue[0][WARRIOR] - PieceValue[0][ARCHER]);
  EXPECT_LE(secondGain, 0);

  const Answer best = search(pos, 6);
  EXPECT_EQ(best.best, "d4d6") << best.text;
  const Answer rest = search(pos, 6, nullptr, others);
  EXPECT_GE(centi_swords(best.score) - centi_swords(rest.score), 300) << best.text << rest.text;
}

// ---------------------------------------------------------------------------
// Draw rules inside the search. With the default contempt a draw is worth
// one sword less than nothing to the side to move at the root: "cs -100".

// The lone vorn archer on d1 is mated in two, unless the fifty-move count
// runs out first: at 97 a quiet move, any reply and another quiet move
// bring it to 100 before Black's second move. The search must see the
// count inside the tree, prefer the draw, and lose without it. The same
// holds for Black in the position turned half a circle.
TEST_F(SearchTest, FiftyMoveCountReachedInsideTheTree) {
  for (const std::string board : {"5a2/8/2f1n3/2a5/8/8/8/3J4 w ", "4j3/8/8/8/5A2/3N1F2/8/2A5 b "}) {
    SCOPED_TRACE(board);
    Position fresh, late;
    ASSERT_TRUE(setup_game(fresh, "magician", "", board + "0 1"));
    EXPECT_TRUE(loses_within(fresh, 2));
    EXPECT_FALSE(loses_within(fresh, 1));
    EXPECT_EQ(search(fresh, 6).score, "mate -2");

    ASSERT_TRUE(setup_game(late, "magician", "", board + "97 1"));
    EXPECT_TRUE(secures_draw(late, 2));
    const Answer a = search(late, 6);
    EXPECT_EQ(a.score, "cs -100") << a.text;
    const Move m = legal_move(late, a.best);
    ASSERT_NE(m, MOVE_NONE) << a.text;
    EXPECT_TRUE(move_secures_draw(late, m, 2)) << a.best << " lets the other side win";
  }
}

// White's vorn archer, alone against archer, warrior and vorn, is mated in
// two. But the position after h5g4 has come twice already (at the set-up
// and four plies later), so h5g4 now makes its third occurrence: a draw
// the losing side plays into, while its other moves still lose.
TEST_F(SearchTest, LosingSideRepeatsThePosition) {
  const std::string before = "8/a2w4/8/8/6J1/8/3k4/8 b 1 1";
  const std::string history = "a7a6 g4h5 a6a7 h5g4 a7a6 g4h5 a6a7";
  Position pos;
  Search::StateStackPtr states;
  ASSERT_TRUE(setup_with_moves(pos, "magician", before, history, states));

  Position fresh;  // the same board without its past
  ASSERT_TRUE(setup_game(fresh, "magician", "", "8/a2w4/8/7J/8/8/3k4/8 w 0 1"));
  EXPECT_EQ(fresh.key(), pos.key());
  EXPECT_TRUE(loses_within(fresh, 2));
  EXPECT_FALSE(loses_within(fresh, 1));
  EXPECT_EQ(search(fresh, 6).score, "mate -2");

  const Move repeat = legal_move(pos, "h5g4");
  ASSERT_NE(repeat, MOVE_NONE);
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    StateInfo st;
    pos.do_move(ms.move, st);
    if (ms.move == repeat)
      EXPECT_TRUE(three_fold(pos));
    else
      EXPECT_TRUE(wins_within(pos, 2)) << text_of(ms.move) << " does not lose";
    pos.undo_move(ms.move);
  }
  const Answer a = search(pos, 6, states);
  EXPECT_EQ(a.score, "cs -100") << a.text;
  EXPECT_EQ(a.best, "h5g4") << a.text;
}

// White, a magician and an archer up, would play g5f4. But the position
// after g5f4 has come twice already (at the set-up and four plies later),
// so a third g5f4 would draw: the side ahead plays another move and keeps
// its score.
TEST_F(SearchTest, SideAheadAvoidsTheRepetition) {
  const std::string before = "8/8/2K5/a7/5A2/2M3A1/8/5f2 b 1 1";
  const std::string history = "a5a4 f4g5 a4a5 g5f4 a5a4 f4g5 a4a5";
  Position fresh;
  ASSERT_TRUE(setup_game(fresh, "magician", "", "8/8/2K5/a5A1/8/2M3A1/8/5f2 w 0 1"));
  const Answer first = search(fresh, 5);
  ASSERT_EQ(first.best, "g5f4") << first.text;

  Position pos;
  Search::StateStackPtr states;
  ASSERT_TRUE(setup_with_moves(pos, "magician", before, history, states));
  ASSERT_EQ(pos.key(), fresh.key());
  {
    StateInfo st;
    const Move repeat = legal_move(pos, "g5f4");
    pos.do_move(repeat, st);
    EXPECT_TRUE(three_fold(pos));
    pos.undo_move(repeat);
  }
  const Answer a = search(pos, 5, states);
  EXPECT_NE(a.best, "g5f4") << a.text;
  EXPECT_NE(legal_move(pos, a.best), MOVE_NONE) << a.text;
  EXPECT_GT(centi_swords(a.score), 500) << a.text;
}

// ---------------------------------------------------------------------------
// Finished games: a side without its leader, a captive already home

struct FinishedCase {
  const char* name;
  const char* game;
  std::string fen;
  const char* moves;  // played before the search
  const char* score;
  const char* best;
};

const FinishedCase FinishedCases[] = {
    // Black's vorn stands attacked with White to move, as only a set-up can
    // have it; the capture ends the game.
    {"take_the_leader", "magician", "8/8/8/8/8/2k5/1A6/J7 w 0 1", "", "mate 1", "b2c3"},
    {"leader_taken", "magician", "8/8/8/8/8/2k5/1A6/J7 w 0 1", "b2c3", "mate 0", "(none)"},
    {"captive_home_black_to_move", "rescuegeneral", "7k/8/8/8/A7/8/8/J7 b 0 1" + siege1_tail("a4"), "", "mate 0",
     "(none)"},
    {"captive_home_white_to_move", "rescuegeneral", "7k/8/8/8/A7/8/8/J7 w 0 1" + siege1_tail("a4"), "", "mate 0",
     "(none)"},
    // The winner is the side whose win square the captive reached, here
    // Black's h5, though a white archer carried it there.
    {"captive_on_the_other_side_s_square", "rescuegeneral", "7k/8/8/7A/8/8/8/J7 w 0 1" + siege1_tail("h5"), "",
     "mate 0", "(none)"},
    {"carry_the_captive_home", "rescuegeneral", "7k/8/8/A7/8/8/8/J7 w 0 1" + siege1_tail("a5"), "", "mate 1",
     "a5a4"},
    {"carried_home", "rescuegeneral", "7k/8/8/A7/8/8/8/J7 w 0 1" + siege1_tail("a5"), "a5a4", "mate 0", "(none)"},
};

TEST_F(SearchTest, FinishedGamesScoreAsDecided) {
  for (const FinishedCase& c : FinishedCases) {
    SCOPED_TRACE(c.name);
    for (int depth : {1, 4}) {
      Position pos;
      Search::StateStackPtr states;
      ASSERT_TRUE(setup_with_moves(pos, c.game, c.fen, c.moves, states));
      const Answer a = search(pos, depth, states);
      EXPECT_EQ(a.score, c.score) << a.text;
      EXPECT_EQ(a.best, c.best) << a.text;
      EXPECT_EQ(a.ponder, "(none)") << a.text;
    }
  }
}

// ---------------------------------------------------------------------------
// Below the top skill level the engine searches four lines and plays the
// first move of one of those it searched at depth level + 1: a legal move,
// and a ponder move legal after it.
TEST_F(SearchTest, WeakenedPlayPicksOneOfTheSearchedLines) {
  Options["Skill Level"] = std::string("3");
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  for (int run = 0; run < 4; ++run) {
    Options["MultiPV"] = std::string(run % 2 ? "4" : "1");
    const Answer a = search(pos, 6);
    std::set<std::string> firstMoves;
    std::istringstream lines(a.text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("info depth 4 ", 0) == 0 && line.find(" pv ") != std::string::npos) {
        std::istringstream words(line.substr(line.find(" pv ") + 4));
        std::string first;
        words >> first;
        firstMoves.insert(first);
      }
    }
    // The lines are shown as many as "MultiPV" asks; four are searched.
    ASSERT_EQ(firstMoves.size(), run % 2 ? 4u : 1u) << a.text;
    if (run % 2) {
      EXPECT_TRUE(firstMoves.count(a.best)) << a.text;
    }
    const Move m = legal_move(pos, a.best);
    ASSERT_NE(m, MOVE_NONE) << a.text;
    StateInfo st;
    pos.do_move(m, st);
    EXPECT_NE(legal_move(pos, a.ponder), MOVE_NONE) << a.text;
    pos.undo_move(m);
  }
}

// Under the bondsmen-leaders rule a side may lead with three bondsmen:
// taking one leaves two, so the move checks nobody, and the search has
// nothing to say about it beyond its answer.
TEST_F(SearchTest, TakingOneOfThreeLeadingBondsmenChecksNobodyQuietly) {
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "8/5F1F/1F6/3f4/8/3kM3/8/S7 b 1 1"));
  const Answer a = search(pos, 3);
  EXPECT_TRUE(a.other.empty()) << a.text;
  EXPECT_NE(a.best, "(none)");
}

// Legal answers over random games

// Every few plies of seeded random games of each game type, a short search
// must name a legal move, readable back as that move, and a ponder move
// legal after it; a position without moves answers "(none)". Nothing but
// "info" and "bestmove" lines may reach the client.
TEST_F(SearchTest, BestAndPonderMovesAreLegalInRandomGames) {
#ifdef NDEBUG
  constexpr int Games = 4, Plies = 80, Every = 2, Depths = 3;
#else
  constexpr int Games = 2, Plies = 48, Every = 4, Depths = 2;
#endif
  std::mt19937 rng(20261218);
  int searched = 0;
  for (const StartBoard& board : startBoards) {
    for (int g = 0; g < Games; ++g) {
      SCOPED_TRACE(std::string(board.name) + " game " + std::to_string(g));
      Position pos;
      ASSERT_TRUE(setup_game(pos, board.name, "", ""));
      auto states = std::make_shared<Search::StateStack>();
      for (int ply = 0; ply < Plies; ++ply) {
        MoveList<LEGAL> moves(pos);
        if (ply % Every == 0) {
          const Answer a = search(pos, 1 + ply / Every % Depths, states);
          ++searched;
          EXPECT_TRUE(a.other.empty()) << pos.fen() << "\n" << a.text;
          if (moves.size() == 0) {
            EXPECT_EQ(a.best, "(none)") << pos.fen();
            break;
          }
          std::string text = a.best;
          const Move m = move_from_uci(pos, text);
          ASSERT_TRUE((m != MOVE_NONE && moves.contains(m))) << pos.fen() << "\n" << a.text;
          EXPECT_EQ(text_of(m), a.best);
          if (a.ponder != "(none)") {
            StateInfo st;
            pos.do_move(m, st);
            std::string reply = a.ponder;
            const Move p = move_from_uci(pos, reply);
            EXPECT_TRUE((p != MOVE_NONE && MoveList<LEGAL>(pos).contains(p))) << pos.fen() << "\n" << a.text;
            pos.undo_move(m);
          }
        }
        Color winner;
        if (moves.size() == 0 || (do_siege1 && pos.isSiege1Win(winner)) || three_fold(pos))
          break;
        const Move m = (moves.begin() + std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng))->move;
        states->emplace_back();
        pos.do_move(m, states->back());
      }
    }
  }
  EXPECT_GT(searched, 60);
}

// ---------------------------------------------------------------------------
// Moves played without a search

// With the engine's own openings on, a start board is answered at once by
// one of the safe opening moves, with no iteration shown; when the moves
// to search leave none of them out, the position is searched.
TEST_F(SearchTest, StartBoardAnsweredByTheOpeningRules) {
  Options["OwnBook"] = std::string("true");
  Options["Book File"] = std::string("");
  const StartBoard* board = nullptr;
  for (const StartBoard& b : startBoards)
    if (std::string(b.name) == "magician")
      board = &b;
  ASSERT_NE(board, nullptr);
  const GameType savedGameType = gameType;
  gameType = board->type;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  Move safe[Position::MAX_OPENING_MOVES];
  const int n = pos.findSafeOpeningMoves(safe, board->openingPieceType, board->type, board->openings[0].fen);
  ASSERT_GT(n, 0);
  const Answer a = search(pos, 8);
  EXPECT_EQ(a.text.find("info depth"), std::string::npos) << a.text;
  EXPECT_NE(std::find(safe, safe + n, legal_move(pos, a.best)), safe + n) << a.text;

  Move leaderMove = MOVE_NONE;
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    if (from_square(ms.move) == pos.vorn_square(WHITE))
      leaderMove = ms.move;
  ASSERT_NE(leaderMove, MOVE_NONE);
  const Answer searched = search(pos, 3, nullptr, {leaderMove});
  EXPECT_NE(searched.text.find("info depth 3"), std::string::npos) << searched.text;
  EXPECT_EQ(searched.best, text_of(leaderMove));
  gameType = savedGameType;
}

// ---------------------------------------------------------------------------
// Several threads

// The searches of this group with the thread count of the parameter; the
// pool goes back to one thread afterwards. Their depths reach the split
// depth many times, so that the thread sanitizer sees helpers at work.
class ThreadedSearchTest : public SearchTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    Options["Threads"] = std::to_string(GetParam());
  }
  void TearDown() override {
    Options["Threads"] = std::string("1");
    Options["Max Threads per Split Point"] = std::string("5");
  }
};

// More threads change how fast a forced result is found, never the result.
TEST_P(ThreadedSearchTest, ForcedResultsAsWithOneThread) {
  for (const ForcedCase& c : ForcedCases) {
    SCOPED_TRACE(c.name);
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, "", c.fen));
    const Answer a = search(pos, c.depth + 1);
    EXPECT_EQ(a.score, "mate " + std::to_string(c.moves)) << a.text;
    if (c.moves > 0)
      EXPECT_EQ(a.best, c.key) << a.text;
    else
      EXPECT_NE(legal_move(pos, a.best), MOVE_NONE) << a.text;
  }
}

// Split nodes open and helpers join them: each split node is searched by
// its master and by at most "Max Threads per Split Point" - 1 booked
// helpers, each once. The answer is a legal move with a legal reply.
TEST_P(ThreadedSearchTest, HelpersJoinSplitNodesWithinTheBookingLimit) {
  Options["Max Threads per Split Point"] = std::string("4");
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  const Answer a = search(pos, 10);
  const int64_t opened = Search::splitNodesStart, launched = Search::splitNodesLaunched;
  EXPECT_GT(opened, 0) << a.text;
  EXPECT_GT(launched, opened) << "no helper joined";
  EXPECT_LE(launched, 4 * opened);
  const Move m = legal_move(pos, a.best);
  ASSERT_NE(m, MOVE_NONE) << a.text;
  StateInfo st;
  pos.do_move(m, st);
  EXPECT_NE(legal_move(pos, a.ponder), MOVE_NONE) << a.text;
}

// "go nodes N" counts the nodes of every thread: the search stops soon
// after N of them, with a legal move.
TEST_P(ThreadedSearchTest, NodeLimitCountsEveryThread) {
  Position pos;
  ASSERT_TRUE(setup_game(pos, "basic", "", ""));
  Search::LimitsType limits;
#ifdef NDEBUG
  limits.nodes = 200000;
#else
  limits.nodes = 50000;
#endif
  const Answer a = search_with(pos, limits);
  EXPECT_NE(legal_move(pos, a.best), MOVE_NONE) << a.text;
  EXPECT_GE(Search::RootPos.nodes_searched(), limits.nodes);
  EXPECT_LT(Search::RootPos.nodes_searched(), 2 * limits.nodes);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedSearchTest, ::testing::Values(2, 4, 8));

// "Threads" resizes the pool between searches: threads leave from the
// highest index, new ones come with the next indices and tables of their
// own, and the main thread stays.
TEST_F(SearchTest, ThreadCountResizesThePool) {
  Thread* const main = Threads.main();
  Options["Threads"] = std::string("4");
  ASSERT_EQ(Threads.size(), 4u);
  Thread* const second = Threads[1];
  Options["Threads"] = std::string("2");
  ASSERT_EQ(Threads.size(), 2u);
  EXPECT_EQ(Threads.main(), main);
  EXPECT_EQ(Threads[1], second);
  Options["Threads"] = std::string("4");
  ASSERT_EQ(Threads.size(), 4u);
  std::set<const Material::Table*> tables;
  for (size_t i = 0; i < Threads.size(); ++i) {
    EXPECT_EQ(Threads[i]->idx, int(i));
    tables.insert(Threads[i]->materialTable.get());
  }
  EXPECT_EQ(tables.size(), 4u);
  // Values the option refuses leave the pool as it is.
  for (const char* refused : {"0", "65", "-1", "two", ""}) {
    Options["Threads"] = std::string(refused);
    EXPECT_EQ(Threads.size(), 4u) << refused;
  }
  Options["Threads"] = std::string("1");
  EXPECT_EQ(Threads.size(), 1u);
  EXPECT_EQ(Threads.main(), main);
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  EXPECT_NE(legal_move(pos, search(pos, 4).best), MOVE_NONE);
}

// Which threads a master may book: idle ones, and one waiting at its own
// split node only when the master works there, as it then helps to finish
// that node.
TEST(ThreadBooking, IdleThreadsAndHelpersOfTheirOwnMaster) {
  Thread master, other, waiting;
  master.idx = 1;
  other.idx = 2;
  waiting.idx = 3;
  EXPECT_TRUE(other.is_available_to(&master));
  other.searching = true;
  EXPECT_FALSE(other.is_available_to(&master));
  waiting.splitCount = 1;
  waiting.splitNodes[0].workersMask = (uint64_t(1) << waiting.idx) | (uint64_t(1) << master.idx);
  EXPECT_TRUE(waiting.is_available_to(&master));
  EXPECT_FALSE(waiting.is_available_to(&other));
}

// A thread that falls idle joins an open split node of the pool: the
// deepest among those still handing out moves with room to spare, of the
// threads it may help; and it looks again only once another node opened.
// The pool's threads sleep meanwhile: the nodes are set up in their split
// node arrays as if they worked there.
TEST_F(SearchTest, IdleThreadJoinsTheDeepestNodeWithMovesLeft) {
  Options["Threads"] = std::string("4");
  ASSERT_EQ(Threads.size(), 4u);
  auto open_node = [](Thread* th, Depth depth) -> SplitNode& {
    SplitNode& sp = th->splitNodes[0];
    sp.master = th;
    sp.depth = depth;
    sp.workersMask = uint64_t(1) << th->idx;
    sp.joinable = true;
    sp.cutoff = false;
    th->splitCount = 1;
    return sp;
  };
  SplitNode& shallow = open_node(Threads[1], Depth(10));
  SplitNode& deep = open_node(Threads[2], Depth(14));
  SplitNode& deepest = open_node(Threads[3], Depth(16));

  Thread joiner;
  joiner.idx = 5;
  uint64_t seen = ~uint64_t(0);
  auto joined = [&]() -> SplitNode* {
    joiner.searching = false;
    joiner.activeSplit = nullptr;
    seen = ~uint64_t(0);
    return joiner.join_split_node(seen) ? joiner.activeSplit : nullptr;
  };
  const uint64_t self = uint64_t(1) << joiner.idx;

  // The deepest node; the participants' set gains the joiner.
  EXPECT_EQ(joined(), &deepest);
  EXPECT_TRUE(joiner.searching);
  EXPECT_TRUE(deepest.workersMask & self);
  // Not a node it already works at, nor a cut-off one, nor one that ran
  // out of moves, nor a full one ("Max Threads per Split Point" 5 with the
  // master).
  EXPECT_EQ(joined(), &deep);
  deep.workersMask &= ~self;
  deep.cutoff = true;
  EXPECT_EQ(joined(), &shallow);
  shallow.workersMask &= ~self;
  shallow.joinable = false;
  shallow.workersMask |= 0xF0000;
  EXPECT_EQ(joined(), nullptr);
  // Nothing changed since it looked: it does not look again.
  shallow.joinable = true;
  EXPECT_FALSE(joiner.join_split_node(seen));
  EXPECT_EQ(joined(), nullptr);
  shallow.workersMask &= ~uint64_t(0x10000);
  EXPECT_EQ(joined(), &shallow);
  shallow.workersMask &= ~self;
  seen = ~uint64_t(0);
  EXPECT_FALSE(joiner.join_split_node(seen)) << "a thread at work joins nothing";
  // A thread waiting at its own node helps only the threads working there.
  deepest.workersMask &= ~self;
  joiner.splitCount = 1;
  joiner.splitNodes[0].workersMask = self | (uint64_t(1) << Threads[1]->idx);
  EXPECT_EQ(joined(), &shallow);
  joiner.splitCount = 0;

  for (size_t i = 1; i < Threads.size(); ++i) {
    Threads[i]->splitCount = 0;
    Threads[i]->splitNodes[0].workersMask = 0;
    Threads[i]->splitNodes[0].joinable = false;
    Threads[i]->splitNodes[0].cutoff = false;
  }
  Options["Threads"] = std::string("1");
}

// A cutoff at a split node ends the work of every thread there and of
// every thread at the split nodes nested below it, and nobody else's.
TEST(ThreadBooking, CutoffReachesNestedSplitNodes) {
  Thread outerMaster, innerMaster, worker;
  SplitNode& outer = outerMaster.splitNodes[0];
  SplitNode& inner = innerMaster.splitNodes[0];
  SplitNode& unrelated = outerMaster.splitNodes[1];
  inner.parent = &outer;
  worker.activeSplit = &inner;
  EXPECT_FALSE(worker.cutoff_occurred());
  unrelated.cutoff = true;
  EXPECT_FALSE(worker.cutoff_occurred());
  outer.cutoff = true;
  EXPECT_TRUE(worker.cutoff_occurred());
  worker.activeSplit = &unrelated;
  EXPECT_TRUE(worker.cutoff_occurred());
  outer.cutoff = false;
  unrelated.cutoff = false;
  inner.cutoff = true;
  worker.activeSplit = &inner;
  EXPECT_TRUE(worker.cutoff_occurred());
}

// A master with every split node of its own open searches on alone: the
// node is not split, its best value comes back as it was.
TEST(ThreadBooking, MasterWithAllSplitNodesOpenDoesNotSplit) {
  init_search();
  Thread master;
  master.splitCount = MAX_SPLIT_NODES_PER_THREAD;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  pos.set_this_thread(&master);
  Search::Stack stack[4] = {};
  Move best = MOVE_NONE;
  EXPECT_EQ(Threads.split<false>(pos, stack + 2, Value(10), Value(20), Value(5), &best, Depth(8), MOVE_NONE, 1,
                                 nullptr, 0),
            Value(5));
  EXPECT_EQ(stack[2].sp, nullptr);
  EXPECT_EQ(master.splitCount, MAX_SPLIT_NODES_PER_THREAD);
}

// The nodes one thread searches at a split node of the start position, at
// a depth of six plies,
// taking moves from the node's picker until none is left, or, with the
// node already cut off, until the cutoff stops it.
int64_t nodes_at_split_node(bool cutOff) {
  init_search();
  Position pos;
  EXPECT_TRUE(setup_game(pos, "magician", "", ""));
  pos.updateVariablePieceValues();
  pos.recompute_scores();
  TT->clear();
  Search::Signals.stop = false;
  Thread worker;
  pos.set_this_thread(&worker);
  Search::Stack stack[Search::STACK_SIZE] = {};
  Search::Stack* const ss = stack + 2;
  for (int i = 0; i < 4; ++i)
    stack[i].ply = i;
  SplitNode& sp = worker.splitNodes[0];
  MoveManager mp(pos, MOVE_NONE, Depth(12), Search::H, ss, Value(50));
  sp.pos = pos;
  sp.ss = ss;
  sp.depth = Depth(12);
  sp.alpha = Value(-50);
  sp.beta = Value(50);
  sp.bestValue = Value(-100);
  sp.moveCount = 1;
  sp.nodeType = 1;  // a principal variation, where no move is pruned
  sp.master = &worker;
  sp.mp = &mp;
  sp.cutoff = cutOff;
  ss->sp = &sp;
  worker.activeSplit = &sp;
  Position copy(sp.pos);
  Search::search_split_node(copy, ss);
  return copy.nodes_searched();
}

// A thread that finds its split node cut off stops within one line of its
// current move, where the same node left open keeps it busy with all of
// its remaining moves: the other participants' work ends with a cutoff.
TEST_F(SearchTest, CutoffStopsTheWorkAtTheSplitNode) {
  // The node is too shallow for the worker to split it again.
  Options["Min Split Depth"] = std::string("7");
  const int64_t open = nodes_at_split_node(false), cutOff = nodes_at_split_node(true);
  EXPECT_GT(cutOff, 0);
  EXPECT_LT(cutOff * 10, open) << cutOff << " nodes after the cutoff, " << open << " without it";
  Options["Min Split Depth"] = std::string("4");
}

}  // namespace
