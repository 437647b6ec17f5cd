// Move generation. One routine per piece writes the moves of one piece in
// the fixed order (base promotions, capture promotions, demotions,
// exchanges, then the plain moves by ascending destination); the category
// chosen by the template parameter decides which of them are written, so
// every category is one pass over the piece lists with bitboard targets.
#include "movegen.h"

#include <iostream>

#include "misc.h"
#include "notation.h"

namespace {

constexpr bool isMountType(PieceType pt) { return pt == WARRIOR || pt == BONDSMAN || pt == VORN; }

constexpr bool isSwordType(PieceType pt) { return pt == SWORD || pt == VORN_SWORD; }

// What one call of the generator knows about the position, computed once.
struct GenState {
  const Position& pos;
  Color us, them;
  Bitboard friendly, enemy, occupied, towers;
  Bitboard enemyMounts;
  Square leaderSq;         // our leader's square (NO_SQUARE without one)
  bool multipleLeaders;    // we have several leaders
  bool inCheck;
  Bitboard evasionTargets;  // in check: the squares a non-leader move must reach
  bool siege;

  GenState(const Position& p, Color side)
      : pos(p),
        us(side),
        them(~us),
        friendly(p.pieces(us)),
        enemy(p.pieces(them)),
        occupied(p.pieces()),
        towers(p.towers()),
        enemyMounts((p.pieces(WARRIOR, BONDSMAN) | p.pieces(VORN)) & enemy),
        leaderSq(p.vorn_square(us)),
        multipleLeaders(p.hasMultipleLeaders(us)),
        inCheck(p.checkers() != 0),
        evasionTargets(~Bitboard(0)),
        siege(do_siege1 || do_siege2) {}
};

// The siege-2 captive carried from s: its colour, or NO_COLOR.
inline Color carriedCaptive(const Position& pos, Square s) {
  for (Color c = WHITE; c <= BLACK; ++c)
    if (pos.siege2_captive_square(c) == s && pos.siege2_captive_alive(c) && !pos.siege2_captive_released(c))
      return c;
  return NO_COLOR;
}

// Whether a move of siege kind sk onto an empty square belongs to the
// tactical moves: a pick-up, a siege-1 carry onto a win square of the
// mover, or a siege-2 drop-off that frees a captive.
inline bool siegeTactical(const GenState& g, Square from, Square to, SiegeType sk) {
  if (sk == CAPTIVE_PICKUP)
    return true;
  if (do_siege1)
    return sk == CAPTIVE_TRANSFER && (siege1WinBB[g.us] & to);
  if (sk == CAPTIVE_DROPOFF) {
    const Color c = carriedCaptive(g.pos, from);
    return c != NO_COLOR && !g.pos.hasVornTypePiece(c);
  }
  return false;
}

// Writes one move of type mt from `from` to `to` when its category is
// wanted: onto an enemy piece (or a demoted or exchanged piece) it is
// tactical; onto an empty square the siege kind decides.
template <GenType T>
inline MoveStack* emit(const GenState& g, MoveStack* list, Square from, Square to, MoveType mt, bool tactical) {
  SiegeType sk = SIEGE_NORMAL;
  if (g.siege) {
    sk = g.pos.siegeTypeOf(from, to, mt);
    if (!tactical && mt != DEMOTION)
      tactical = siegeTactical(g, from, to, sk);
  }
  constexpr bool wantTactical = T == CAPTURES || T == NON_EVASIONS || T == EVASIONS;
  constexpr bool wantQuiet = T == QUIETS || T == NON_EVASIONS || T == EVASIONS;
  if (tactical ? wantTactical : wantQuiet)
    (list++)->move = make_move(from, to, mt, sk);
  return list;
}

// The squares a piece walks to or captures on (no friendly piece), with the
// rules of which piece may stand where.
inline Bitboard plainReach(const GenState& g, Square from, Piece pc) {
  const Position& pos = g.pos;
  const PieceType pt = type_of(pc);
  const Bitboard blockers = g.occupied | g.towers;
  Bitboard b;
  switch (pt) {
    case SWORD:
    case VORN_SWORD:
      b = StepAttacksBB[pc][from] & ~g.friendly;
      if (!sword_can_capture_sliders)
        b &= ~g.enemyMounts;
      break;
    case ASSASSIN:
      b = _attacks_bb_assassin(from, blockers) & ~g.friendly;
      break;
    case ARCHER:
    case VORN_ARCHER:
      b = StepAttacksBB[pc][from] & ~g.friendly;
      break;
    case MAGICIAN1:
    case MAGICIAN:
      // They walk onto empty squares only and never into a tower (they
      // breach it instead).
      b = StepAttacksBB[ORTHOGONAL1_ROW][from] & ~g.occupied & ~g.towers;
      break;
    case MAGICIAN2:
      // A tower square in its demotion pattern is breached, not entered.
      b = attacks_bb_warrior(from, blockers) & ~g.occupied;
      if (do_demotions)
        b &= ~(g.towers & StepAttacksBB[pc][from]);
      break;
    case WARRIOR:
      b = attacks_bb_warrior(from, blockers) & ~g.friendly;
      break;
    case BONDSMAN:
      b = _attacks_bb_bondsman(pos, from, ~g.friendly, true) & ~g.friendly;
      break;
    case VORN:
      b = _attacks_bb_vorn(pos, from, ~g.friendly, true) & ~g.friendly;
      break;
    default:
      return 0;
  }
  if (g.towers) {
    // A single leader never walks into a tower, and in siege mode 1 no
    // vorn-type piece does.
    if ((from == g.leaderSq && !g.multipleLeaders) ||
        (do_siege1 && (pt == VORN || pt == VORN_ARCHER || pt == VORN_SWORD)))
      b &= ~g.towers;
    // A captive is not dropped off into a tower.
    else if (do_siege2) {
      const Color c = carriedCaptive(pos, from);
      if (c != NO_COLOR && (siege1WinBB[c] & from))
        b &= ~g.towers;
    }
  }
  return b;
}

// The friendly neighbours the captive holder on `from` may hand the captive
// to (none when `from` holds no captive, or in check).
inline Bitboard handOverTargets(const GenState& g, Square from, Piece pc) {
  if (!g.siege || !do_siege1_exchanges || g.inCheck)
    return 0;
  if (do_siege1) {
    if (g.pos.siege1_captive_square() != from)
      return 0;
  } else {
    const Color c = carriedCaptive(g.pos, from);
    // Leaving a drop-off square is a drop-off, never a hand-over.
    if (c == NO_COLOR || (siege1WinBB[c] & from))
      return 0;
  }
  Bitboard b = StepAttacksBB[ARCHER][from] & g.friendly;
  // Onto a piece it could exchange with, the square pair means the exchange.
  if (isExchangePieceType(type_of(pc))) {
    Bitboard t = b;
    while (t) {
      const Square s = pop_lsb(&t);
      if (formsExchange(g.pos, from, s))
        b ^= s;
    }
  }
  return b;
}

// The friendly neighbours the piece on `from` may exchange with.
inline Bitboard exchangeTargets(const GenState& g, Square from, Piece pc) {
  const PieceType pt = type_of(pc);
  if (!do_exchanges || g.inCheck || !isExchangePieceType(pt))
    return 0;
  Bitboard b = StepAttacksBB[ARCHER][from] & g.friendly;
  Bitboard result = 0;
  while (b) {
    const Square s = pop_lsb(&b);
    if (formsExchange(g.pos, from, s))
      result |= s;
  }
  return result;
}

// The capture-promotion squares among the enemy squares b of a piece of
// type pt.
inline Bitboard capturePromotionTargets(const GenState& g, PieceType pt, Bitboard b) {
  if (!do_promotions)
    return 0;
  const Bitboard mounts = g.enemyMounts;
  switch (pt) {
    case SWORD:
    case VORN_SWORD:
      return b & ((g.pos.pieces(ARCHER) & g.enemy) | (sword_can_capture_sliders ? mounts : 0));
    case ASSASSIN:
    case ARCHER:
    case VORN_ARCHER:
      return b & mounts;
    default:
      return 0;
  }
}

// Every move of the piece pc on `from` of category T. In check, a
// non-leader piece moves only onto the evasion targets (a drop-off, which
// may free a second leader, excepted) and gets no base promotions; the
// leader's moves into the enemy base are promotions only.
template <GenType T>
MoveStack* generatePiece(const GenState& g, MoveStack* list, Square from, Piece pc) {
  const PieceType pt = type_of(pc);
  const bool isLeader = from == g.leaderSq;
  Bitboard reach = plainReach(g, from, pc);

  Bitboard targets = ~Bitboard(0);
  if (T == EVASIONS && !isLeader) {
    const bool dropoff = do_siege2 && carriedCaptive(g.pos, from) != NO_COLOR &&
                         (siege1WinBB[carriedCaptive(g.pos, from)] & from);
    if (!dropoff)
      targets = g.evasionTargets;
  }
  reach &= targets;

  // 1. Base promotions
  Bitboard base = 0;
  if (do_base_promotions && isBasePromotionPieceType(pt) && !(T == EVASIONS && !isLeader)) {
    base = reach & enemy_base[g.us] & ~g.towers;
    if (pt == MAGICIAN)
      base &= ~g.occupied;
    Bitboard b = base;
    while (b)
      list = emit<T>(g, list, from, pop_lsb(&b), PROMOTION, true);
  }

  // 2. Capture promotions (in check they stay promotions, and then the
  // base decides the new type as always).
  Bitboard capPromo = capturePromotionTargets(g, pt, reach & g.enemy & ~base);
  {
    Bitboard b = capPromo;
    while (b)
      list = emit<T>(g, list, from, pop_lsb(&b), PROMOTION, true);
  }

  // 3. Demotions: enemy pieces (tactical) and, in a siege mode, intact tower
  // squares (quiet; they never end a check).
  if (do_demotions && (pt == MAGICIAN1 || pt == MAGICIAN || pt == MAGICIAN2)) {
    const Bitboard row = StepAttacksBB[pc][from];
    Bitboard victims = g.enemy & ~(g.pos.pieces(SWORD, MAGICIAN1) | g.pos.pieces(VORN_SWORD));
    if (!magician_can_demote_vorn)
      victims &= ~g.pos.pieces(VORN, VORN_ARCHER);
    Bitboard b = row & victims & targets;
    if (T != EVASIONS)
      b |= row & g.towers;
    while (b) {
      const Square s = pop_lsb(&b);
      list = emit<T>(g, list, from, s, DEMOTION, (g.enemy & s) != 0);
    }
  }

  // 4. Exchanges (never in check)
  if (T != EVASIONS) {
    Bitboard b = exchangeTargets(g, from, pc);
    while (b)
      list = emit<T>(g, list, from, pop_lsb(&b), EXCHANGE, true);
  }

  // 5. Plain moves and captures, with the captive hand-overs, by ascending
  // destination. A capture into the enemy base is only a promotion; an
  // empty base square is also a plain move (the promotion declined), except
  // for the leader in check.
  Bitboard plain = reach & ~capPromo & ~(base & g.enemy);
  if (T == EVASIONS && isLeader)
    plain &= ~base;
  Bitboard b = plain;
  if (T != EVASIONS && g.siege && do_siege1_exchanges)
    b |= handOverTargets(g, from, pc);
  while (b) {
    const Square s = pop_lsb(&b);
    list = emit<T>(g, list, from, s, NORMAL, (g.enemy & s) != 0);
  }
  return list;
}

// The order in which the piece types are generated; a bondsman leader is
// covered by the bondsman list, the vorn-type leader comes last.
constexpr PieceType GenerationOrder[] = {SWORD,   ASSASSIN, ARCHER, MAGICIAN,    MAGICIAN1, MAGICIAN2,
                                         WARRIOR, BONDSMAN, VORN,   VORN_ARCHER, VORN_SWORD};

// All pieces of the side to move, in generation order, skipping the square
// `skip` (the leader, already generated by the evasions).
template <GenType T>
MoveStack* generateAll(const GenState& g, MoveStack* list, Square skip) {
  for (const PieceType pt : GenerationOrder) {
    const Square* pl = g.pos.piece_list(g.us, pt);
    const Piece pc = piece_of(g.us, pt);
    for (int i = 0, n = g.pos.piece_count(g.us, pt); i < n; ++i)
      if (pl[i] != skip)
        list = generatePiece<T>(g, list, pl[i], pc);
  }
  return list;
}

// The squares a non-leader move must reach to end the check: for every
// checker its square and the squares through which it attacks (the
// squares between, or the first-step squares of a two-step route). A move
// has to answer every checker at once.
Bitboard evasionTargetSet(const Position& pos, Square k) {
  Bitboard result = ~Bitboard(0);
  Bitboard checkers = pos.checkers();
  while (checkers) {
    const Square c = pop_lsb(&checkers);
    int n;
    result &= SquareBB[c] | between_bb3(pos, c, k, n);
  }
  return result;
}

template <GenType T, Color Us>
MoveStack* generateFor(const Position& pos, MoveStack* list);

// Quiet moves that attack the enemy leader or threaten a siege win. Not in
// check; siege mode 2 goes through generate2.
template <Color Us>
MoveStack* generateQuietChecks(const Position& pos, MoveStack* list) {
  MoveStack* const first = list;
  MoveStack* const last = generateFor<QUIETS, Us>(pos, list);
  CheckInfo ci(pos);
  const bool theyLeadMany = pos.hasMultipleLeaders(~Us);
  const Siege1CheckInfo sci(pos);
  const Square holderSq = pos.siege1_captive_square();
  for (MoveStack* it = first; it != last; ++it) {
    const Move m = it->move;
    bool keep = !theyLeadMany && pos.move_attacks_leader(m, ci);
    if (!keep && sci.valid) {
      const Square from = from_square(m);
      keep = (from == holderSq && (sci.checkSquares[type_of(pos.piece_on(from))] & to_square(m))) ||
             (sci.dcCandidates & from);
    }
    if (keep)
      (list++)->move = m;
  }
  return list;
}

template <GenType T, Color Us>
MoveStack* generateFor(const Position& pos, MoveStack* list) {
  if constexpr (T == QUIET_CHECKS) {
    return generateQuietChecks<Us>(pos, list);
  } else {
    GenState g(pos, Us);
    if constexpr (T == EVASIONS) {
      // The leader first, then every other piece onto the target squares.
      const Square k = g.leaderSq;
      VORN_ASSERT(k != NO_SQUARE);
      g.evasionTargets = evasionTargetSet(pos, k);
      list = generatePiece<T>(g, list, k, pos.piece_on(k));
      return generateAll<T>(g, list, k);
    } else
      return generateAll<T>(g, list, NO_SQUARE);
  }
}

}  // namespace

