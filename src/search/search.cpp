// The search: iterative deepening at the root with aspiration windows and
// several principal variations, a principal-variation alpha-beta search with
// the transposition table, null move, razoring, futility and move-count
// pruning, probcut, internal iterative deepening, singular extensions and
// late-move reductions, and a quiescence search of captures and checks. It
// reports its lines and its move through the hooks of whoever started it.
#include "search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>

#include "bitcount.h"
#include "book.h"
#include "evaluate.h"
#include "history.h"
#include "material.h"
#include "misc.h"
#include "movegen.h"
#include "movepick.h"
#include "notation.h"
#include "piecevalues.h"
#include "position.h"
#include "rkiss.h"
#include "rules.h"
#include "search_root.h"
#include "thread.h"
#include "timeman.h"
#include "tt.h"
#include "ucioption.h"

namespace Search {

History H;

SignalsType Signals;
LimitsType Limits;
std::vector<RootMove> RootMoves;
Position RootPos;
int64_t SearchTime = 0;
StateStackPtr SetupStates;
SearchHooks Hooks;
int64_t total_nodes_searched = 0;
std::atomic<int64_t> splitNodesStart{0}, splitNodesLaunched{0};

}  // namespace Search

using namespace Search;

namespace {

enum NodeType { NODE_ROOT, NODE_PV, NODE_NONPV };

// Values from this bound on are known wins (or losses): the aspiration
// window opens fully and no singular test is made around them.
constexpr Value VALUE_KNOWN_WIN = Value(15000);

// The depths (half-plies) that bound the pruning steps: razoring and the
// static null move work only below the first, near the horizon; a null
// move that fails high is verified from the second on; probcut and late
// move reductions start at the last two.
constexpr Depth RAZOR_DEPTH = Depth(8);
constexpr Depth NULL_MOVE_VERIFICATION_DEPTH = Depth(12);
constexpr Depth PROBCUT_DEPTH = Depth(10);
constexpr Depth LMR_DEPTH = Depth(7);

constexpr Value PROBCUT_MARGIN = Value(200);
constexpr Value IID_MARGIN = Value(256);
constexpr Value QS_FUTILITY_MARGIN = Value(128);
constexpr Value QS_MATERIAL_LIMIT = Value(1600);

// The reduction of a late move by node kind (0: principal variation, 1:
// the rest), half the depth and the move number, in half-plies.
int8_t Reductions[2][64][64];
// The margin of value pruning by predicted depth and move number.
int FutilityMargins[16][64];
// Quiet moves a node of this depth searches before it prunes the rest.
int FutilityMoveCounts[32];

// The value a draw has for each colour: contempt makes the side to move at
// the root avoid (or accept) a draw by the amount it sets.
Value DrawValue[2];

TimeManager TimeMgr;

// The node limit of the running search (0: none). Each search thread tests
// it on the count of its own position, which only it writes: the root
// position's count is exact while one thread searches; with helpers the
// timer adds up the counts of all of them.
int64_t NodeLimit;

int PVSize, PVIdx;
int BestMoveChanges;

// The option values a search uses, read once as it starts: no option
// changes while a search runs.
struct SearchOptions {
  int multiPV;
  int skillLevel;
  int contempt;
  bool analyseMode;
  bool ownBook;
  std::string bookFile;
  bool bestBookMove;
  bool searchLog;
  std::string searchLogFile;
  bool sleepingThreads;
};

SearchOptions Settings;

void read_search_options() {
  Settings.multiPV = int(Options["MultiPV"]);
  Settings.skillLevel = int(Options["Skill Level"]);
  Settings.contempt = int(Options["Contempt Factor"]);
  Settings.analyseMode = Options["UCI_AnalyseMode"];
  Settings.ownBook = Options["OwnBook"];
  Settings.bookFile = std::string(Options["Book File"]);
  Settings.bestBookMove = Options["Best Book Move"];
  Settings.searchLog = Options["Use Search Log"];
  Settings.searchLogFile = std::string(Options["Search Log Filename"]);
  Settings.sleepingThreads = Options["Use Sleeping Threads"];
}

// The root move whose line starts with m, searched for from first on;
// RootMoves.end() when there is none.
std::vector<RootMove>::iterator find_root_move(Move m, size_t first = 0) {
  return std::find_if(RootMoves.begin() + first, RootMoves.end(),
                      [m](const RootMove& rm) { return rm.pv[0] == m; });
}

template <NodeType NT>
inline Depth reduction(Depth d, int mc) {
  return Depth(Reductions[NT == NODE_NONPV][std::min(int(d) / 2, 63)][std::min(mc, 63)]);
}

// A move predicted to be searched deeper than 13 half-plies is never
// pruned by its value.
inline Value futility_margin(Depth d, int mc) {
  return d <= Depth(13) ? Value(FutilityMargins[std::max(int(d), 1)][std::min(mc, 63)]) : Value(2 * VALUE_INFINITE);
}

// Mate scores are stored as the distance from the stored node, so that a
// mate found along one line reads right wherever the position recurs.
inline Value value_to_tt(Value v, int ply) {
  VORN_ASSERT(v != VALUE_NONE);
  return v >= VALUE_MATE_LIMIT ? v + ply : v <= -VALUE_MATE_LIMIT ? v - ply : v;
}

inline Value value_from_tt(Value v, int ply) {
  return v == VALUE_NONE ? VALUE_NONE : v >= VALUE_MATE_LIMIT ? v - ply : v <= -VALUE_MATE_LIMIT ? v + ply : v;
}

inline bool bound_allows(Bound b, Value ttValue, Value beta) {
  return ttValue >= beta ? (b & BOUND_LOWER) : (b & BOUND_UPPER);
}

// A plain move onto an empty square: what killers and history remember.
inline bool is_quiet_move(const Position& pos, Move m) {
  return type_of(m) == NORMAL && pos.is_empty(to_square(m));
}

inline void update_killers(Stack* ss, Move m) {
  if (m != ss->killers[0]) {
    ss->killers[1] = ss->killers[0];
    ss->killers[0] = m;
  }
}

// The side to move has lost: its leader is gone, or the other side has
// carried the captive home. Returns true with the node's value.
inline bool game_decided(const Position& pos, const Stack* ss, Value& v) {
  const Color us = pos.side_to_move();
  if (pos.vorn_square(us) == NO_SQUARE) {
    v = -VALUE_MATE + (ss - 1)->ply;
    return true;
  }
  Color winner;
  if (do_siege1 && pos.isSiege1Win(winner)) {
    v = winner == us ? VALUE_MATE - (ss - 1)->ply : -VALUE_MATE + (ss - 1)->ply;
    return true;
  }
  return false;
}

// The exchange value of one move, worked out at most once however many of
// a node's tests ask for it.
class MoveExchange {
 public:
  MoveExchange(const Position& p, Move m) : pos(p), move(m) {}
  Value see() {
    if (!known) {
      value = pos.see(move);
      known = true;
    }
    return value;
  }
  // As Position::see_sign.
  Value see_sign() { return pos.takes_at_least_its_worth(move) ? Value(1) : see(); }

