// Static exchange evaluation: what a move gains once every capture on the
// square it contests has been played out, each side always taking with its
// least valuable piece and either side free to stop. The game adds to the
// usual swap list: magicians take part by demoting instead of capturing,
// the leader comes last, pieces promote along the way, and the move types
// in which the acting piece stays put (demotion, exchange) and the siege
// moves (walking into a tower, breaching it, picking up the captive,
// dropping it off) are valued too. It runs for many captures at every node
// of the search, so it works on bitboards alone and makes no move.
#include <algorithm>
#include <cstdint>
#include <iostream>

#include "misc.h"
#include "piecevalues.h"
#include "position.h"

int SeePieceTypeOrder[2][16];
thread_local int64_t seeCnt = 0;

namespace {

// The longest swap list: far more entries than there are pieces that can
// reach one square in any army, except in a crowded set-up, where the
// sequence simply ends when the list is full.
constexpr int SWAP_LIST_SIZE = 32;

// The types of the order rows; entries 12-15 of a row are never walked.
constexpr int ORDER_TYPES = VORN_SWORD + 1;

// What a leader's side loses when its leader is taken: far more than any
// exchange can win, so the side never makes a capture that exposes it.
inline int leader_loss() { return 16 * pieceValues[BONDSMAN][0]; }

inline int value_of(PieceType pt) { return PieceValue[0][pt]; }

// The attackers of s on the type sets of the sequence: the line-3 terms
// are looked up only when a bondsman or vorn stands among the blockers on
// one of those squares, as attackers_to does.
inline Bitboard see_attackers(Square s, Bitboard blockers, const Bitboard* types) {
  return attackers_of(s, blockers, types, blockers & (types[BONDSMAN] | types[VORN]));
}

// The blockable attackers of s that a capturer leaving its square reveals.
inline Bitboard revealed_attackers(Square s, Bitboard blockers, const Bitboard* types) {
  return sliding_attackers_of(s, blockers, types, blockers & (types[BONDSMAN] | types[VORN]));
}

// Swords and vorn swords may not take a mount unless the rule lets them.
inline bool may_take(PieceType attacker, PieceType victim) {
  return sword_can_capture_sliders || !isMountPieceType(victim) || (attacker != SWORD && attacker != VORN_SWORD);
}

// The types a magician cannot lower any further.
constexpr bool undemotable(PieceType pt) { return pt == SWORD || pt == MAGICIAN1 || pt == VORN_SWORD; }

}  // namespace

// A side with several leaders offers its pieces cheapest first, but its
// magicians right after the five cheapest types: they stay on their squares
// when they demote, so using them early costs nothing. Sorted by value with
// ties in type order.
void setSEECaptureOrder() {
  PieceValueType sorted[ORDER_TYPES];
  for (int i = 0; i < ORDER_TYPES; ++i) {
    const PieceValueType e{i, value_of(PieceType(i))};
    int j = i;
    for (; j > 0 && sorted[j - 1].value > e.value; --j)
      sorted[j] = sorted[j - 1];
    sorted[j] = e;
  }

  const auto magician = [](int pt) { return pt == MAGICIAN || pt == MAGICIAN2; };
  int order[ORDER_TYPES];
  int n = 0;
  for (int i = 0; i < 5; ++i)
    order[n++] = sorted[i].type;
  // Magicians among the five cheapest are already placed: no type is
  // listed twice, whatever the values.
  for (int i = 5; i < ORDER_TYPES; ++i)
    if (magician(sorted[i].type))
      order[n++] = sorted[i].type;
  for (int i = 5; i < ORDER_TYPES; ++i)
    if (!magician(sorted[i].type))
      order[n++] = sorted[i].type;

  for (int i = 0; i < 16; ++i) {
    SeePieceTypeOrder[0][i] = i < ORDER_TYPES ? i : 0;
    SeePieceTypeOrder[1][i] = i < ORDER_TYPES ? order[i] : 0;
  }
}

// Taking a piece worth at least the mover cannot lose, whatever follows.
bool Position::takes_at_least_its_worth(Move m) const {
  return PieceValue[0][board[to_square(m)]] >= PieceValue[0][board[from_square(m)]];
}

