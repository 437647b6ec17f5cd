// Move generation. One routine per piece type writes the moves of one piece
// in the fixed order (base promotions, capture promotions, demotions,
// exchanges, then the plain moves by ascending destination); the category
// chosen by the template parameter decides which of them are written, so
// every category is one pass over the piece lists with bitboard targets.
// The piece type is a template parameter too: each type gets its own code
// path, with the rules that cannot apply to it compiled away.
#include "movegen.h"

#include "misc.h"
#include "notation.h"

namespace {

// The siege-2 captive carried from s: its colour, or NO_COLOR.
inline Color carriedCaptive(const Position& pos, Square s) {
  for (Color c = WHITE; c <= BLACK; ++c)
    if (pos.siege2_captive_square(c) == s && pos.siege2_captive_alive(c) && !pos.siege2_captive_released(c))
      return c;
  return NO_COLOR;
}

inline Bitboard squareSet(Square s) { return s == NO_SQUARE ? Bitboard(0) : square_bb(s); }

// What one call of the generator knows about the position, computed once.
// The rule switches are copied in as bools: the moves are written through
// int-sized stores, which the compiler must assume could change the global
// int switches, so reading those in the loops would reload them every time.
struct GenState {
  const Position& pos;
  Color us, them;
  Bitboard friendly, enemy, occupied, towers, blockers;
  Bitboard enemyMounts, enemyArchers;
  Bitboard demotionVictims;  // the enemy pieces a magician can lower
  // The friendly pieces each exchange type may exchange with.
  Bitboard magicianPartners, vornArcherPartners, vornSwordPartners;
  Bitboard leaderBB;     // our leader's square (empty without one)
  bool multipleLeaders;  // we have several leaders
  bool inCheck;
  Bitboard evasionTargets;  // in check: the squares a non-leader move must reach
  Bitboard leaderAvoid;     // in check: squares the checkers surely hold against the leader
  bool promotions, basePromotions, demotions, swordsTakeMounts, siegeExchanges;
  bool siege1, siege2, siege;
  // The siege kinds as square sets: the squares from which a move carries a
  // captive, and the destinations that pick one up, by move type.
  Bitboard carriers, pickups, demotionPickups, exchangePickups;

  GenState(const Position& p, Color side)
      : pos(p),
        us(side),
        them(~us),
        friendly(p.pieces(us)),
        enemy(p.pieces(them)),
        occupied(p.pieces()),
        towers(p.towers()),
        blockers(occupied | towers),
        enemyMounts((p.pieces(WARRIOR, BONDSMAN) | p.pieces(VORN)) & enemy),
        enemyArchers(p.pieces(ARCHER) & enemy),
        demotionVictims(enemy & ~(p.pieces(SWORD, MAGICIAN1) | p.pieces(VORN_SWORD)) &
                        (magician_can_demote_vorn ? ~Bitboard(0) : ~p.pieces(VORN, VORN_ARCHER))),
        magicianPartners(0),
        vornArcherPartners(0),
        vornSwordPartners(0),
        leaderBB(squareSet(p.vorn_square(us))),
        multipleLeaders(p.hasMultipleLeaders(us)),
        inCheck(p.checkers() != 0),
        evasionTargets(~Bitboard(0)),
        leaderAvoid(0),
        promotions(do_promotions),
        basePromotions(do_base_promotions),
        demotions(do_demotions),
        swordsTakeMounts(sword_can_capture_sliders),
        siegeExchanges(do_siege1_exchanges),
        siege1(do_siege1),
        siege2(do_siege2 && !do_siege1),
        siege(do_siege1 || do_siege2),
        carriers(0),
        pickups(0),
        demotionPickups(0),
        exchangePickups(0) {
    if (do_exchanges)
      setExchangePartners();
    if (siege1)
      setSiege1Kinds();
    else if (siege2)
      setSiege2Kinds();
  }