 private:
  const Position& pos;
  const Move move;
  Value value = VALUE_ZERO;
  bool known = false;
};

// The side to move has non-sword material beside its leader.
inline bool has_pieces_beside_leader(const Position& pos) {
  const Color us = pos.side_to_move();
  return pos.non_pawn_material(us) != pos.getVornValue(us);
}

// Whether m may defend against threat (the refutation of the null move),
// so that it must not be pruned: it moves the threatened piece, blocks the
// threat's path with a sound move, or defends the threatened square.
bool inhibits_move(const Position& pos, Move m, Move threat) {
  VORN_ASSERT(is_ok(m));
  VORN_ASSERT(is_ok(threat));
  const Square mFrom = from_square(m), mTo = to_square(m);
  const Square tFrom = from_square(threat), tTo = to_square(threat);

  if (mFrom == tTo)
    return true;

  const Piece threatened = pos.piece_on(tTo);
  const Piece threatening = pos.piece_on(tFrom);
  if (threatened != NO_PIECE &&
      (PieceValue[0][threatening] >= PieceValue[0][threatened] || type_of(threatening) == VORN)) {
    Bitboard occ = pos.pieces();
    if (type_of(m) == NORMAL || type_of(m) == PROMOTION)
      occ ^= square_bb(mFrom) | square_bb(mTo);
    if (type_of(threat) == NORMAL || type_of(threat) == PROMOTION)
      occ ^= square_bb(tFrom);
    if (pos.__attacks_from(pos.piece_on(mFrom), mTo, occ, false) & tTo)
      return true;
  }

  int n;
  if (between_bb2(tFrom, tTo, n) & mTo)
    return pos.see_sign(m) >= 0;
  return false;
}

// A quiet check near the horizon is searched only when it may lead
// somewhere: the enemy leader (when it is the only one) has at most one
// free square left, a mount checks from inside the leader's reach, or the
// checking piece newly attacks a piece worth enough to reach beta.
bool check_is_dangerous(const Position& pos, Move m, Value futilityFloor, Value beta) {
  const Color them = ~pos.side_to_move();
  if (pos.hasMultipleLeaders(them))
    return false;
  const Square ksq = pos.vorn_square(them);
  if (ksq == NO_SQUARE)
    return false;
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = pos.piece_on(from);
  const Bitboard occ = pos.pieces() ^ square_bb(from) ^ square_bb(ksq);
  const Bitboard reach = PseudoAttacks[type_of(pos.piece_on(ksq))][ksq];
  const Bitboard newAtt = pos.__attacks_from(pc, to, occ, false);

  if (popcount(reach & ~(pos.pieces(them) | newAtt | square_bb(to))) <= 1)
    return true;
  const PieceType pt = type_of(pc);
  if ((pt == WARRIOR || pt == BONDSMAN || pt == VORN) && (reach & to))
    return true;

  Bitboard b = pos.pieces(them) & newAtt & ~pos.__attacks_from(pc, from, occ, false) & ~square_bb(ksq);
  while (b)
    if (futilityFloor + PieceValue[1][pos.piece_on(pop_lsb(&b))] >= beta)
      return true;
  return false;
}

template <NodeType NT, bool InCheck>
Value quiescent_search(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth, int checks);

// Searches the position after a move at depth d: the main search while
// whole plies remain, the quiescence search (in its in-check form when the
// move really checks) below.
template <NodeType NT>
inline Value search_child(Position& pos, Stack* ss, Value alpha, Value beta, Depth d, int checks);

// What a node's preparation hands to its move loop: the table's key, move
// and value, the null move's threat, the static evaluation, whether the
// side to move is in check, and whether the table move is tested for
// being singular. A split node's helpers get the same from the node,
// without the table.
struct NodePlan {
  Key posKey;
  Move ttMove, threatMove;
  Value ttValue, eval;
  bool inCheck, singularNode;
};

// The move loop of a node and its end: the moves from mp, searched to
// depth in the window (alpha, beta). SpNode: the loop of a thread working
// at a split node, which draws from the node's shared picker and records
// its results in the node; the master ends the node.
template <NodeType NT, bool SpNode>
Value search_moves(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth, MoveManager& mp,
                   const NodePlan& plan);

template <NodeType NT>
Value main_search(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth) {
  constexpr bool PvNode = NT == NODE_PV || NT == NODE_ROOT;
  constexpr bool RootNode = NT == NODE_ROOT;

  VORN_ASSERT(alpha >= -VALUE_INFINITE && alpha < beta && beta <= VALUE_INFINITE);
  VORN_ASSERT(PvNode || (alpha == beta - 1));
  VORN_ASSERT(depth > DEPTH_ZERO);

  Value decided;
  if (game_decided(pos, ss, decided))
    return decided;

  const Color us = pos.side_to_move();
  Thread* const thisThread = pos.this_thread();
  const bool inCheck = pos.checkers();

  ss->currentMove = MOVE_NONE;
  ss->ply = (ss - 1)->ply + 1;
  ss->sp = nullptr;
  (ss + 1)->bannedMove = MOVE_NONE;
  (ss + 1)->noNullMove = false;
  (ss + 1)->reduction = DEPTH_ZERO;
  (ss + 2)->killers[0] = (ss + 2)->killers[1] = MOVE_NONE;
  if (PvNode && thisThread && ss->ply > thisThread->deepestPly.load(std::memory_order_relaxed))
    thisThread->deepestPly.store(ss->ply, std::memory_order_relaxed);

  Move threatMove = MOVE_NONE;

  if (!RootNode) {
    // A node limit stops the search once the first iteration is done,
    // and a pondering search only after "ponderhit".
    if (NodeLimit && pos.nodes_searched() >= NodeLimit &&
        Signals.firstIterationDone.load(std::memory_order_relaxed) && !Limits.ponder)
      Signals.stop = true;

    // Step 1: an aborted search, a drawn position or the ply limit.
    if (Signals.stop.load(std::memory_order_relaxed) ||
        (PvNode ? pos.is_draw<true, true>() : pos.is_draw<true, false>()) || ss->ply > MAX_PLY)
      return DrawValue[us];

    // Step 2: no line from here can beat a mate already found closer to
    // the root.
    alpha = std::max(Value(-VALUE_MATE + ss->ply), alpha);
    beta = std::min(Value(VALUE_MATE - 1 - ss->ply), beta);
    if (alpha >= beta)
      return alpha;
  }

  // Step 3: the table. A node that leaves a move out for the singular test
  // has a key of its own.
  const Move banned = ss->bannedMove;
  const Key posKey = banned ? pos.key() ^ Zobrist::exclusion : pos.key();
  TTRecord* tte = TT->probe(posKey);
  Move ttMove = RootNode ? RootMoves[PVIdx].pv[0] : tte ? tte->move() : MOVE_NONE;
  const Value ttValue = tte ? value_from_tt(tte->value(), ss->ply) : VALUE_NONE;

  // Step 4: a table entry deep enough decides the node outright.
  if (!RootNode && tte && tte->depth() >= depth && ttValue != VALUE_NONE &&
      (PvNode ? tte->type() == BOUND_EXACT : bound_allows(tte->type(), ttValue, beta))) {
    TT->refresh(tte);
    ss->currentMove = ttMove;
    if (ttValue >= beta && ttMove && is_quiet_move(pos, ttMove))
      update_killers(ss, ttMove);
    return ttValue;
  }

  // Step 5: the static evaluation, kept in the table.
  Value eval, adjustedEval;
  if (inCheck)
    eval = adjustedEval = ss->staticMargin = VALUE_NONE;
  else {
    if (tte) {
      eval = tte->static_value();
      ss->staticMargin = tte->static_value_margin();
      if (eval == VALUE_NONE || ss->staticMargin == VALUE_NONE)
        eval = Eval::evaluate(pos, ss->staticMargin);
    } else {
      eval = Eval::evaluate(pos, ss->staticMargin);
      TT->store(posKey, VALUE_NONE, BOUND_NONE, DEPTH_NONE, MOVE_NONE, eval, ss->staticMargin);
    }
    // A bound from the table that lies beyond the evaluation in its own
    // direction says more about the node than the evaluation.
    adjustedEval = eval;
    if (ttValue != VALUE_NONE && tte &&
        (((tte->type() & BOUND_LOWER) && eval < ttValue) || ((tte->type() & BOUND_UPPER) && ttValue < eval)))
      adjustedEval = ttValue;
  }
  ss->eval = eval;

  // Step 6: how much the previous quiet move changed the evaluation.
  const Move prevMove = (ss - 1)->currentMove;
  if (prevMove != MOVE_NULL && prevMove != MOVE_NONE && type_of(prevMove) == NORMAL &&
      pos.state()->capturedPieceType == NO_TYPE && (ss - 1)->eval != VALUE_NONE && ss->eval != VALUE_NONE) {
    const Square to = to_square(prevMove);
    H.update_gain(pos.piece_on(to), to, Value(-(ss - 1)->eval - ss->eval));
  }

  const bool prevWinsSiege = pos.isSiege1WinMove(prevMove);

  if (NT == NODE_NONPV && !inCheck) {
    // Step 7: razoring. Far below beta near the horizon, only captures can
    // bring the score back: if they do not, the node fails low.
    if (depth < RAZOR_DEPTH && adjustedEval + 512 + 16 * int(depth) < beta && !ttMove &&
        std::abs(int(beta)) < VALUE_MATE_LIMIT && !prevWinsSiege) {
      // The window stays inside the value range next to a mate score.
      const Value rbeta = std::max(beta - (512 + 16 * int(depth)), -VALUE_INFINITE + 1);
      const Value v = quiescent_search<NODE_NONPV, false>(pos, ss, rbeta - 1, rbeta, DEPTH_ZERO, 0);
      if (v < rbeta)
        return v;
    }

    // Step 8: static null move. Far enough above beta near the horizon
    // the opponent will not get back.
    if (depth < RAZOR_DEPTH && !ss->noNullMove && adjustedEval - FutilityMargins[depth][0] >= beta &&
        std::abs(int(beta)) < VALUE_MATE_LIMIT && has_pieces_beside_leader(pos) && !prevWinsSiege)
      return adjustedEval - FutilityMargins[depth][0];

    // Step 9: null move. Even passing keeps us above beta: the node would
    // fail high anyway. The reply that refutes the pass is the threat.
    if (depth > ONE_PLY && !ss->noNullMove && adjustedEval >= beta && std::abs(int(beta)) < VALUE_MATE_LIMIT &&
        has_pieces_beside_leader(pos) && !prevWinsSiege) {
      ss->currentMove = MOVE_NULL;
      Depth R = Depth(6 + int(depth) / 4);
      if (adjustedEval - SwordValueMg > beta)
        R += ONE_PLY;
      const Depth nullDepth = depth - R;

      StateInfo st;
      pos.do_null_move<true>(st);
      (ss + 1)->noNullMove = true;
      Value nullValue = nullDepth > Depth(1)
                            ? -main_search<NODE_NONPV>(pos, ss + 1, -beta, -alpha, nullDepth)
                            : -quiescent_search<NODE_NONPV, false>(pos, ss + 1, -beta, -alpha, DEPTH_ZERO, 0);
      (ss + 1)->noNullMove = false;
      pos.do_null_move<false>(st);

      if (nullValue >= beta) {
        // A mate found behind a pass is no mate of ours.
        if (nullValue >= VALUE_MATE_LIMIT)
          nullValue = beta;
        if (depth < NULL_MOVE_VERIFICATION_DEPTH)
          return nullValue;
        ss->noNullMove = true;
        const Value v = main_search<NODE_NONPV>(pos, ss, alpha, beta, nullDepth);
        ss->noNullMove = false;
        if (v >= beta)
          return nullValue;
      } else
        threatMove = (ss + 1)->currentMove;
    }

    // Step 10: probcut. A capture that holds a margin above beta at a
    // reduced depth makes the node very likely to fail high.
    if (depth >= PROBCUT_DEPTH && !ss->noNullMove && !banned && std::abs(int(beta)) < VALUE_MATE_LIMIT &&
        !prevWinsSiege) {
      const Value rbeta = std::min(beta + PROBCUT_MARGIN, VALUE_INFINITE);
      const Depth rdepth = depth - Depth(8);
      VORN_ASSERT(rdepth >= ONE_PLY);
      VORN_ASSERT((ss - 1)->currentMove != MOVE_NONE);
      VORN_ASSERT((ss - 1)->currentMove != MOVE_NULL);

      MoveManager mp(pos, ttMove, H, pos.state()->capturedPieceType);
      CheckInfo ci(pos);
      for (Move m; (m = mp.get_next_move()) != MOVE_NONE;)
        if (pos.pl_move_is_legal(m, ci.pinned)) {
          ss->currentMove = m;
          StateInfo st;
          pos.do_move(m, st, ci, pos.move_attacks_leader(m, ci));
          const Value v = -main_search<NODE_NONPV>(pos, ss + 1, -rbeta, -rbeta + 1, rdepth);
          pos.undo_move(m);
          if (v >= rbeta)
            return v;
        }
    }
  }

  // Step 11: internal iterative deepening finds a move to try first.
  if (!ttMove && !prevWinsSiege &&
      (PvNode ? depth >= Depth(10) : depth >= Depth(16) && !inCheck && eval + IID_MARGIN >= beta)) {
    ss->noNullMove = true;
    if (PvNode)
      main_search<NODE_PV>(pos, ss, alpha, beta, depth - Depth(4));
    else
      main_search<NODE_NONPV>(pos, ss, alpha, beta, depth / 2);
    ss->noNullMove = false;
    tte = TT->probe(posKey);
    ttMove = tte ? tte->move() : MOVE_NONE;
  }

  // Step 12: the move loop.
  MoveManager mp(pos, ttMove, depth, H, ss, PvNode ? -VALUE_INFINITE : beta);
  const bool singularNode = !RootNode && depth >= (PvNode ? Depth(12) : Depth(16)) && ttMove && !banned && tte &&
                            (tte->type() & BOUND_LOWER) && tte->depth() >= depth - Depth(6);
  const NodePlan plan{posKey, ttMove, threatMove, ttValue, eval, inCheck, singularNode};
  return search_moves<NT, false>(pos, ss, alpha, beta, depth, mp, plan);
}

template <NodeType NT, bool SpNode>
Value search_moves(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth, MoveManager& mp,
                   const NodePlan& plan) {
  constexpr bool PvNode = NT == NODE_PV || NT == NODE_ROOT;
  constexpr bool RootNode = NT == NODE_ROOT;

  const Color us = pos.side_to_move();
  Thread* const thisThread = pos.this_thread();
  const bool inCheck = plan.inCheck;
  const Move ttMove = plan.ttMove, threatMove = plan.threatMove, banned = ss->bannedMove;
  const Value eval = plan.eval;

  // At a split node the picker, the best value and move, alpha and the
  // move count belong to the node: each is read and written under its
  // lock, which is held whenever a move is drawn or a result recorded.
  SplitNode* const sp = SpNode ? ss->sp : nullptr;
  std::unique_lock<std::mutex> spLock;
  if (SpNode) {
    spLock = std::unique_lock<std::mutex>(sp->lock);
    VORN_ASSERT(sp->bestValue > -VALUE_INFINITE && sp->moveCount > 0);
    // Every participant draws from the master's picker, one at a time
    // under the node's lock.
    VORN_ASSERT(sp->mp == &mp);
  }

  CheckInfo ci(pos);
  Value bestValue = SpNode ? sp->bestValue : -VALUE_INFINITE;
  Move bestMove = SpNode ? sp->bestMove : MOVE_NONE;
  int moveCount = SpNode ? sp->moveCount : 0, exchangesSeen = 0, quietCount = 0;
  Move quietsSearched[64];

  for (Move move;;) {
    if (SpNode && !spLock.owns_lock())
      spLock.lock();
    if ((move = mp.get_next_move()) == MOVE_NONE)
      break;
    VORN_ASSERT(is_ok(move));
    if (move == banned)
      continue;
    if (RootNode && find_root_move(move, size_t(PVIdx)) == RootMoves.end())
      continue;

    // Step 13.1
    if (SpNode) {
      moveCount = ++sp->moveCount;
      bestValue = sp->bestValue;
      spLock.unlock();
    } else
      ++moveCount;
    if (type_of(move) == EXCHANGE)
      ++exchangesSeen;

    // The table's line for the position after the move is loaded while
    // the move is judged.
    TT->prefetch(pos.key_after(move));

    if (RootNode) {
      Signals.onFirstMove = moveCount == 1;
      const int64_t elapsed = Time::monotonic_now() - SearchTime;
      if (thisThread == Threads.main() && Hooks.on_info && elapsed > 3000) {
        std::ostringstream line;
        line << "info depth " << int(depth) / 2 << " currmove " << move_to_uci(move, false) << " currmovenumber "
             << moveCount + PVIdx;
        Hooks.on_info(line.str());
      }
    }

    // Step 13.2
    const Square to = to_square(move);
    const Piece captured = pos.piece_on(to);
    const bool captureOrSpecial = type_of(move) != NORMAL || captured != NO_PIECE;
    const bool checkingMove = pos.move_attacks_leader(move, ci);
    const bool dangerous = checkingMove ||
                           (captureOrSpecial && type_of(move) == NORMAL && type_of(captured) != SWORD &&
                            pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) - pos.getVornValue(WHITE) -
                                    pos.getVornValue(BLACK) ==
                                PieceValue[0][captured]);
    const bool winsSiege = pos.isSiege1WinMove(move);
    MoveExchange exchange(pos, move);

    // Step 13.3: extensions.
    Depth ext = DEPTH_ZERO;
    if (PvNode && dangerous)
      ext = ONE_PLY;
    else if (!PvNode && checkingMove && exchange.see_sign() >= 0)
      ext = Depth(1);

    // Step 13.4: a table move far better than every other is singular and
    // searched deeper.
    if (plan.singularNode && move == ttMove && !ext && pos.pl_move_is_legal(move, ci.pinned) &&
        std::abs(int(plan.ttValue)) < VALUE_KNOWN_WIN) {
      const Value rbeta = plan.ttValue - int(depth);
      ss->bannedMove = move;
      ss->noNullMove = true;
      const Value v = main_search<NODE_NONPV>(pos, ss, rbeta - 1, rbeta, depth / 2);
      ss->noNullMove = false;
      ss->bannedMove = MOVE_NONE;
      if (v < rbeta)
        ext = rbeta >= beta ? Depth(3) : Depth(2);
    }

    // Step 13.5
    const Depth newDepth = depth - ONE_PLY + ext;

    // Step 13.6: pruning of quiet moves that cannot matter.
    if (NT == NODE_NONPV && !inCheck && !captureOrSpecial && !dangerous && move != ttMove && !winsSiege &&
        (bestValue > -VALUE_MATE_LIMIT || (bestValue == -VALUE_INFINITE && alpha > -VALUE_MATE_LIMIT)) &&
        (!threatMove || !inhibits_move(pos, move, threatMove))) {
      const int quietNumber = moveCount - exchangesSeen;
      if (depth < Depth(32) && quietNumber >= FutilityMoveCounts[depth])
        continue;

      const Depth predicted = newDepth - reduction<NODE_NONPV>(depth, quietNumber);
      const Value futilityValue = eval + ss->staticMargin + futility_margin(predicted, quietNumber) +
                                  H.gain(pos.piece_moved(move), to);
      if (futilityValue < beta || (predicted <= Depth(3) && exchange.see_sign() < 0))
        continue;
    }

    // Step 13.7: only legal moves count.
    if (!RootNode && !pos.pl_move_is_legal(move, ci.pinned)) {
      if (SpNode) {
        spLock.lock();
        --sp->moveCount;
      }
      --moveCount;
      continue;
    }

    // Step 13.8: make the move.
    ss->currentMove = move;
    if (!SpNode && !captureOrSpecial && quietCount < 64)
      quietsSearched[quietCount++] = move;
    pos.pushMoveStack(move);
    StateInfo st;
    pos.do_move(move, st, ci, checkingMove);
    const int checks = inCheck ? 1 : 0;
    if (SpNode)
      alpha = sp->alpha;

    // Step 13.9: late quiet moves are first searched at a reduced depth.
    Value value = -VALUE_INFINITE;
    bool doFullDepthSearch;
    if (depth >= LMR_DEPTH && !captureOrSpecial && !dangerous && move != ss->killers[0] &&
        move != ss->killers[1] && !(PvNode && moveCount == 1)) {
      ss->reduction = reduction<NT>(depth, moveCount);
      const Depth d = std::max(newDepth - ss->reduction, ONE_PLY);
      value = -main_search<NODE_NONPV>(pos, ss + 1, -(alpha + 1), -alpha, d);
      doFullDepthSearch = value > alpha && ss->reduction != DEPTH_ZERO;
      ss->reduction = DEPTH_ZERO;
    } else
      doFullDepthSearch = !PvNode || moveCount > 1;

    // Step 13.10: a zero-window search at full depth.
    if (doFullDepthSearch) {
      if (SpNode)
        alpha = sp->alpha;
      value = -search_child<NODE_NONPV>(pos, ss + 1, -(alpha + 1), -alpha, newDepth, checks);
    }

    // Step 13.11: the full window for the first move of a principal
    // variation and for a move that may be better.
    if (PvNode && (moveCount == 1 || (value > alpha && (RootNode || value < beta))))
      value = -search_child<NODE_PV>(pos, ss + 1, -beta, -alpha, newDepth, checks);

    // Step 13.12
    pos.undo_move(move);
    pos.popMoveStack();
    VORN_ASSERT(value > -VALUE_INFINITE && value < VALUE_INFINITE);

    if (SpNode) {
      spLock.lock();
      bestValue = sp->bestValue;
      alpha = sp->alpha;
    }

    // Step 13.13: an aborted search returns at once; its value means
    // nothing.
    if (Signals.stop.load(std::memory_order_relaxed) || (thisThread && thisThread->cutoff_occurred()))
      return value;

    if (RootNode) {
      RootMove& rm = *find_root_move(move);
      if (moveCount == 1 || value > alpha) {
        rm.score = value;
        rm.extract_pv_from_tt(pos);
        if (moveCount > 1)
          ++BestMoveChanges;
      } else
        rm.score = -VALUE_INFINITE;
    }

    // Step 13.14
    if (value > bestValue) {
      bestValue = value;
      if (SpNode)
        sp->bestValue = value;
      if (value > alpha) {
        bestMove = move;
        if (SpNode)
          sp->bestMove = move;
        if (value >= beta) {
          if (SpNode)
            sp->cutoff = true;
          break;
        }
        if (PvNode) {
          alpha = value;
          if (SpNode)
            sp->alpha = value;
        }
      }
    }

    // Step 13.15: the rest of the moves are shared with idle threads.
    if (!SpNode && thisThread && depth >= Threads.min_split_depth() && Threads.available_slave_exists(thisThread) &&
        !Signals.stop.load(std::memory_order_relaxed) && !thisThread->cutoff_occurred()) {
      VORN_ASSERT(bestValue < beta);
      bestValue =
          Threads.split<false>(pos, ss, alpha, beta, bestValue, &bestMove, depth, threatMove, moveCount, &mp, NT);
      // A stopped or cut-off split node has no value to keep.
      if (Signals.stop.load(std::memory_order_relaxed) || thisThread->cutoff_occurred())
        return bestValue;
      if (bestValue >= beta)
        break;
    }

    // Step 13.16: a move that carries the captive home wins; nothing else
    // need be searched.
    if (!RootNode && winsSiege)
      break;
  }