template <GenType T>
MoveStack* generate(const Position& pos, MoveStack* list) {
  if constexpr (T == LEGAL) {
    // No moves once a side has lost its leader or the siege is won.
    Color winner;
    if (pos.vorn_square(WHITE) == NO_SQUARE || pos.vorn_square(BLACK) == NO_SQUARE ||
        (do_siege1 && pos.isSiege1Win(winner)))
      return list;
    MoveStack* last = pos.checkers() ? generate<EVASIONS>(pos, list) : generate<NON_EVASIONS>(pos, list);
    const Color us = pos.side_to_move();
    const Bitboard pinned = pos.pinned_pieces();
    // Moves that surely keep the leader safe skip the full test: with
    // several leaders, plain moves and promotions that walk no leader into
    // a tower and free no captive; with one leader and no check, those of
    // a piece that neither is the leader nor shields it.
    const bool several = pos.hasMultipleLeaders(us);
    const bool safeWalks = several || !pos.checkers();
    const Bitboard unsafeOrigins = several ? Bitboard(0) : pinned | SquareBB[pos.vorn_square(us)];
    const Bitboard towers = pos.towers();
    while (list != last) {
      const Move m = list->move;
      const bool quick = safeWalks && type_of(m) <= PROMOTION && !(unsafeOrigins & from_square(m)) &&
                         !(towers & to_square(m)) && !(do_siege2 && siege_type_of(m) == CAPTIVE_DROPOFF) &&
                         (several || !(do_siege1 || do_siege2) || siege_type_of(m) != CAPTIVE_TRANSFER ||
                          !(pos.pieces(us) & to_square(m)));
      if (quick || pos.pl_move_is_legal(m, pinned))
        ++list;
      else
        list->move = (--last)->move;
    }
    return last;
  } else {
    if constexpr (T == EVASIONS)
      VORN_ASSERT(pos.checkers());
    else
      VORN_ASSERT(!pos.checkers());
    if constexpr (T == QUIET_CHECKS)
      if (do_siege2)
        return generate2<QUIET_CHECKS>(pos, list);
    return pos.side_to_move() == WHITE ? generateFor<T, WHITE>(pos, list) : generateFor<T, BLACK>(pos, list);
  }
}