  // The exchange rule by target type: a magician exchanges with a warrior,
  // and with a bondsman unless that is its side's only leader, and with a
  // vorn while bondsmen lead beside it; a vorn archer with a warrior or a
  // bondsman; the generator's vorn sword with an archer only.
  void setExchangePartners() {
    const int bondsmen = pos.piece_count(us, BONDSMAN);
    const Bitboard warriors = pos.pieces(WARRIOR, us), bondsmenBB = pos.pieces(BONDSMAN, us);
    if (bondsmen_leaders && !pos.hasVornTypePiece(us) && bondsmen == 1)
      magicianPartners = warriors;
    else if (bondsmen && bondsmen_leaders)
      magicianPartners = warriors | bondsmenBB | pos.pieces(VORN, us);
    else
      magicianPartners = warriors | bondsmenBB;
    vornArcherPartners = warriors | bondsmenBB;
    vornSwordPartners = pos.pieces(ARCHER, us);
  }

  // Mode 1: the holder's moves carry the captive; a plain move picks it up
  // from its holder or from a breached tower square while nobody holds it.
  void setSiege1Kinds() {
    const Square c = pos.siege1_captive_square();
    const bool captiveFree = c == NO_SQUARE || pos.piece_on(c) == NO_PIECE;
    carriers = squareSet(c);
    demotionPickups = captiveFree ? pos.siege1_tower_pickup_bb() : 0;
    pickups = exchangePickups = squareSet(c) | demotionPickups;
  }

  // Mode 2: each live captive is carried by its holder, and picked up from
  // it or, while nobody holds it, from a breached square of its tower.
  void setSiege2Kinds() {
    for (Color c = WHITE; c <= BLACK; ++c) {
      if (!pos.siege2_captive_alive(c) || pos.siege2_captive_released(c))
        continue;
      const Square cs = pos.siege2_captive_square(c);
      carriers |= squareSet(cs);
      pickups |= squareSet(cs);
      if (cs == NO_SQUARE || pos.piece_on(cs) == NO_PIECE)
        pickups |= pos.siege2_tower_pickup_bb(c);
    }
  }

  // The siege kind of the moves from `from` that carry a captive: a
  // transfer, or in mode 2 a drop-off when it leaves a drop-off square of
  // the captive's side; SIEGE_NORMAL for a piece that carries none.
  SiegeType carrierKind(Square from) const {
    if (!(carriers & from))
      return SIEGE_NORMAL;
    if (siege1)
      return CAPTIVE_TRANSFER;
    const Color c = carriedCaptive(pos, from);
    return (pos.siege1_win_bb(c) & from) ? CAPTIVE_DROPOFF : CAPTIVE_TRANSFER;
  }

  // The siege kind of a move of type Mt to `to` by a piece whose carrying
  // kind is fromKind.
  template <MoveType Mt>
  SiegeType kindOf(SiegeType fromKind, Square to) const {
    if constexpr (Mt == DEMOTION)
      return (demotionPickups & to) ? CAPTIVE_PICKUP : SIEGE_NORMAL;
    else if constexpr (Mt == EXCHANGE)
      return (exchangePickups & to) ? CAPTIVE_PICKUP : SIEGE_NORMAL;
    else
      return fromKind != SIEGE_NORMAL ? fromKind : (pickups & to) ? CAPTIVE_PICKUP : SIEGE_NORMAL;
  }