  if (SpNode)
    return bestValue;

  // Step 14: the end of the node.
  if (!moveCount)
    return banned ? alpha : inCheck ? Value(-VALUE_MATE + ss->ply) : DrawValue[us];

  if (bestValue == -VALUE_INFINITE)
    bestValue = alpha;

  const Bound bound = bestValue >= beta                 ? BOUND_LOWER
                      : PvNode && bestMove != MOVE_NONE ? BOUND_EXACT
                                                        : BOUND_UPPER;
  TT->store(plan.posKey, value_to_tt(bestValue, ss->ply), bound, depth, bestMove, ss->eval, ss->staticMargin);

  // A quiet move that cut off is remembered as a killer and gains in the
  // history; the quiet moves tried before it lose.
  if (bestValue >= beta && !inCheck && bestMove && is_quiet_move(pos, bestMove)) {
    update_killers(ss, bestMove);
    H.add_bonus(pos.piece_moved(bestMove), to_square(bestMove), depth);
    for (int i = 0; i < quietCount; ++i)
      if (quietsSearched[i] != bestMove)
        H.add_penalty(pos.piece_moved(quietsSearched[i]), to_square(quietsSearched[i]), depth);
  }

  VORN_ASSERT(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);
  return bestValue;
}

template <NodeType NT>
inline Value search_child(Position& pos, Stack* ss, Value alpha, Value beta, Depth d, int checks) {
  if (d > ONE_PLY / 2)
    return main_search<NT>(pos, ss, alpha, beta, d);
  return pos.checkers() ? quiescent_search<NT, true>(pos, ss, alpha, beta, DEPTH_ZERO, checks)
                        : quiescent_search<NT, false>(pos, ss, alpha, beta, DEPTH_ZERO, checks);
}

