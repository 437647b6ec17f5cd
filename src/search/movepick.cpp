// The staged move picker. Each sequence of stages starts with the table
// move (when it is a move of this position) and ends in the stop stage.
#include "movepick.h"

#include <iostream>
#include <utility>

#include "history.h"
#include "misc.h"
#include "notation.h"
#include "piecevalues.h"

namespace {

enum Stage {
  MAIN_TT,             // main search: the table move
  GOOD_CAPTURES,       // captures that do not lose more than the threshold
  KILLERS,             // the two killers of the node
  QUIETS_FIRST,        // the quiet moves with a good history, sorted
  QUIETS_REST,         // the others, sorted only deep in the tree
  BAD_CAPTURES,        // the deferred captures, first deferred first
  EVASION_TT,          // in check: the table move
  EVASIONS_STAGE,      // the evasions
  QCHECKS_TT,          // quiescence near the horizon: the table move
  QCHECKS_CAPTURES,    // captures
  QUIET_CHECKS_STAGE,  // quiet moves that give check
  QSEARCH_TT,          // quiescence deeper: the table move
  QSEARCH_CAPTURES,    // captures
  PROBCUT_TT,          // ProbCut: the table move
  PROBCUT_CAPTURES,    // captures that gain more than the threshold
  RECAPTURE_START,     // far below the horizon: no table move
  RECAPTURES,          // captures onto the recapture square
  QQUIETS_TT,          // quiescence with quiet moves: the table move
  QQUIETS_CAPTURES,    // captures
  QQUIETS_QUIETS,      // quiet moves in generation order
  STOP
};

// The middle-game value of a piece of colour c and type pt; none is worth 0.
inline int value_of(Color c, PieceType pt) { return pt == NO_TYPE ? 0 : int(PieceValue[0][piece_of(c, pt)]); }
inline int value_of(Piece pc) { return pc == NO_PIECE ? 0 : int(PieceValue[0][pc]); }

// Scans from first to last, keeps the first entry with the highest score,
// swaps it into first and returns it.
inline MoveStack* pick_best(MoveStack* first, MoveStack* last) {
  MoveStack* best = first;
  for (MoveStack* it = first + 1; it < last; ++it)
    if (it->score > best->score)
      best = it;
  std::swap(*first, *best);
  return first;
}

// Whether m takes an enemy piece off its destination (a capture, a capture
// promotion, a demotion of a piece).
inline bool takes_enemy_piece(const Position& pos, Move m) {
  const Piece victim = pos.piece_on(to_square(m));
  return victim != NO_PIECE && color_of(victim) != pos.side_to_move();
}

}  // namespace

void MoveManager::sort(MoveStack* first, MoveStack* last) {
  for (MoveStack* p = first + 1; p < last; ++p) {
    const MoveStack tmp = *p;
    MoveStack* q = p;
    for (; q != first && (q - 1)->score < tmp.score; --q)
      *q = *(q - 1);
    *q = tmp;
  }
}

// The table move, when it is a move of this position, takes the buffer's
// first slot, so the table-move stage yields it once.
void MoveManager::use_tt_move(Move ttm) {
  ttMove = ttm;
  moves[0].move = ttm;
  moves[0].score = 0;
  cur = moves;
  lastMove = moves + (ttm != MOVE_NONE);
}

MoveManager::MoveManager(Position& p, Move ttm, Depth d, const History& h, Search::Stack* s, Value beta)
    : pos(p),
      H(h),
      ss(s),
      depth(d),
      captureThreshold(VALUE_ZERO),
      recaptureTarget(NO_SQUARE),
      quietsToo(false),
      towerPenalised(false),
      badCaptureEnd(moves + BUFFER_SIZE - 1) {
  VORN_ASSERT(d > DEPTH_ZERO);
  lastNonCapture = captureBegin = captureEnd = moves;
  killers[0].move = killers[1].move = MOVE_NONE;
  killers[0].score = killers[1].score = 0;
  if (pos.checkers())
    phase = EVASION_TT;
  else {
    phase = MAIN_TT;
    killers[0].move = ss->killers[0];
    killers[1].move = ss->killers[1];
    // Behind by more than a sword near the leaves: a capture that loses up
    // to a sword may still bring the score back; ahead of beta, a capture
    // may give back the surplus.
    if (ss->eval < beta - SwordValueMg && d <= Depth(5))
      captureThreshold = Value(-SwordValueMg);
    else if (ss->eval > beta)
      captureThreshold = beta - ss->eval;
  }
  use_tt_move(ttm != MOVE_NONE && pos.is_tt_move_legal(ttm) ? ttm : MOVE_NONE);
}