  template <PieceType Pt>
  Bitboard exchangePartners() const {
    if constexpr (Pt == MAGICIAN)
      return magicianPartners;
    else if constexpr (Pt == VORN_ARCHER)
      return vornArcherPartners;
    else if constexpr (Pt == VORN_SWORD)
      return vornSwordPartners;
    else
      return 0;
  }
};

// Whether a move of siege kind sk onto an empty square belongs to the
// tactical moves: a pick-up, a siege-1 carry onto a win square of the
// mover, or a siege-2 drop-off that frees a captive.
inline bool siegeTactical(const GenState& g, Square from, Square to, SiegeType sk) {
  if (sk == CAPTIVE_PICKUP)
    return true;
  if (g.siege1)
    return sk == CAPTIVE_TRANSFER && (g.pos.siege1_win_bb(g.us) & to);
  if (sk == CAPTIVE_DROPOFF) {
    const Color c = carriedCaptive(g.pos, from);
    return c != NO_COLOR && !g.pos.hasVornTypePiece(c);
  }
  return false;
}

// Writes the moves of type Mt from `from` to the squares of b that category
// T wants, with score 0: one onto an enemy piece (or any square of
// tactical) is tactical; onto an empty square the siege kind decides.
template <GenType T, MoveType Mt>
inline MoveStack* emit(const GenState& g, MoveStack* list, Square from, SiegeType fromKind, Bitboard b,
                       Bitboard tactical) {
  constexpr bool wantTactical = T == CAPTURES || T == NON_EVASIONS || T == EVASIONS || T == LEGAL;
  constexpr bool wantQuiet = T == QUIETS || T == NON_EVASIONS || T == EVASIONS || T == LEGAL;
  const int base = (from << 6) | Mt;
  // Squares of tactical are never quiet; without a siege (and for a
  // demotion always) they are the only tactical ones, so a category keeps
  // its squares before the loop rather than skipping the others in it.
  if constexpr (!(wantTactical && wantQuiet)) {
    if constexpr (wantQuiet)
      b &= ~tactical;
    else if (!g.siege || Mt == DEMOTION)
      b &= tactical;
  }
  while (b) {
    const Square to = pop_lsb(&b);
    const SiegeType sk = g.siege ? g.kindOf<Mt>(fromKind, to) : SIEGE_NORMAL;
    VORN_ASSERT(sk == (g.siege ? g.pos.siegeTypeOf(from, to, Mt) : SIEGE_NORMAL));
    if constexpr (!(wantTactical && wantQuiet)) {
      bool isTactical = (tactical & to) != 0;
      if (g.siege && !isTactical && Mt != DEMOTION)
        isTactical = siegeTactical(g, from, to, sk);
      if (isTactical ? !wantTactical : !wantQuiet)
        continue;
    }
    *list++ = MoveStack{Move(base | int(to) | int(sk)), 0};
  }
  return list;
}

// The squares a piece of type Pt on `from` walks to or captures on (no
// friendly piece), with the rules of which piece may stand where.
template <Color Us, PieceType Pt>
inline Bitboard plainReach(const GenState& g, Square from, SiegeType fromKind) {
  constexpr Piece Pc = piece_of(Us, Pt);
  Bitboard b;
  if constexpr (Pt == SWORD || Pt == VORN_SWORD) {
    b = StepAttacksBB[Pc][from] & ~g.friendly;
    if (!g.swordsTakeMounts)
      b &= ~g.enemyMounts;
  } else if constexpr (Pt == ASSASSIN)
    b = _attacks_bb_assassin(from, g.blockers) & ~g.friendly;
  else if constexpr (Pt == ARCHER || Pt == VORN_ARCHER)
    b = StepAttacksBB[Pc][from] & ~g.friendly;
  else if constexpr (Pt == MAGICIAN1 || Pt == MAGICIAN)
    // They walk onto empty squares only and never into a tower (they
    // breach it instead).
    b = StepAttacksBB[ORTHOGONAL1_ROW][from] & ~g.blockers;
  else if constexpr (Pt == MAGICIAN2) {
    // A tower square in its demotion pattern is breached, not entered.
    b = attacks_bb_warrior(from, g.blockers) & ~g.occupied;
    if (g.demotions)
      b &= ~(g.towers & StepAttacksBB[Pc][from]);
  } else if constexpr (Pt == WARRIOR)
    b = attacks_bb_warrior(from, g.blockers) & ~g.friendly;
  else if constexpr (Pt == BONDSMAN)
    b = _attacks_bb_bondsman(g.pos, from, ~g.friendly, true) & ~g.friendly;
  else {
    static_assert(Pt == VORN, "every piece type has its reach");
    b = _attacks_bb_vorn(g.pos, from, ~g.friendly, true) & ~g.friendly;
  }
  // A single leader never walks into a tower, and in siege mode 1 no
  // vorn-type piece does; nor is a captive dropped off into a tower.
  if (g.towers && (((g.leaderBB & from) && !g.multipleLeaders) || (g.siege1 && isVornRankType(Pt)) ||
                   fromKind == CAPTIVE_DROPOFF))
    b &= ~g.towers;
  return b;
}

// The friendly neighbours the captive holder on `from` may hand the captive
// to (none when it carries no captive on, when it leaves a drop-off square,
// or in check). Onto a piece it could exchange with, the square pair means
// the exchange.
template <PieceType Pt>
inline Bitboard handOverTargets(const GenState& g, Square from, SiegeType fromKind) {
  if (!g.siege || !g.siegeExchanges || g.inCheck || fromKind != CAPTIVE_TRANSFER)
    return 0;
  return StepAttacksBB[ARCHER][from] & g.friendly & ~g.exchangePartners<Pt>();
}

// The capture-promotion squares among the enemy squares b of a piece of
// type Pt.
template <PieceType Pt>
inline Bitboard capturePromotionTargets(const GenState& g, Bitboard b) {
  if (!g.promotions)
    return 0;
  if constexpr (Pt == SWORD || Pt == VORN_SWORD)
    return b & (g.enemyArchers | (g.swordsTakeMounts ? g.enemyMounts : 0));
  else if constexpr (Pt == ASSASSIN || Pt == ARCHER || Pt == VORN_ARCHER)
    return b & g.enemyMounts;
  else
    return 0;
}

// The exchange masks agree with the exchange rule on every neighbour (a
// debug cross-check).
template <PieceType Pt>
[[maybe_unused]] bool exchangeMaskAgrees(const GenState& g, Square from) {
  Bitboard b = StepAttacksBB[ARCHER][from];
  while (b) {
    const Square s = pop_lsb(&b);
    if (bool(g.exchangePartners<Pt>() & s) != g.pos.formsExchange(from, s))
      return false;
  }
  return true;
}

// The squares a piece of type Pt on `from` could reach on any board (all
// within one king step, two, or, for the line movers, their patterns).
template <PieceType Pt>
inline Bitboard reachBound(Square from) {
  if constexpr (Pt == ASSASSIN || Pt == WARRIOR)
    return StepAttacksBB[WARRIOR][from];
  else if constexpr (Pt == BONDSMAN || Pt == VORN)
    return PseudoAttacks[Pt][from];
  else
    return StepAttacksBB[ARCHER][from];
}

// The legality shortcut: moves that surely keep the leader safe skip the
// full test. With several leaders those are the plain moves and promotions
// that walk no leader into a tower and free no captive; with one leader and
// no check, those of a piece that neither is the leader nor shields it.
struct LegalityShortcut {
  Bitboard pinned;
  Bitboard unsafeOrigins;
  Bitboard towers;
  bool several, safeWalks, siege2;
  int failed;  // moves marked as failing the test