template <NodeType NT, bool InCheck>
Value quiescent_search(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth, int checks) {
  constexpr bool PvNode = NT == NODE_PV;

  VORN_ASSERT(NT == NODE_PV || NT == NODE_NONPV);
  VORN_ASSERT(alpha >= -VALUE_INFINITE && alpha < beta && beta <= VALUE_INFINITE);
  VORN_ASSERT(PvNode || (alpha == beta - 1));
  VORN_ASSERT(depth <= DEPTH_ZERO);
  VORN_ASSERT(InCheck == !!pos.checkers());

  Value decided;
  if (game_decided(pos, ss, decided))
    return decided;

  const Color us = pos.side_to_move();
  ss->currentMove = MOVE_NONE;
  ss->ply = (ss - 1)->ply + 1;
  if (PvNode) {
    Thread* const thisThread = pos.this_thread();
    if (thisThread && ss->ply > thisThread->deepestPly.load(std::memory_order_relaxed))
      thisThread->deepestPly.store(ss->ply, std::memory_order_relaxed);
  }

  // Step 1
  if (pos.is_draw<false, false>() || ss->ply > MAX_PLY)
    return DrawValue[us];

  // Step 2: the table.
  const Depth ttDepth = InCheck || depth >= Depth(-2) ? Depth(-2) : Depth(-4);
  const Key posKey = pos.key();
  TTRecord* tte = TT->probe(posKey);
  const Move ttMove = tte ? tte->move() : MOVE_NONE;
  const Value ttValue = tte ? value_from_tt(tte->value(), ss->ply) : VALUE_NONE;
  if (tte && tte->depth() >= ttDepth && ttValue != VALUE_NONE &&
      (PvNode ? tte->type() == BOUND_EXACT : bound_allows(tte->type(), ttValue, beta))) {
    ss->currentMove = ttMove;
    return ttValue;
  }

  const Value oldAlpha = alpha;
  Value bestValue, eval, futilityFloor = -VALUE_INFINITE;
  bool hasMaterial = false, siegeAlert = false, quietsToo = false;

  if (InCheck) {
    // Step 3: in check every evasion is searched; there is no standing pat.
    eval = ss->staticMargin = VALUE_NONE;
    bestValue = -VALUE_INFINITE;
  } else {
    // Step 5: a captive about to be carried home makes the quiet moves
    // count, for the side that can stop it as for the side that wins.
    Color winner;
    siegeAlert = do_siege1 && depth >= Depth(-10) && pos.isSiege1WinImminent(winner) &&
                 !(winner == us && VALUE_MATE - ss->ply < alpha);
    if (siegeAlert) {
      eval = ss->staticMargin = VALUE_NONE;
      bestValue = -VALUE_INFINITE;
      const Square cs = pos.siege1_captive_square();
      quietsToo = cs != NO_SQUARE && pos.piece_on(cs) != NO_PIECE && color_of(pos.piece_on(cs)) == ~us;
    } else {
      // Step 4: the static value stands unless a capture beats it.
      if (tte && tte->static_value() != VALUE_NONE && tte->static_value_margin() != VALUE_NONE) {
        eval = tte->static_value();
        ss->staticMargin = tte->static_value_margin();
      } else
        eval = Eval::evaluate(pos, ss->staticMargin);
      bestValue = eval;
      if (bestValue >= beta) {
        if (!tte)
          TT->store(posKey, value_to_tt(bestValue, ss->ply), BOUND_LOWER, DEPTH_NONE, MOVE_NONE, eval,
                    ss->staticMargin);
        return bestValue;
      }
      if (PvNode && bestValue > alpha)
        alpha = bestValue;
      futilityFloor = eval + ss->staticMargin + QS_FUTILITY_MARGIN;
      hasMaterial = pos.non_pawn_material(us) - pos.getVornValue(us) > QS_MATERIAL_LIMIT;
    }
  }
  ss->eval = eval;

  // Step 6: the quiescence picker; far below the horizon only recaptures
  // onto the square of the last move's action.
  const Move prevMove = (ss - 1)->currentMove;
  const Square recaptureSq = type_of(prevMove) == DEMOTION || type_of(prevMove) == EXCHANGE ? from_square(prevMove)
                                                                                            : to_square(prevMove);
  MoveManager mp(pos, ttMove, depth, H, recaptureSq, quietsToo);
  CheckInfo ci(pos);
  Move bestMove = MOVE_NONE;
  int legalMoves = 0;
  // Evasions left out because they check back: searched after all if
  // nothing else was, so that no false mate is returned.
  Move checkingEvasions[InCheck ? MAX_MOVES : 1];
  int checkingEvasionCount = 0;

  // Step 7: the move loop.
  auto searchMove = [&](Move move, bool checkingMove) -> bool {
    ss->currentMove = move;
    pos.pushMoveStack(move);
    StateInfo st;
    pos.do_move(move, st, ci, checkingMove);
    const int nextChecks = InCheck ? checks + 1 : 0;
    const Value value = pos.checkers()
                            ? -quiescent_search<NT, true>(pos, ss + 1, -beta, -alpha, depth - ONE_PLY, nextChecks)
                            : -quiescent_search<NT, false>(pos, ss + 1, -beta, -alpha, depth - ONE_PLY, nextChecks);
    pos.undo_move(move);
    pos.popMoveStack();
    VORN_ASSERT(value > -VALUE_INFINITE && value < VALUE_INFINITE);

    if (value > bestValue) {
      bestValue = value;
      if (value > alpha) {
        if (value >= beta) {
          TT->store(posKey, value_to_tt(value, ss->ply), BOUND_LOWER, ttDepth, move, eval, ss->staticMargin);
          return true;
        }
        alpha = value;
        bestMove = move;
      }
    }
    return false;
  };

  for (Move move; (move = mp.get_next_move()) != MOVE_NONE;) {
    VORN_ASSERT(is_ok(move));
    // The table's line for the position after the move is loaded while
    // the move is judged.
    TT->prefetch(pos.key_after(move));
    const bool checkingMove = pos.move_attacks_leader(move, ci);
    const bool winsSiege = pos.isSiege1WinMove(move);
    MoveExchange exchange(pos, move);

    if (NT == NODE_NONPV && !InCheck && !siegeAlert && !winsSiege) {
      // Futility: a capture that cannot lift the score to beta even with
      // the captured piece and a margin is not tried.
      if (!checkingMove && move != ttMove && hasMaterial && type_of(move) == NORMAL) {
        const Value futilityValue = futilityFloor + PieceValue[1][pos.piece_on(to_square(move))];
        if (futilityValue < beta) {
          bestValue = std::max(bestValue, futilityValue);
          continue;
        }
        if (depth < DEPTH_ZERO && futilityFloor < beta && exchange.see() <= VALUE_ZERO) {
          bestValue = std::max(bestValue, futilityFloor);
          continue;
        }
      }

      // Quiet checks that lead nowhere (tested before the exchange, which
      // costs more: either test alone drops the move).
      if (type_of(move) == NORMAL && pos.is_empty(to_square(move)) && move != ttMove && checkingMove &&
          SwordValueMg / 4 + eval < beta && !check_is_dangerous(pos, move, futilityFloor, beta))
        continue;

      // Moves that lose material.
      if (move != ttMove && type_of(move) != PROMOTION && exchange.see_sign() < 0)
        continue;
    }

    // Evasions that lose material once something holds.
    if (NT == NODE_NONPV && InCheck && bestValue > -VALUE_MATE_LIMIT && pos.is_empty(to_square(move)) &&
        move != ttMove && type_of(move) != PROMOTION && !winsSiege && exchange.see_sign() < 0)
      continue;

    if (!pos.pl_move_is_legal(move, ci.pinned))
      continue;
    ++legalMoves;

    // A chain of checks stops after one checking evasion.
    if (InCheck && checks > 0 && checkingMove) {
      checkingEvasions[checkingEvasionCount++] = move;
      continue;
    }

    if (searchMove(move, checkingMove))
      return bestValue;
    if (winsSiege)
      break;
  }

  if (InCheck && bestValue == -VALUE_INFINITE)
    for (int i = 0; i < checkingEvasionCount; ++i)
      if (searchMove(checkingEvasions[i], true))
        return bestValue;

  // Step 8: in check without a legal evasion is mate.
  if (InCheck && !legalMoves)
    return Value(-VALUE_MATE + ss->ply);

  // The captive about to be carried home, and nothing searched: the static
  // value is the best there is.
  if (bestValue == -VALUE_INFINITE) {
    Value margin;
    bestValue = Eval::evaluate(pos, margin);
  }

  // Step 9
  TT->store(posKey, value_to_tt(bestValue, ss->ply), PvNode && bestValue > oldAlpha ? BOUND_EXACT : BOUND_UPPER,
            ttDepth, PvNode && bestValue > oldAlpha ? bestMove : MOVE_NONE, eval, ss->staticMargin);

  VORN_ASSERT(bestValue > -VALUE_INFINITE && bestValue < VALUE_INFINITE);
  return bestValue;
}

}  // namespace