Value Position::see_sign(Move m) const {
  VORN_ASSERT(is_ok(m));
  return takes_at_least_its_worth(m) ? Value(1) : see(m);
}

// The contested square as the exchange sees it once the move is made.
struct Position::SeeView {
  // The type sets are the position's own unless the move changes a piece
  // that can attack the contested square; then they point to the changed
  // copy. The colour sets are always the view's own.
  const Bitboard* types;
  Bitboard typeCopy[PIECE_TYPE_NB];
  Bitboard colors[2];
  Bitboard occ;
  Bitboard towerSquares;
  Bitboard attackers;  // of the contested square, both sides
  Square X;            // the contested square
  Color them;          // the side that takes first
  PieceType onX;       // the type counted on the contested square
  int bonus;           // what picking up the captive is worth
  int firstGain;       // the swap list's first entry: what the move gains
};

Value Position::see(Move m) const {
  SeeView view;
  if (const std::optional<Value> settled = see_view(m, view))
    return *settled;
  return see_swap(view);
}

// The view of the board once m is made (steps 1 to 4), or the value of m
// itself when no swap can follow (step 5): a move into an intact tower, a
// demotion or exchange that changes nothing, no enemy attacker.
std::optional<Value> Position::see_view(Move m, SeeView& v) const {
  VORN_ASSERT(is_ok(m));
  const Square from = from_square(m), to = to_square(m);
  const Piece mover = board[from];
  VORN_ASSERT(mover != NO_PIECE);
  const PieceType p = type_of(mover);
  const Color us = color_of(mover), them = ~us;
  const Piece target = board[to];
  const PieceType t = type_of(target);
  const MoveType mt = type_of(m);
  const bool siege = do_siege1 || do_siege2;
  const bool intactTower = (towers() & to) != 0;

  v.types = byTypeBB;
  v.colors[WHITE] = byColorBB[WHITE];
  v.colors[BLACK] = byColorBB[BLACK];
  const auto copy_types = [&] {
    std::copy(std::begin(byTypeBB), std::end(byTypeBB), v.typeCopy);
    v.types = v.typeCopy;
  };
  v.occ = pieces();

  // Step 1. The view by move type
  PieceType demoted = NO_TYPE, newTarget = NO_TYPE, newMover = NO_TYPE, promoted = NO_TYPE;
  bool breach = false;
  switch (mt) {
    case DEMOTION:
      // A sword, magician1 or vorn sword has no lower type: only a piece
      // that can be lowered is asked for its demoted type.
      demoted = target != NO_PIECE && isDemotionPieceType(t) ? demotionType(target) : NO_TYPE;
      if (demoted == NO_TYPE) {
        if (siege && intactTower)
          breach = true;
        else {
          if (debug_demotion) {
            displayBoardOnly();
            traceMoveStack();
            sync_cout << "see: demotionType?" << sync_endl;
          }
          return VALUE_ZERO;
        }
      }
      // The demoted target stands on the contested square, which is not
      // its own attacker: its new type needs no edit.
      break;

    case EXCHANGE:
      if (target != NO_PIECE && isExchangePieceType(p))
        newTarget = exchangeType(mover, target, newMover);
      if (newTarget == NO_TYPE || newMover == NO_TYPE) {
        if (debug_demotion) {
          displayBoardOnly();
          traceMoveStack();
          sync_cout << "see: exchangeType? promotion=" << int(newMover) << " demotion=" << int(newTarget)
                    << sync_endl;
        }
        return VALUE_ZERO;
      }
      // The mover stays beside the target with its new type, and attacks
      // the square as that type.
      copy_types();
      v.typeCopy[p] ^= from;
      v.typeCopy[newMover] |= from;
      break;

    default:  // NORMAL, PROMOTION: the mover leaves its square
      // A piece that walks into an intact tower is lost.
      if (mt == NORMAL && siege && intactTower)
        return Value(-value_of(p));
      v.occ ^= from;
      if (mt == PROMOTION)
        promoted = promotionType(mover, to, target);
      break;
  }

  // Step 2. A successful drop-off in siege mode 2: the captive, freed as a
  // vorn, appears on the square the carrier left, when its side has no
  // vorn-type piece. The exchange is then fought over the vorn.
  const bool dropoff = do_siege2 && siege_type_of(m) == CAPTIVE_DROPOFF && (mt == NORMAL || mt == PROMOTION) &&
                       !hasVornTypePiece(sideToMove);
  v.X = to;
  if (dropoff) {
    copy_types();
    if (target != NO_PIECE) {
      v.typeCopy[t] ^= to;
      v.colors[them] ^= to;
    }
    v.typeCopy[p] ^= from;
    v.typeCopy[p] |= to;
    v.typeCopy[VORN] |= from;
    v.colors[us] |= to;
    v.occ |= to;
    v.X = from;
  }

  // Step 3. The attackers of the contested square
  v.towerSquares = towers();
  v.attackers = see_attackers(v.X, v.occ | v.towerSquares, v.types);

  // Step 4. Picking up the captive is worth its bonus.
  const int bonus = siege && siege_type_of(m) == CAPTIVE_PICKUP ? int(mg_value(siege1CaptivePickupValue[p])) : 0;

  // What the move itself gains, before the bonus and a freed vorn.
  int gain;
  switch (mt) {
    case NORMAL:
      gain = value_of(t);
      break;
    case PROMOTION:
      gain = value_of(t) + value_of(promoted) - value_of(p);
      break;
    case DEMOTION:
      if (!breach)
        gain = value_of(t) - value_of(demoted);
      else {
        // A breach on the breaker's own half (siege mode 1), or of the
        // tower of its own captive (mode 2), earns the knock-out bonus.
        const bool own = do_siege1 ? (siege1BoardHalf[sideToMove] & to) != 0
                                   : (siege2TowerBB[sideToMove] & to) != 0;
        gain = own ? SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS : 0;
      }
      break;
    default:
      gain = value_of(newTarget) + value_of(newMover) - value_of(t) - value_of(p);
      break;
  }

  // Step 5. No enemy attacker: the move's gain is final.
  if (!(v.attackers & v.colors[them])) {
    if (dropoff)
      return mt == PROMOTION ? Value(2 * (value_of(VORN) / 2) + 2 * bonus + gain) : Value(value_of(VORN) + gain);
    return Value(gain + (mt == NORMAL ? bonus : mt == PROMOTION ? 2 * bonus : 0));
  }

  v.them = them;
  v.bonus = bonus;
  v.firstGain = gain + (mt == NORMAL || mt == PROMOTION ? 2 * bonus : 0) + (dropoff ? value_of(VORN) : 0);
  // The type counted on the contested square: the piece that stands there
  // (a piece that promoted there counts at its new type), or, after a
  // demotion or an exchange, the acting piece as though it stood there.
  v.onX = mt == PROMOTION ? promoted : dropoff ? VORN : mt == EXCHANGE ? newMover : p;
  return std::nullopt;
}