  explicit LegalityShortcut(const GenState& g)
      : pinned(g.pos.pinned_pieces()),
        unsafeOrigins(g.multipleLeaders ? Bitboard(0) : pinned | g.leaderBB),
        towers(g.towers),
        several(g.multipleLeaders),
        safeWalks(several || !g.inCheck),
        siege2(do_siege2),
        failed(0) {}

  bool surelyLegal(const Position& pos, Move m) const {
    return safeWalks && type_of(m) <= PROMOTION && !(unsafeOrigins & from_square(m)) && !(towers & to_square(m)) &&
           !(siege2 && siege_type_of(m) == CAPTIVE_DROPOFF) && (several || !pos.is_captive_handover(m));
  }

  // Whether the plain moves and promotions of a piece of type Pt on `from`
  // all pass the shortcut without looking at them: those of a piece that
  // carries no captive and cannot reach a tower do.
  template <PieceType Pt>
  bool walksSurelyLegal(const GenState& g, Square from) const {
    return safeWalks && !(unsafeOrigins & from) && !(g.carriers & from) && !(g.towers & reachBound<Pt>(from));
  }

  bool isLegal(const Position& pos, Move m) const {
    return surelyLegal(pos, m) || pos.pl_move_is_legal(m, pinned);
  }

  // Marks, by a score of 1, the moves of [first, last) that would leave the
  // leader in danger.
  void markIllegal(const Position& pos, MoveStack* first, MoveStack* last) {
    for (MoveStack* it = first; it != last; ++it)
      if (!isLegal(pos, it->move)) {
        it->score = 1;
        ++failed;
      }
  }
};

// Removes the marked moves of [first, last), each by overwriting it with
// the last move of the list, and returns the new end.
MoveStack* removeMarked(MoveStack* first, MoveStack* last) {
  while (first != last) {
    if (first->score)
      *first = *--last;
    else
      ++first;
  }
  return last;
}

// Every move of the piece of type Pt on `from` of category T. In check, a
// non-leader piece moves only onto the evasion targets and the leader not
// onto the squares its checkers surely hold (a drop-off, which may free a
// second leader, excepted); a non-leader gets no base promotions; the
// leader's moves into the enemy base are promotions only. For the legal
// list (out of check) the moves that may fail the legality test are tested
// as they are written: the demotions and exchanges always, the others
// unless they all surely pass.
template <GenType T, Color Us, PieceType Pt>
MoveStack* generatePiece(const GenState& g, MoveStack* list, Square from, LegalityShortcut* legal = nullptr) {
  constexpr Piece Pc = piece_of(Us, Pt);
  MoveStack* const first = list;
  const bool testWalks = T == LEGAL && !legal->walksSurelyLegal<Pt>(g, from);
  const bool isLeader = (g.leaderBB & from) != 0;
  const SiegeType fromKind = g.siege ? g.carrierKind(from) : SIEGE_NORMAL;
  Bitboard reach = plainReach<Us, Pt>(g, from, fromKind);

  Bitboard targets = ~Bitboard(0);
  if constexpr (T == EVASIONS)
    if (fromKind != CAPTIVE_DROPOFF)
      targets = isLeader ? ~g.leaderAvoid : g.evasionTargets;
  reach &= targets;

  // 1. Base promotions
  Bitboard base = 0;
  if constexpr (isBasePromotionPieceType(Pt)) {
    if (g.basePromotions && !(T == EVASIONS && !isLeader)) {
      base = reach & enemy_base[Us] & ~g.towers;
      if constexpr (Pt == MAGICIAN)
        base &= ~g.occupied;
      list = emit<T, PROMOTION>(g, list, from, fromKind, base, ~Bitboard(0));
    }
  }

  // 2. Capture promotions (in check they stay promotions, and then the
  // base decides the new type as always).
  const Bitboard capPromo = capturePromotionTargets<Pt>(g, reach & g.enemy & ~base);
  list = emit<T, PROMOTION>(g, list, from, fromKind, capPromo, ~Bitboard(0));

  // 3. Demotions: enemy pieces (tactical) and, in a siege mode, intact tower
  // squares (quiet; they never end a check).
  MoveStack* const special = list;
  if constexpr (isMagicianPieceType(Pt)) {
    if (g.demotions) {
      const Bitboard row = StepAttacksBB[Pc][from];
      Bitboard b = row & g.demotionVictims & targets;
      if constexpr (T != EVASIONS)
        b |= row & g.towers;
      list = emit<T, DEMOTION>(g, list, from, fromKind, b, g.enemy);
    }
  }

  // 4. Exchanges (never in check)
  if constexpr (T != EVASIONS && isExchangePieceType(Pt)) {
    VORN_ASSERT(exchangeMaskAgrees<Pt>(g, from));
    if (!g.inCheck)
      list = emit<T, EXCHANGE>(g, list, from, fromKind, StepAttacksBB[ARCHER][from] & g.exchangePartners<Pt>(),
                               ~Bitboard(0));
  }
  if constexpr (T == LEGAL && (isMagicianPieceType(Pt) || isExchangePieceType(Pt)))
    if (!testWalks)
      legal->markIllegal(g.pos, special, list);

  // 5. Plain moves and captures, with the captive hand-overs, by ascending
  // destination. A capture into the enemy base is only a promotion; an
  // empty base square is also a plain move (the promotion declined), except
  // for the leader in check.
  Bitboard plain = reach & ~capPromo & ~(base & g.enemy);
  if (T == EVASIONS && isLeader)
    plain &= ~base;
  if constexpr (T != EVASIONS)
    plain |= handOverTargets<Pt>(g, from, fromKind);
  list = emit<T, NORMAL>(g, list, from, fromKind, plain, g.enemy);
  if (testWalks)
    legal->markIllegal(g.pos, first, list);
  return list;
}

// The moves of category T of every piece of type Pt but the one on `skip`
// (the leader, already generated by the evasions).
template <GenType T, Color Us, PieceType Pt>
MoveStack* generateType(const GenState& g, MoveStack* list, Square skip, LegalityShortcut* legal) {
  const Square* pl = g.pos.piece_list(Us, Pt);
  for (int i = 0, n = g.pos.piece_count(Us, Pt); i < n; ++i)
    if (pl[i] != skip)
      list = generatePiece<T, Us, Pt>(g, list, pl[i], legal);
  return list;
}

// All pieces of the side to move, in generation order; a bondsman leader is
// covered by the bondsman list, the vorn-type leader comes last.
template <GenType T, Color Us>
MoveStack* generateAll(const GenState& g, MoveStack* list, Square skip, LegalityShortcut* legal = nullptr) {
  list = generateType<T, Us, SWORD>(g, list, skip, legal);
  list = generateType<T, Us, ASSASSIN>(g, list, skip, legal);
  list = generateType<T, Us, ARCHER>(g, list, skip, legal);
  list = generateType<T, Us, MAGICIAN>(g, list, skip, legal);
  list = generateType<T, Us, MAGICIAN1>(g, list, skip, legal);
  list = generateType<T, Us, MAGICIAN2>(g, list, skip, legal);
  list = generateType<T, Us, WARRIOR>(g, list, skip, legal);
  list = generateType<T, Us, BONDSMAN>(g, list, skip, legal);
  list = generateType<T, Us, VORN>(g, list, skip, legal);
  list = generateType<T, Us, VORN_ARCHER>(g, list, skip, legal);
  return generateType<T, Us, VORN_SWORD>(g, list, skip, legal);
}

// The leader's moves of category T, by its type.
template <GenType T, Color Us>
MoveStack* generateLeader(const GenState& g, MoveStack* list, Square k) {
  switch (type_of(g.pos.piece_on(k))) {
    case BONDSMAN:
      return generatePiece<T, Us, BONDSMAN>(g, list, k);
    case VORN:
      return generatePiece<T, Us, VORN>(g, list, k);
    case VORN_ARCHER:
      return generatePiece<T, Us, VORN_ARCHER>(g, list, k);
    case VORN_SWORD:
      return generatePiece<T, Us, VORN_SWORD>(g, list, k);
    default:
      VORN_ASSERT(false);
      return list;
  }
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
    result &= square_bb(c) | between_bb3(pos, c, k, n);
  }
  return result;
}