void Search::search_split_node(Position& pos, Stack* ss) {
  SplitNode* const sp = ss->sp;
  // The master has prepared the node; the copy only repeats the test that
  // the game goes on.
  Value decided;
  if (game_decided(pos, ss, decided))
    return;
  const NodePlan plan{pos.key(), MOVE_NONE, sp->nullThreat, VALUE_NONE, ss->eval, bool(pos.checkers()), false};
  switch (sp->nodeType) {
    case NODE_ROOT:
      search_moves<NODE_ROOT, true>(pos, ss, sp->alpha, sp->beta, sp->depth, *sp->mp, plan);
      break;
    case NODE_PV:
      search_moves<NODE_PV, true>(pos, ss, sp->alpha, sp->beta, sp->depth, *sp->mp, plan);
      break;
    case NODE_NONPV:
      search_moves<NODE_NONPV, true>(pos, ss, sp->alpha, sp->beta, sp->depth, *sp->mp, plan);
      break;
    default:
      VORN_ASSERT(false);
  }
}

// ---------------------------------------------------------------------------
// Start-up tables

void Search::init() {
  for (int hd = 1; hd < 64; ++hd)
    for (int mc = 1; mc < 64; ++mc) {
      const double pvRed = std::log(double(hd)) * std::log(double(mc)) / 3.0;
      const double nonPvRed = 0.33 + std::log(double(hd)) * std::log(double(mc)) / 2.25;
      Reductions[0][hd][mc] = int8_t(pvRed >= 1.0 ? std::floor(pvRed * int(ONE_PLY)) : 0);
      Reductions[1][hd][mc] = int8_t(nonPvRed >= 1.0 ? std::floor(nonPvRed * int(ONE_PLY)) : 0);
    }

  for (int d = 1; d < 16; ++d)
    for (int mc = 0; mc < 64; ++mc)
      FutilityMargins[d][mc] = 112 * int(std::log2(double(d * d) / 2) + 1.001) - 8 * mc + 45;

  for (int d = 0; d < 32; ++d)
    FutilityMoveCounts[d] = int(3.001 + 0.25 * std::pow(double(d), 2.0));
}