// The swap list of the view (steps 6 to 8): each side in turn takes on the
// contested square with its least valuable piece, and either side stops
// when going on would lose.
Value Position::see_swap(const SeeView& v) const {
  ++seeCnt;

  const Bitboard* const types = v.types;
  const Bitboard* const colors = v.colors;
  const Square X = v.X;
  const Bitboard towerSquares = v.towerSquares;
  Bitboard occ = v.occ, attackers = v.attackers;
  int bonus = v.bonus;
  PieceType onX = v.onX;

  // Step 6. The swap list and each side's order
  int g[SWAP_LIST_SIZE];
  g[0] = v.firstGain;

  // Per side: the order in which it offers its pieces and the type from
  // which on its leader is offered instead. A side with several leaders
  // offers them like any piece, as losing one still leaves it a leader.
  const int* order[2];
  int limit[2];
  Square leaderSq[2];
  for (Color c = WHITE; c <= BLACK; ++c) {
    const bool many = hasMultipleLeaders(c);
    order[c] = SeePieceTypeOrder[many ? 1 : 0];
    leaderSq[c] = vorn_square(c);
    limit[c] = many || leaderSq[c] == NO_SQUARE ? ORDER_TYPES : int(type_of(board[leaderSq[c]]));
  }
  const Bitboard leaderTypes = types[BONDSMAN] | types[VORN] | types[VORN_ARCHER] | types[VORN_SWORD];

  // Step 7. Each side in turn takes on the contested square.
  Color side = v.them;
  int k = 1, n;
  while (true) {
    const PieceType victim = onX;
    g[k] = 2 * bonus + value_of(victim) - g[k - 1];

    // The least valuable piece of the side that can act on the victim.
    PieceType a = NO_TYPE;
    bool demotes = false, leaderCannot = false;
    for (int i = 1; i < ORDER_TYPES; ++i) {
      const PieceType y = PieceType(order[side][i]);
      if (int(y) >= limit[side]) {
        // The leader comes last, when it reaches the square and may take
        // what stands there; nothing leaves the occupancy, as the
        // sequence ends with its capture. A leader that does not reach it
        // (it may be the mover, already taken there) takes nothing.
        const Square ls = leaderSq[side];
        if ((attackers & occ & ls) && may_take(type_of(board[ls]), victim))
          a = type_of(board[ls]);
        else
          leaderCannot = true;
        break;
      }
      if (!may_take(y, victim))
        continue;
      const Bitboard candidates = attackers & colors[side] & types[y];
      if (!candidates)
        continue;
      const Square s = lsb(candidates);
      occ &= ~square_bb(s);
      if (isMagicianPieceType(y)) {
        // A magician cannot lower a sword, magician1 or vorn sword: it
        // takes no further part, and the side tries its next type.
        if (undemotable(victim))
          continue;
        a = y;
        demotes = true;
        break;
      }
      // The capturer's square is empty now: the pieces behind it reach on.
      attackers |= revealed_attackers(X, occ | towerSquares, types);
      a = y;
      break;
    }
    if (a == NO_TYPE) {
      // The side has no capture left. Its leader having been its last
      // resort, the list ends before this entry; a side with several
      // leaders, whose walk found nothing it can use, keeps the entry, as
      // its attackers of the square still count against the other side.
      n = leaderCannot ? k : k + 1;
      break;
    }

    PieceType next = a;
    if (demotes) {
      // The magician lowers the piece on the square instead of taking it.
      const PieceType lowered = demotionType(piece_of(~side, victim));
      attackers = see_attackers(X, occ | towerSquares, types);
      g[k] -= 2 * bonus + value_of(lowered);
    }

    attackers &= occ;
    const Bitboard others = attackers & colors[~side];

    // The leader's capture ends the sequence: if the other side can take
    // back, the leader is lost, which the side never risks. A side with
    // several leaders, another of which still reaches the square, gives
    // one up like any piece.
    if (isVornPieceType(a) && !(hasMultipleLeaders(side) && (attackers & colors[side] & leaderTypes))) {
      // Appending the entry of the leader's loss and backing it up is the
      // same as capping this entry by its negation.
      if (others)
        g[k] = std::min(g[k], -leader_loss());
      n = k + 1;
      break;
    }

    // A capture that promotes gains the difference; the promoted piece is
    // valued as the type it captured, or, on the enemy base, counted at
    // its base-promotion type.
    if (!demotes) {
      if (do_base_promotions && isBasePromotionPieceType(a) && a != MAGICIAN && (enemy_base[side] & X)) {
        g[k] += value_of(victim) - value_of(a);
        next = basePromotionType(a);
      } else if (do_promotions && promotes_by_capture(a, victim)) {
        g[k] += value_of(victim) - value_of(a);
        next = victim;
      }
    }

    // The list is full in a crowded set-up: the sequence ends there.
    if (!others || k + 1 == SWAP_LIST_SIZE) {
      n = k + 1;
      break;
    }
    if (demotes)
      // The pick-up bonus counts no further once a demotion is in the line.
      bonus = 0;
    onX = next;
    side = ~side;
    ++k;
  }

  // Step 8. Either side stops when going on would lose.
  while (--n)
    g[n - 1] = std::min(g[n - 1], -g[n]);
  return Value(g[0]);
}