// The squares the leader on k must not step onto: those a checking
// warrior, bondsman or leader attacks on the board as it stands, i.e. its
// warrior reach and, for the bondsman (orthogonal) and the leader (all
// eight directions), its line-3 squares within the leader's pattern whose
// line no piece and no tower square blocks. A friendly piece in the way
// shields a square, so an adjacent checker does not hold its whole pattern.
// The leader still blocks on k here; its leaving k only opens routes, and
// a route never runs through the square it ends on, so every square
// collected stays attacked once the leader stands on it. What the step
// checkers and the assassins hold is left to the legality test.
Bitboard leaderAvoidSet(const Position& pos, Square k, Bitboard blockers) {
  const Bitboard pattern = PseudoAttacks[VORN][k];
  Bitboard result = 0;
  Bitboard checkers = pos.checkers();
  while (checkers) {
    const Square c = pop_lsb(&checkers);
    switch (type_of(pos.piece_on(c))) {
      case WARRIOR:
        result |= attacks_bb_warrior(c, blockers);
        break;
      case BONDSMAN:
        result |= _attacks_bb_bondsman(pos, c, pattern, true);
        break;
      case VORN:
        result |= _attacks_bb_vorn(pos, c, pattern, true);
        break;
      default:
        break;
    }
  }
  return result;
}