// ---------------------------------------------------------------------------
// Root moves and their principal variations

RootMove::RootMove(Move m) : score(-VALUE_INFINITE), lastScore(-VALUE_INFINITE) {
  pv[0] = m;
  pv[1] = MOVE_NONE;
}

namespace {

// A finished game ends a principal variation: a side without its leader
// or a captive carried home leaves nothing to play.
bool game_is_over(const Position& pos) {
  Color winner;
  return pos.noVorns() || (do_siege1 && pos.isSiege1Win(winner));
}

}  // namespace

void RootMove::extract_pv_from_tt(Position& pos) {
  StateInfo states[MAX_PLY + 1];
  int ply = 0;
  VORN_ASSERT(MoveList<LEGAL>(pos).contains(pv[0]));
  pos.do_move(pv[ply], states[ply]);
  ++ply;

  while (ply < MAX_PLY && !game_is_over(pos)) {
    const TTRecord* tte = TT->probe(pos.key());
    if (!tte)
      break;
    const Move m = tte->move();
    if (m == MOVE_NONE || !pos.is_tt_move_legal(m) || !pos.pl_move_is_legal(m, pos.pinned_pieces()))
      break;
    if (ply >= 2 && pos.is_draw<true, true>())
      break;
    pv[ply] = m;
    pos.do_move(pv[ply], states[ply]);
    ++ply;
  }
  pv[ply] = MOVE_NONE;
  while (ply)
    pos.undo_move(pv[--ply]);
}

// The table entries along the line get its moves back, so that the next
// iteration follows the line first even where other searches overwrote
// them.
void RootMove::insert_pv_in_tt(Position& pos) {
  StateInfo states[MAX_PLY + 1];
  int ply = 0;
  while (pv[ply] != MOVE_NONE) {
    const TTRecord* tte = TT->probe(pos.key());
    if (!tte || tte->move() != pv[ply])
      TT->store(pos.key(), VALUE_NONE, BOUND_NONE, DEPTH_NONE, pv[ply], VALUE_NONE, VALUE_NONE);
    VORN_ASSERT(MoveList<LEGAL>(pos).contains(pv[ply]));
    pos.do_move(pv[ply], states[ply]);
    ++ply;
  }
  while (ply)
    pos.undo_move(pv[--ply]);
}

void Search::set_root_moves(const Position& pos, const std::vector<Move>& searchMoves) {
  RootMoves.clear();
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    if (!searchMoves.empty() && std::find(searchMoves.begin(), searchMoves.end(), ms.move) == searchMoves.end())
      continue;
    // A move whose text reads back as another move (a declined promotion
    // shares its text with the promotion) could not be named by
    // "bestmove" or the game text: the root leaves it out.
    std::string text = move_to_uci(ms.move, false);
    if (move_from_uci(pos, text) == ms.move)
      RootMoves.emplace_back(ms.move);
  }
}

// ---------------------------------------------------------------------------
// Skill levels

Move Search::skill_pick(const RootMove* rootMoves, int count, int level, Value swordValue, RKISS& rng) {
  VORN_ASSERT(count > 0);
  const int64_t top = rootMoves[0].score;
  const int64_t variance = std::clamp<int64_t>(top - rootMoves[count - 1].score, 0, swordValue);
  const int64_t weakness = 120 - 2 * level;
  // Below every score, so that the first candidate is taken even when no
  // line was searched (all at -30001).
  Move best = MOVE_NONE;
  int64_t maxScore = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    int64_t s = rootMoves[i].score;
    if (i > 0 && rootMoves[i - 1].score > s + 2 * swordValue)
      break;
    const uint32_t r = rng.rand<uint32_t>();
    s += (std::max<int64_t>(top - s, 0) * weakness + variance * (r % weakness)) / 128;
    if (s > maxScore) {
      maxScore = s;
      best = rootMoves[i].pv[0];
    }
  }
  return best;
}

namespace {

// The weakened play of one search: below the top level the root searches
// at least four lines, picks its move once the iteration of depth
// level + 1 is done (or, stopped earlier, from the last scores) and plays
// it. The generator keeps its state from search to search; a random number
// of draws taken by the clock first makes the pick depend on the moment.
class Skill {
 public:
  explicit Skill(int lvl) : level(lvl) {}
  Skill(const Skill&) = delete;
  Skill& operator=(const Skill&) = delete;
  ~Skill() {
    if (!enabled())
      return;
    const Move m = best != MOVE_NONE ? best : select_move();
    const auto it = find_root_move(m);
    VORN_ASSERT(it != RootMoves.end());
    if (it != RootMoves.end())
      std::swap(RootMoves[0], *it);
  }

  bool enabled() const { return level < SKILL_LEVEL_MAX; }
  bool picks_at(int depth) const { return enabled() && depth == level + 1; }

  Move select_move() {
    static RKISS rng;
    for (int n = int(Time::now() % 50); n > 0; --n)
      rng.rand<uint32_t>();
    best = skill_pick(RootMoves.data(), PVSize, level, Value(SwordValueMg), rng);
    return best;
  }

 private:
  const int level;
  Move best = MOVE_NONE;
};

}  // namespace

// ---------------------------------------------------------------------------
// Stopping and pondering

namespace {

// The hand-over between the search's final wait and the command loop's
// "stop", "quit" and "ponderhit": both sides test and set their flags under
// the lock, so that no wake-up is lost between a test and a wait.
std::mutex PonderLock;
std::condition_variable PonderCond;

// The iterations found the time used up: while pondering the search goes
// on until "ponderhit" turns it into a timed search, which then stops.
void stop_when_allowed() {
  std::lock_guard<std::mutex> lock(PonderLock);
  if (Limits.ponder)
    Signals.stopAtPonderhit = true;
  else
    Signals.stop = true;
}

void wait_for_stop_or_ponderhit() {
  std::unique_lock<std::mutex> lock(PonderLock);
  if (Signals.stop || (!Limits.infinite && !Limits.ponder))
    return;
  Signals.stopAtPonderhit = true;
  PonderCond.wait(lock, [] { return Signals.stop || (!Limits.infinite && !Limits.ponder); });
}

}  // namespace

void Search::stop_search() {
  std::lock_guard<std::mutex> lock(PonderLock);
  Signals.stop = true;
  PonderCond.notify_all();
}