// Siege mode 2: the quiet checks plus the moves of our captive's holder
// onto our drop-off squares.
template <GenType T>
MoveStack* generate2(const Position& pos, MoveStack* list) {
  static_assert(T == QUIET_CHECKS, "only the quiet checks have a siege-2 form");
  VORN_ASSERT(!pos.checkers());
  const Color us = pos.side_to_move();
  MoveStack* const first = list;
  MoveStack* const last = us == WHITE ? generateFor<QUIETS, WHITE>(pos, list) : generateFor<QUIETS, BLACK>(pos, list);
  CheckInfo ci(pos);
  const bool theyLeadMany = pos.hasMultipleLeaders(~us);
  const Siege2CheckInfo sci(pos);
  const Square holderSq = pos.siege2_captive_square(us);
  for (MoveStack* it = first; it != last; ++it) {
    const Move m = it->move;
    const Square from = from_square(m);
    const bool keep = (!theyLeadMany && pos.move_attacks_leader(m, ci)) ||
                      (sci.valid && from == holderSq &&
                       (sci.checkSquares[type_of(pos.piece_on(from))] & to_square(m)));
    if (keep)
      (list++)->move = m;
  }
  return list;
}

MoveStack* expand_moves(const Position& pos, MoveStack* list, Bitboard targets, Square from) {
  while (targets)
    (list++)->move = _make<NORMAL>(pos, from, pop_lsb(&targets));
  return list;
}