MoveManager::MoveManager(Position& p, Move ttm, Depth d, const History& h, Square sq, bool quiets)
    : pos(p),
      H(h),
      ss(nullptr),
      depth(d),
      captureThreshold(VALUE_ZERO),
      recaptureTarget(NO_SQUARE),
      quietsToo(quiets),
      towerPenalised(false),
      badCaptureEnd(moves + BUFFER_SIZE - 1) {
  VORN_ASSERT(d <= DEPTH_ZERO);
  lastNonCapture = captureBegin = captureEnd = moves;
  killers[0].move = killers[1].move = MOVE_NONE;
  killers[0].score = killers[1].score = 0;
  // The quiescence search plays no exchanges, not even the table's.
  bool usable = ttm != MOVE_NONE && pos.is_tt_move_legal(ttm) && type_of(ttm) != EXCHANGE;
  if (pos.checkers())
    phase = EVASION_TT;
  else if (quietsToo)
    phase = QQUIETS_TT;
  else if (d >= Depth(-3))
    phase = QCHECKS_TT;
  else if (d >= Depth(-9)) {
    phase = QSEARCH_TT;
    // Without checks, a plain table move is wanted only when it captures.
    if (usable && type_of(ttm) == NORMAL && !takes_enemy_piece(pos, ttm))
      usable = false;
  } else {
    phase = RECAPTURE_START;
    recaptureTarget = sq;
    usable = false;
  }
  use_tt_move(usable ? ttm : MOVE_NONE);
}

MoveManager::MoveManager(Position& p, Move ttm, const History& h, PieceType capturedPieceType)
    : pos(p),
      H(h),
      ss(nullptr),
      depth(DEPTH_ZERO),
      recaptureTarget(NO_SQUARE),
      quietsToo(false),
      towerPenalised(false),
      phase(PROBCUT_TT),
      badCaptureEnd(moves + BUFFER_SIZE - 1) {
  VORN_ASSERT(!pos.checkers());
  lastNonCapture = captureBegin = captureEnd = moves;
  killers[0].move = killers[1].move = MOVE_NONE;
  killers[0].score = killers[1].score = 0;
  captureThreshold = capturedPieceType == NO_TYPE ? VALUE_ZERO : PieceValue[0][capturedPieceType];
  const bool usable = ttm != MOVE_NONE && pos.is_tt_move_legal(ttm) && takes_enemy_piece(pos, ttm) &&
                      pos.see(ttm) > captureThreshold;
  use_tt_move(usable ? ttm : MOVE_NONE);
}

void MoveManager::rate_captures() {
  const Color us = pos.side_to_move();
  const Color them = ~us;
  for (MoveStack* it = cur; it != lastMove; ++it) {
    const Move m = it->move;
    const Square from = from_square(m), to = to_square(m);
    const Piece mover = pos.piece_on(from);
    const Piece victim = pos.piece_on(to);
    const int moverType = int(type_of(mover));
    switch (type_of(m)) {
      case PROMOTION:
        it->score = value_of(victim) + value_of(us, pos.promotionType(mover, to, victim)) - moverType;
        break;
      case DEMOTION:
        if (victim == NO_PIECE) {
          // A tower square being breached: worth the knock-out bonus on
          // the mover's own half (siege 1) or at its own captive's tower
          // (siege 2).
          const Bitboard own = do_siege1 ? siege1BoardHalf[us] : do_siege2 ? pos.siege2_tower_start_bb(us) : 0;
          it->score = (own & to) ? SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS : 0;
        } else {
          const PieceType lowered = pos.demotionType(victim);
          if (lowered == NO_TYPE && debug_demotion) {
            std::cout << pos.pretty() << "MP:rate_captures(), demotionType? m=" << move_to_uci(m, false) << "\n";
            pos.displayPieceLists(true);
          }
          it->score = value_of(victim) - moverType - value_of(color_of(victim), lowered);
        }
        break;
      case EXCHANGE: {
        PieceType moverNew = NO_TYPE;
        const PieceType targetNew = pos.exchangeType(mover, victim, moverNew);
        it->score = value_of(us, targetNew) + value_of(us, moverNew) - value_of(victim) - value_of(mover);
        if ((targetNew == NO_TYPE || moverNew == NO_TYPE) && debug_demotion) {
          std::cout << pos.pretty() << "MP:rate_captures(), exchangeType? m=" << move_to_uci(m, false)
                    << " it->score=" << it->score << " demotion=" << int(targetNew)
                    << " promotion=" << int(moverNew) << "\n";
          pos.traceMoveStack();
        }
        break;
      }
      default:
        it->score = value_of(victim) - moverType;
        break;
    }
    if (pos.isSiege1WinMove(m)) {
      it->score = 15000;
      continue;
    }
    if (siege_type_of(m) == CAPTIVE_PICKUP)
      it->score += Position::getSiege1CaptiveValue(mover);
    if (do_siege2) {
      // Carrying a live captive off its square onto a drop-off square of
      // the mover frees our own leader or takes the enemy's chance away.
      if ((pos.siege1_win_bb(us) & to) && pos.siege2_captive_alive(us) && !pos.siege2_captive_released(us) &&
          from == pos.siege2_captive_square(us))
        it->score += VornValueMg;
      if ((pos.siege1_win_bb(us) & to) && pos.siege2_captive_alive(them) && !pos.siege2_captive_released(them) &&
          from == pos.siege2_captive_square(them))
        it->score -= VornValueMg;
    }
  }
}