void Search::ponderhit() {
  std::lock_guard<std::mutex> lock(PonderLock);
  if (Signals.stopAtPonderhit)
    Signals.stop = true;
  else
    Limits.ponder = 0;
  PonderCond.notify_all();
}

void Search::check_time() {
  static int64_t lastInfoTime = Time::monotonic_now();
  const int64_t now = Time::monotonic_now();
  if (now - lastInfoTime >= 1000) {
    lastInfoTime = now;
    dbg_print();
  }

  // The first iteration always completes, so that even a clock run out
  // plays a searched move.
  if (!Signals.firstIterationDone)
    return;
  // The search threads stop themselves at a node limit by the root
  // position's count; with helpers the count of all of them decides.
  const int64_t nodes = Limits.nodes && Threads.size() > 1 ? Threads.nodes_searched() : 0;
  const SearchProgress progress{now - SearchTime, Signals.onFirstMove, Signals.rootFailLow, nodes};
  if (TimeMgr.time_is_up(Limits, progress))
    Signals.stop = true;
}

// ---------------------------------------------------------------------------
// The root search

namespace {

int64_t elapsed_time() { return Time::monotonic_now() - SearchTime; }

// The "info" lines of the principal variations, without a final line end.
// Lines not yet searched at this depth show the previous iteration.
std::string format_pv_to_uci(int depth, Value alpha, Value beta, Value* shownScore) {
  std::ostringstream s;
  total_nodes_searched = Threads.nodes_searched();
  const int64_t elapsed = elapsed_time() + 1;
  const size_t lines = std::min(RootMoves.size(), size_t(Settings.multiPV));
  int selDepth = 0;
  for (size_t i = 0; i < Threads.size(); ++i)
    selDepth = std::max(selDepth, Threads[i]->deepestPly.load());

  for (size_t i = 0; i < lines; ++i) {
    const bool updated = int(i) <= PVIdx;
    if (depth == 1 && !updated)
      continue;
    const Value v = updated ? RootMoves[i].score : RootMoves[i].lastScore;
    *shownScore = v;
    if (!Hooks.on_info)
      continue;
    if (s.tellp() > 0)
      s << "\n";
    s << "info depth " << (updated ? depth : depth - 1) << " seldepth " << selDepth << " score "
      << (int(i) == PVIdx ? score_to_uci(v, alpha, beta) : score_to_uci(v)) << " nodes " << total_nodes_searched
      << " nps " << total_nodes_searched * 1000 / elapsed << " time " << elapsed << " multipv " << i + 1 << " pv";
    for (int j = 0; RootMoves[i].pv[j] != MOVE_NONE; ++j)
      s << " " << move_to_uci(RootMoves[i].pv[j], false);
  }
  return s.str();
}

// A stack for a search from the root: zeroed, and the root's parent
// carries MOVE_NULL, so that the root makes no gain update.
void clear_stack(Stack (&stack)[STACK_SIZE]) {
  std::memset(static_cast<void*>(stack), 0, sizeof(stack));
  stack[0].currentMove = MOVE_NULL;
}

void print_info(const std::string& text) {
  if (!text.empty())
    Hooks.on_info(text);
}

// Appends to the search log when it is switched on.
template <class Writer>
void log_search(Writer write) {
  if (!Settings.searchLog)
    return;
  std::ostringstream log;
  write(log);
  // Only a regular file is appended to: a FIFO named as the log would hold
  // the search until something reads it.
  append_to_file(Settings.searchLogFile, log.str());
}

// The iterations: deeper and deeper searches of the root, each line of
// several principal variations in an aspiration window around its last
// score, until a limit, the clock or a stop ends them. best receives the
// root move to play.
void iterative_deepening(Stack* ss, RootMove& best, Value& shownScore, Skill& skill) {
  bool bestMoveNeverChanged = true;
  Value value = VALUE_ZERO;

  for (int depth = 1; depth <= MAX_PLY && !Signals.stop; ++depth) {
    if (depth > std::max(Limits.depth, 1) && Limits.depth)
      break;

    for (RootMove& rm : RootMoves)
      rm.lastScore = rm.score;
    const int prevChanges = BestMoveChanges;
    BestMoveChanges = 0;

    for (PVIdx = 0; PVIdx < PVSize && !Signals.stop; ++PVIdx) {
      Value alpha = -VALUE_INFINITE, beta = VALUE_INFINITE, delta = Value(16);
      const Value last = RootMoves[PVIdx].lastScore;
      if (depth >= 5 && std::abs(int(last)) < VALUE_KNOWN_WIN) {
        alpha = last - delta;
        beta = last + delta;
      }

      while (true) {
        value = main_search<NODE_ROOT>(RootPos, ss, alpha, beta, Depth(depth * ONE_PLY));
        std::stable_sort(RootMoves.begin() + PVIdx, RootMoves.end());
        for (int i = 0; i <= PVIdx; ++i)
          RootMoves[i].insert_pv_in_tt(RootPos);

        if (Signals.stop || (alpha < value && value < beta))
          break;
        if (elapsed_time() > 3000)
          print_info(format_pv_to_uci(depth, alpha, beta, &shownScore));

        // Outside the window: widen it on the side that failed, by more
        // each time, or open it fully around a decided game.
        if (std::abs(int(value)) >= VALUE_KNOWN_WIN) {
          alpha = -VALUE_INFINITE;
          beta = VALUE_INFINITE;
        } else if (value <= alpha) {
          {
            std::lock_guard<std::mutex> lock(PonderLock);
            Signals.rootFailLow = true;
            Signals.stopAtPonderhit = false;
          }
          alpha = std::max(alpha - delta, -VALUE_INFINITE);
        } else
          beta = std::min(beta + delta, VALUE_INFINITE);
        delta += delta / 2;
        VORN_ASSERT(alpha >= -VALUE_INFINITE && beta <= VALUE_INFINITE);
      }

      std::stable_sort(RootMoves.begin(), RootMoves.begin() + PVIdx + 1);
      if (PVIdx + 1 == PVSize || elapsed_time() > 3000)
        print_info(format_pv_to_uci(depth, alpha, beta, &shownScore));
      best = RootMoves[0];
    }
    if (Signals.stop)
      break;
    Signals.firstIterationDone = true;
    value = RootMoves[0].score;

    if (skill.picks_at(depth))
      skill.select_move();

    log_search([&](std::ostream& log) {
      log << format_readable_pv(RootPos, depth, value, elapsed_time(), RootMoves[0].pv) << std::endl;
    });

    if (BestMoveChanges && depth > 2)
      bestMoveNeverChanged = false;

    // A mate within the limit asked for ends the search (when pondering,
    // at "ponderhit"). The limit is any int a client sent: its plies are
    // counted in 64 bits.
    if (Limits.mate && value >= VALUE_MATE_LIMIT && 2 * int64_t(Limits.mate) >= VALUE_MATE - value)
      stop_when_allowed();

    if (uses_time_management(Limits) && !Signals.stopAtPonderhit) {
      if (depth >= 5 && depth <= 49 && PVSize == 1) {
        std::lock_guard<std::mutex> lock(Threads.timer_thread()->idleLock);
        TimeMgr.pv_instability(BestMoveChanges, prevChanges);
      }
      const int64_t elapsed = elapsed_time();
      const int64_t available = TimeMgr.available_time();
      // An iteration takes longer than all before it: one that cannot
      // finish is not started.
      bool stopNow = elapsed > available * 62 / 100;

      // An easy move: every other move is far worse, so more time would
      // change nothing.
      if (depth >= 12 && PVSize == 1 && !stopNow &&
          ((bestMoveNeverChanged && RootPos.state()->capturedPieceType != NO_TYPE) ||
           elapsed > available * 40 / 100)) {
        const Value rbeta = std::max(value - 2 * SwordValueMg, -VALUE_INFINITE + 1);
        ss->bannedMove = RootMoves[0].pv[0];
        ss->noNullMove = true;
        const Value v = main_search<NODE_NONPV>(RootPos, ss, rbeta - 1, rbeta, Depth(2 * depth - 6));
        ss->noNullMove = false;
        ss->bannedMove = MOVE_NONE;
        stopNow |= v < rbeta;
      }
      if (stopNow)
        stop_when_allowed();
    }

    // The clock may have run out during the first iteration, or since the
    // timer last looked.
    if (!Limits.ponder && TimeMgr.time_is_up(Limits, SearchProgress{elapsed_time(), false, Signals.rootFailLow, 0}))
      stop_when_allowed();
  }
}

}  // namespace