MoveStack* expand_moves2(const Position& pos, MoveStack* list, Bitboard targets, Square from) {
  while (targets) {
    const Square to = pop_lsb(&targets);
    (list++)->move = make_move(from, to, NORMAL, do_siege2 ? pos.siegeTypeOf(from, to, NORMAL) : SIEGE_NORMAL);
  }
  return list;
}

template <MoveType MT>
Move _make(const Position& pos, Square from, Square to) {
  static_assert(MT == NORMAL || MT == PROMOTION, "plain moves and promotions only");
  const bool siege = do_siege1 || do_siege2;
  return make_move(from, to, MT, siege ? pos.siegeTypeOf(from, to, MT) : SIEGE_NORMAL);
}

Move _make_move(const Position& pos, Square from, Square to) {
  if ((do_base_promotions || do_promotions) && pos.is_promotion_move(from, to))
    return _make<PROMOTION>(pos, from, to);
  if (do_demotions && pos.is_demotion_move(from, to))
    return make_move(from, to, DEMOTION, do_siege1 ? pos.siegeTypeOf(from, to, DEMOTION) : SIEGE_NORMAL);
  if (do_exchanges && pos.is_exchange_move(from, to))
    return make_move(from, to, EXCHANGE, do_siege1 ? pos.siegeTypeOf(from, to, EXCHANGE) : SIEGE_NORMAL);
  return _make<NORMAL>(pos, from, to);
}