// The evasions: the leader first, away from the squares its checkers
// surely hold, then every other piece onto the target squares. A side
// with several leaders may leave one of them attacked, and a drop-off
// frees a leader, so neither is kept off those squares.
template <Color Us>
MoveStack* generateEvasions(GenState& g, MoveStack* list) {
  VORN_ASSERT(g.leaderBB);
  const Square k = lsb(g.leaderBB);
  g.evasionTargets = evasionTargetSet(g.pos, k);
  if (!g.multipleLeaders)
    g.leaderAvoid = leaderAvoidSet(g.pos, k, g.blockers);
  list = generateLeader<EVASIONS, Us>(g, list, k);
  return generateAll<EVASIONS, Us>(g, list, k);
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
    if constexpr (T == LEGAL) {
      // A move that fails the test is overwritten by the last move of the
      // list, so the order of the list is that of filtering it as a whole.
      // Out of check the moves are tested as they are written, and the
      // removal runs only when a move failed.
      LegalityShortcut legal(g);
      if (!g.inCheck) {
        MoveStack* const last = generateAll<LEGAL, Us>(g, list, NO_SQUARE, &legal);
        return legal.failed ? removeMarked(list, last) : last;
      }
      MoveStack* last = generateEvasions<Us>(g, list);
      while (list != last) {
        if (legal.isLegal(pos, list->move))
          ++list;
        else
          list->move = (--last)->move;
      }
      return last;
    } else if constexpr (T == EVASIONS)
      return generateEvasions<Us>(g, list);
    else
      return generateAll<T, Us>(g, list, NO_SQUARE);
  }
}

}  // namespace