void MoveManager::rate_noncaptures() {
  towerPenalised = false;
  for (MoveStack* it = cur; it != lastMove; ++it) {
    const Move m = it->move;
    const Piece mover = pos.piece_on(from_square(m));
    if ((do_siege1 || do_siege2) && (pos.towers() & to_square(m))) {
      // Walking into an intact tower square takes the piece off the board.
      it->score = -value_of(mover);
      towerPenalised = true;
    } else
      it->score = H.value(mover, to_square(m));
    if (siege_type_of(m) == CAPTIVE_PICKUP) {
      // Picking up the captive is a capture-category move.
      std::cout << pos.pretty();
      pos.traceMoveStack();
      std::cout << move_to_uci(m, false) << " " << square_to_string(pos.siege1_captive_square()) << ","
                << square_to_string(pos.siege2_captive_square(WHITE)) << ","
                << square_to_string(pos.siege2_captive_square(BLACK)) << "," << pos.siege2_captive_alive(WHITE)
                << "," << pos.siege2_captive_alive(BLACK) << std::endl;
      sync_cout << generated_moves_text<QUIETS>("MP:quiets(1)", pos) << sync_endl;
      sync_cout << generated_moves_text<CAPTURES>("MP:captures(1)", pos) << sync_endl;
    }
  }
}

void MoveManager::rate_evasions() {
  if (lastMove - cur < 2)
    return;
  for (MoveStack* it = cur; it != lastMove; ++it) {
    const Move m = it->move;
    const Square to = to_square(m);
    const Piece mover = pos.piece_on(from_square(m));
    if ((pos.towers() & to) && type_of(m) != DEMOTION)
      it->score = -value_of(mover);
    else if (pos.isSiege1WinMove(m))
      it->score = 15000;
    else {
      const int s = pos.see_sign(m);
      if (s < 0)
        it->score = s - 2000;
      else if (!pos.is_empty(to))
        it->score = value_of(pos.piece_on(to)) + 2000 - int(type_of(mover));
      else
        it->score = H.value(mover, to);
    }
  }
}

bool MoveManager::in_capture_list(Move m) const {
  for (const MoveStack* it = captureBegin; it != captureEnd; ++it)
    if (it->move == m)
      return true;
  return false;
}