namespace {

// The end of every search: the move is tried for a siege win, a draw and
// the replies left, and when the line has no second move the reply comes
// from a one-ply search of the position after the move. The starter learns
// of both through its hooks.
void finish_search(const RootMove& best, Value shownScore) {
  SearchResult result;
  result.best = best.pv[0];
  result.ponder = result.best != MOVE_NONE ? best.pv[1] : MOVE_NONE;
  result.score = best.score;
  result.shownScore = shownScore;
  if (result.best == MOVE_NONE) {
    if (Hooks.on_finished)
      Hooks.on_finished(RootPos, result);
  } else {
    StateInfo st;
    RootPos.do_move(result.best, st);
    Color winner;
    result.siegeWon = RootPos.isSiegeWin(winner);
    result.drawn = RootPos.is_draw_gui<true, true>(&result.drawReason);
    if (Hooks.on_finished)
      Hooks.on_finished(RootPos, result);
    std::vector<Move> noRestriction;
    set_root_moves(RootPos, noRestriction);
    result.opponentCanMove = !RootMoves.empty();
    // The reply is a single line whatever the number of lines the search
    // showed.
    if (result.ponder == MOVE_NONE && result.opponentCanMove && !result.siegeWon && !result.drawn) {
      Stack stack[STACK_SIZE];
      clear_stack(stack);
      PVIdx = 0;
      PVSize = 1;
      main_search<NODE_ROOT>(RootPos, stack + 1, -VALUE_INFINITE, VALUE_INFINITE, ONE_PLY);
      std::stable_sort(RootMoves.begin(), RootMoves.end());
      result.ponder = RootMoves[0].pv[0];
    }
    RootPos.undo_move(result.best);
  }
  if (Hooks.on_bestmove)
    Hooks.on_bestmove(RootPos, result);
}

}  // namespace

namespace {

// The book, opened on demand by its first probe.
PolyglotBook Book;

// A move played without searching: one from the book, else, on a start
// board or that board after one white move, a safe opening move with a
// safe answer. Neither for a search without end or one for a mate, which
// ask for the search itself, nor for a search that must find its move
// itself. A move that is not a root move (outside "searchmoves") is left.
// Either is shown with the score of an even game.
bool move_without_search(RootMove& best, Value& shownScore) {
  if (Limits.searchOnly || !Settings.ownBook || Limits.infinite || Limits.mate)
    return false;

  Move m = MOVE_NONE, reply = MOVE_NONE;
  if (!Settings.bookFile.empty())
    m = Book.probe(RootPos, Settings.bookFile, Settings.bestBookMove);
  auto it = find_root_move(m);
  if (it == RootMoves.end() && RootPos.state()->pliesSinceNull <= 1) {
    std::srand(unsigned(Time::now()));
    m = RootPos.openingMoveWithinFirst2Moves(reply, startBoards[gameType], true);
    // In the second siege game White's fixed openings come without an
    // expected answer.
    if (do_siege2 && RootColor == WHITE)
      reply = MOVE_NONE;
    it = find_root_move(m);
  }
  if (it == RootMoves.end())
    return false;

  // The move goes first among the root moves, as a searched best move does.
  std::rotate(RootMoves.begin(), it, it + 1);
  best = RootMove(m);
  best.pv[1] = reply;
  best.pv[2] = MOVE_NONE;
  best.score = shownScore = VALUE_ZERO;
  return true;
}

}  // namespace

void Search::get_best_move() {
  read_search_options();
  total_nodes_searched = 0;
  Eval::total_nodes_evaluated = 0;
  pseudoLegalMoveCount = failedPseudoLegalMoves = failedPseudoLegalNormal = failedPseudoLegalDemotions = 0;
  failedPseudoLegalPromotions = failedPseudoLegalExchanges = failedPseudoLegalSiege1 = 0;
  seeCnt = 0;
  splitNodesStart = splitNodesLaunched = 0;
  RootPos.start_move_line();

  Value shownScore = -VALUE_INFINITE;
  RootMove best(MOVE_NONE);
  best.score = VALUE_ZERO;

  set_root_globals(RootPos);
  TimeMgr.init(Limits, RootPos.start_ply() + RootPos.state()->pliesSinceNull, RootColor);
  NodeLimit = Limits.nodes;
  for (size_t i = 0; i < Threads.size(); ++i)
    Threads[i]->deepestPly = 0;

  // A game already over has no move to play: the side without its leader,
  // or whose captive the other side carried home, has lost.
  Color siegeWinner;
  const bool decided = game_is_over(RootPos);
  if (decided)
    RootMoves.clear();

  if (RootMoves.empty()) {
    RootMoves.emplace_back(MOVE_NONE);
    const bool lost = RootPos.checkers() || RootPos.vorn_square(RootColor) == NO_SQUARE ||
                      (do_siege1 && RootPos.isSiege1Win(siegeWinner) && siegeWinner != RootColor);
    const bool won = decided && !lost;
    if (Hooks.on_info)
      Hooks.on_info("info depth 0 score " + score_to_uci(lost  ? -VALUE_MATE
                                                         : won ? VALUE_MATE
                                                               : VALUE_ZERO,
                                                         -VALUE_INFINITE, VALUE_INFINITE));
    best = RootMoves[0];
  } else if (!move_without_search(best, shownScore)) {
    // The value of a draw: without contempt a draw counts as a sword lost
    // for the side to move at the root; with it, that share of a sword
    // which the game phase leaves of the factor.
    const int contempt = Settings.contempt;
    const Value c = contempt == 0 || Settings.analyseMode ? Value(SwordValueMg)
                                                          : Value(int(Material::game_phase(RootPos)) *
                                                                  (contempt * SwordValueMg / 100) / PHASE_MIDGAME);
    DrawValue[RootColor] = -c;
    DrawValue[~RootColor] = c;

    log_search([](std::ostream& log) {
      log << "\nSearching: " << RootPos.fen(VORN_NOTATION) << "\ninfinite: " << Limits.infinite
          << " ponder: " << int(Limits.ponder) << " time: " << Limits.time[RootColor]
          << " increment: " << Limits.inc[RootColor] << " moves to go: " << Limits.movestogo << std::endl;
    });

    Threads.useSleepingThreads = Settings.sleepingThreads;
    Threads.timer_thread()->set_interval(TimeMgr.timer_interval(Limits));

    Stack stack[STACK_SIZE];
    clear_stack(stack);
    BestMoveChanges = 0;
    TT->new_search();
    H.clear();

    // A weakened engine chooses among at least four lines.
    const int level = Settings.skillLevel;
    PVSize = std::max(Settings.multiPV, 1);
    if (level < SKILL_LEVEL_MAX)
      PVSize = std::max(PVSize, 4);
    PVSize = std::min(PVSize, int(RootMoves.size()));

    {
      Skill skill(level);
      iterative_deepening(stack + 1, best, shownScore, skill);
    }
    // The skill's pick stands first now.
    if (level < SKILL_LEVEL_MAX || (best.pv[0] == MOVE_NONE && RootMoves[0].pv[0] != MOVE_NONE))
      best = RootMoves[0];

    Threads.timer_thread()->set_interval(0);
    Threads.useSleepingThreads = true;

    log_search([](std::ostream& log) {
      const int64_t elapsed = elapsed_time();
      log << "Nodes: " << RootPos.nodes_searched()
          << "\nNodes/second: " << RootPos.nodes_searched() * 1000 / (elapsed + 1)
          << "\nBest move: " << move_to_san(RootPos, RootMoves[0].pv[0]) << "\nPonder move: ";
      // The reply is written in the position after the best move; a line
      // without one gives "(none)", the short form of a missing move.
      if (RootMoves[0].pv[1] != MOVE_NONE) {
        StateInfo st;
        RootPos.do_move(RootMoves[0].pv[0], st);
        log << move_to_san(RootPos, RootMoves[0].pv[1]);
        RootPos.undo_move(RootMoves[0].pv[0]);
      } else
        log << move_to_san(RootPos, MOVE_NONE);
      log << std::endl;
    });
  }

  // An infinite or pondering search keeps its result until told to stop.
  wait_for_stop_or_ponderhit();

  finish_search(best, shownScore);
}