template <GenType T>
MoveStack* generate(const Position& pos, MoveStack* list) {
  if constexpr (T == LEGAL) {
    // No moves once a side has lost its leader or the siege is won.
    Color winner;
    if (pos.noVorns() || pos.gameIsOver(winner))
      return list;
    return pos.side_to_move() == WHITE ? generateFor<LEGAL, WHITE>(pos, list)
                                       : generateFor<LEGAL, BLACK>(pos, list);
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
  MoveStack* const last = us == WHITE ? generateFor<QUIETS, WHITE>(pos, list)
                                      : generateFor<QUIETS, BLACK>(pos, list);
  CheckInfo ci(pos);
  const bool theyLeadMany = pos.hasMultipleLeaders(~us);
  const Siege2CheckInfo sci(pos);
  const Square holderSq = pos.siege2_captive_square(us);
  for (MoveStack* it = first; it != last; ++it) {
    const Move m = it->move;
    const Square from = from_square(m);
    const bool keep =
        (!theyLeadMany && pos.move_attacks_leader(m, ci)) ||
        (sci.valid && from == holderSq && (sci.checkSquares[type_of(pos.piece_on(from))] & to_square(m)));
    if (keep)
      (list++)->move = m;
  }
  return list;
}

template <GenType T>
std::string generated_moves_text(const char* title, const Position& pos) {
  MoveStack moves[MAX_MOVES];
  // Every category but LEGAL belongs to one check state; in the other state
  // the position has no moves of that category and the listing is empty.
  const bool fitsCheckState = T == LEGAL || (T == EVASIONS) == bool(pos.checkers());
  MoveStack* const last = fitsCheckState ? generate<T>(pos, moves) : moves;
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
  return text;
}

template MoveStack* generate<CAPTURES>(const Position&, MoveStack*);
template MoveStack* generate<QUIETS>(const Position&, MoveStack*);
template MoveStack* generate<QUIET_CHECKS>(const Position&, MoveStack*);
template MoveStack* generate<EVASIONS>(const Position&, MoveStack*);
template MoveStack* generate<NON_EVASIONS>(const Position&, MoveStack*);
template MoveStack* generate<LEGAL>(const Position&, MoveStack*);
template MoveStack* generate2<QUIET_CHECKS>(const Position&, MoveStack*);
template std::string generated_moves_text<CAPTURES>(const char*, const Position&);
template std::string generated_moves_text<QUIETS>(const char*, const Position&);
template std::string generated_moves_text<QUIET_CHECKS>(const char*, const Position&);
template std::string generated_moves_text<EVASIONS>(const char*, const Position&);
template std::string generated_moves_text<NON_EVASIONS>(const char*, const Position&);
template std::string generated_moves_text<LEGAL>(const char*, const Position&);