void MoveManager::generate_next_moves() {
  switch (phase) {
    case BAD_CAPTURES:
    case EVASIONS_STAGE:
    case QUIET_CHECKS_STAGE:
    case QSEARCH_CAPTURES:
    case PROBCUT_CAPTURES:
    case RECAPTURES:
    case QQUIETS_QUIETS:
      phase = STOP;
      break;
    default:
      VORN_ASSERT(phase >= MAIN_TT && phase < STOP);
      ++phase;
  }

  switch (phase) {
    case GOOD_CAPTURES:
      captureBegin = cur = lastMove;
      captureEnd = lastMove = generate<CAPTURES>(pos, cur);
      rate_captures();
      return;
    case QCHECKS_CAPTURES:
    case QSEARCH_CAPTURES:
    case PROBCUT_CAPTURES:
    case RECAPTURES:
    case QQUIETS_CAPTURES:
      cur = lastMove;
      lastMove = generate<CAPTURES>(pos, cur);
      rate_captures();
      return;
    case KILLERS:
      cur = killers;
      lastMove = killers + 2;
      return;
    case QUIETS_FIRST: {
      cur = moves;
      lastMove = lastNonCapture = generate<QUIETS>(pos, moves);
      rate_noncaptures();
      // The promising quiets to the front, by exchanges from both ends.
      const int floor = (do_siege1 || do_siege2) && towerPenalised ? 0 : 1;
      MoveStack* first = moves;
      MoveStack* last = lastNonCapture;
      while (true) {
        while (first != last && first->score >= floor)
          ++first;
        if (first == last)
          break;
        do
          --last;
        while (first != last && last->score < floor);
        if (first == last)
          break;
        std::swap(*first, *last);
        ++first;
      }
      lastMove = first;
      sort(moves, lastMove);
      return;
    }
    case QUIETS_REST:
      cur = lastMove;
      lastMove = lastNonCapture;
      if (depth >= Depth(6))
        sort(cur, lastMove);
      return;
    case BAD_CAPTURES:
      cur = moves + BUFFER_SIZE - 1;
      lastMove = badCaptureEnd;
      return;
    case EVASIONS_STAGE:
      cur = lastMove;
      lastMove = generate<EVASIONS>(pos, cur);
      rate_evasions();
      return;
    case QUIET_CHECKS_STAGE:
      cur = moves;
      lastMove = generate<QUIET_CHECKS>(pos, moves);
      return;
    case QQUIETS_QUIETS:
      cur = moves;
      lastMove = generate<QUIETS>(pos, moves);
      rate_noncaptures();
      return;
    case STOP:
      lastMove = cur + 1;  // no further stage
      return;
    default:
      VORN_ASSERT(false);
  }
}

Move MoveManager::get_next_move() {
  while (true) {
    while (cur == lastMove)
      generate_next_moves();

    Move m;
    switch (phase) {
      case MAIN_TT:
      case EVASION_TT:
      case QCHECKS_TT:
      case QSEARCH_TT:
      case PROBCUT_TT:
      case QQUIETS_TT:
        ++cur;
        return ttMove;

      case GOOD_CAPTURES:
        m = pick_best(cur++, lastMove)->move;
        if (m != ttMove) {
          VORN_ASSERT(captureThreshold <= 0);
          if (pos.see_sign(m) >= captureThreshold)
            return m;
          // Losing material: tried after every quiet move.
          (badCaptureEnd--)->move = m;
        }
        break;

      case KILLERS:
        m = (cur++)->move;
        if (m != MOVE_NONE && m != ttMove && pos.is_tt_move_legal(m) && pos.is_empty(to_square(m)) &&
            !in_capture_list(m) && (cur - 1 == killers || m != killers[0].move))
          return m;
        // Not returned here, so not to be skipped among the quiets.
        (cur - 1)->move = MOVE_NONE;
        break;

      case QUIETS_FIRST:
      case QUIETS_REST:
        m = (cur++)->move;
        if (m != ttMove && m != killers[0].move && m != killers[1].move)
          return m;
        break;

      case BAD_CAPTURES:
        return (cur--)->move;

      case EVASIONS_STAGE:
        m = pick_best(cur++, lastMove)->move;
        if (m != ttMove)
          return m;
        break;

      case QCHECKS_CAPTURES:
      case QSEARCH_CAPTURES:
      case QQUIETS_CAPTURES:
        m = pick_best(cur++, lastMove)->move;
        if (m != ttMove && type_of(m) != EXCHANGE)
          return m;
        break;

      case PROBCUT_CAPTURES:
        m = pick_best(cur++, lastMove)->move;
        if (m != ttMove && pos.see(m) > captureThreshold)
          return m;
        break;

      case RECAPTURES:
        m = pick_best(cur++, lastMove)->move;
        if (type_of(m) != EXCHANGE && (pos.isSiege1WinMove(m) || to_square(m) == recaptureTarget))
          return m;
        break;

      case QUIET_CHECKS_STAGE:
      case QQUIETS_QUIETS:
        m = (cur++)->move;
        if (m != ttMove)
          return m;
        break;

      case STOP:
        return MOVE_NONE;

      default:
        VORN_ASSERT(false);
        return MOVE_NONE;
    }
  }
}