template <GenType T>
void displayMoveGenType(const char* title, const Position& pos) {
  MoveStack moves[MAX_MOVES];
  MoveStack* const last = generate<T>(pos, moves);
  std::string text = std::string("\n") + title + " moves: ";
  if (pos.side_to_move() == BLACK)
    text += "..";
  for (const MoveStack* it = moves; it != last; ++it) {
    text += move_to_uci(it->move, false) + " ";
    switch (siege_type_of(it->move)) {
      case CAPTIVE_PICKUP:
        text += "Pickup ";
        break;
      case CAPTIVE_DROPOFF:
        text += "Dropoff ";
        break;
      case CAPTIVE_TRANSFER:
        text += "Transfer ";
        break;
      default:
        break;
    }
  }
  sync_cout << text << sync_endl;
}

template MoveStack* generate<CAPTURES>(const Position&, MoveStack*);
template MoveStack* generate<QUIETS>(const Position&, MoveStack*);
template MoveStack* generate<QUIET_CHECKS>(const Position&, MoveStack*);
template MoveStack* generate<EVASIONS>(const Position&, MoveStack*);
template MoveStack* generate<NON_EVASIONS>(const Position&, MoveStack*);
template MoveStack* generate<LEGAL>(const Position&, MoveStack*);
template MoveStack* generate2<QUIET_CHECKS>(const Position&, MoveStack*);
template Move _make<NORMAL>(const Position&, Square, Square);
template Move _make<PROMOTION>(const Position&, Square, Square);
template void displayMoveGenType<CAPTURES>(const char*, const Position&);
template void displayMoveGenType<QUIETS>(const char*, const Position&);
template void displayMoveGenType<QUIET_CHECKS>(const char*, const Position&);
template void displayMoveGenType<EVASIONS>(const char*, const Position&);
template void displayMoveGenType<NON_EVASIONS>(const char*, const Position&);
template void displayMoveGenType<LEGAL>(const char*, const Position&);
