// Piece attacks, attackers of a square, and checks and threats to the
// leader: what each piece reaches on the current board or on a changed
// occupancy, which pieces reach a square, which pieces shield a leader, and
// whether a move attacks the enemy leader.
#include <iostream>

#include "misc.h"
#include "position.h"

namespace {

// Whether a piece of type pt may capture a leader of type leader.
inline bool canAttackLeader(PieceType pt, PieceType leader) {
  if (isMagicianPieceType(pt))
    return false;
  return sword_can_capture_sliders || !isMountPieceType(leader) || (pt != SWORD && pt != VORN_SWORD);
}

// The demotion targets of colour c: enemy pieces except the types that
// cannot be lowered any further.
inline Bitboard demotionTargets(const Position& pos, Color c) {
  return pos.pieces(~c) & ~(pos.pieces(SWORD, MAGICIAN1) | pos.pieces(VORN_SWORD));
}


// Whether three squares lie on one line: one of them between the other two.
inline bool onOneLine(Square a, Square b, Square c) {
  return (BetweenBB[a][b] & c) || (BetweenBB[a][c] & b) || (BetweenBB[b][c] & a);
}

}  // namespace

// ---------------------------------------------------------------------------
// Leader and bondsman reach

// The generator's leader reach: everything blocked by the board; with flag,
// each line-3 part only when occ meets its squares.
Bitboard _attacks_bb_vorn(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  const Bitboard b = pos.pieces() | pos.towers();
  return lineMoverReach<true>(s, b, b, flag ? occ : ~Bitboard(0));
}

// The leader's reach on the occupancy occ (a position that differs from the
// board, e.g. after a move).
Bitboard __attacks_bb_vorn(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  const Bitboard b = occ | pos.towers();
  return lineMoverReach<true>(s, b, b, flag ? occ : ~Bitboard(0));
}

// The generator's bondsman reach (see _attacks_bb_vorn).
Bitboard _attacks_bb_bondsman(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  const Bitboard b = pos.pieces() | pos.towers();
  return lineMoverReach<false>(s, b, b, flag ? occ : ~Bitboard(0));
}

// The bondsman's reach on the occupancy occ (see __attacks_bb_vorn).
Bitboard __attacks_bb_bondsman(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  const Bitboard b = occ | pos.towers();
  return lineMoverReach<false>(s, b, b, flag ? occ : ~Bitboard(0));
}

// ---------------------------------------------------------------------------
// Piece attacks

// What the piece p reaches from s as the generator sees it. The magicians
// name, besides their walking squares, the pieces (and tower squares) their
// demotion reaches.
Bitboard Position::_attacks_from(Piece p, Square s, const Bitboard& occ, bool flag) const {
  VORN_ASSERT(is_ok(s));
  switch (type_of(p)) {
    case ASSASSIN:
      return _attacks_bb_assassin(s, occ | towers());
    case WARRIOR:
      return attacks_bb_warrior(s, occ | towers());
    case MAGICIAN:
      VORN_ASSERT(p != NO_PIECE);
      return (StepAttacksBB[p][s] & (demotionTargets(*this, color_of(p)) | towers())) |
             (StepAttacksBB[ORTHOGONAL1_ROW][s] & ~pieces());
    case MAGICIAN2:
      VORN_ASSERT(p != NO_PIECE);
      return (StepAttacksBB[p][s] & (demotionTargets(*this, color_of(p)) | towers())) |
             (attacks_bb_warrior(s, pieces() | towers()) & ~pieces());
    case BONDSMAN:
      return _attacks_bb_bondsman(*this, s, occ, flag);
    case VORN:
      return _attacks_bb_vorn(*this, s, occ, flag);
    default:
      return StepAttacksBB[p][s];
  }
}

// What the piece p would reach from s on the occupancy occ. Tower squares
// are not demotion targets here, and the magicians walk on occ.
Bitboard Position::__attacks_from(Piece p, Square s, const Bitboard& occ, bool flag) const {
  VORN_ASSERT(is_ok(s));
  switch (type_of(p)) {
    case ASSASSIN:
      return _attacks_bb_assassin(s, occ | towers());
    case WARRIOR:
      return attacks_bb_warrior(s, occ | towers());
    case MAGICIAN:
      VORN_ASSERT(p != NO_PIECE);
      return (StepAttacksBB[p][s] & demotionTargets(*this, color_of(p))) |
             (StepAttacksBB[ORTHOGONAL1_ROW][s] & ~occ);
    case MAGICIAN2:
      VORN_ASSERT(p != NO_PIECE);
      return (StepAttacksBB[p][s] & demotionTargets(*this, color_of(p))) |
             (attacks_bb_warrior(s, occ | towers()) & ~occ);
    case BONDSMAN:
      return __attacks_bb_bondsman(*this, s, occ, flag);
    case VORN:
      return __attacks_bb_vorn(*this, s, occ, flag);
    default:
      return StepAttacksBB[p][s];
  }
}

// Every piece that attacks s on the occupancy occ (towers block).
Bitboard Position::attackers_to(Square s, const Bitboard& occ) const {
  const Bitboard b = occ | towers();
  // Only a bondsman or leader on a line-3 square can add to the line terms.
  return attackers_of(s, b, byTypeBB, b & pieces(BONDSMAN, VORN));
}

// The pieces of colour c that attack s on occ; the line-3 terms are looked
// at only when one of the candidates stands on a line-3 square of s.
Bitboard Position::_attackers_to(Square s, const Bitboard& occ, const Bitboard& candidates, Color c) const {
  return attackers_of(s, occ | towers(), byTypeBB, candidates) & pieces(c);
}

// As _attackers_to, for both colours.
Bitboard Position::__attackers_to(Square s, const Bitboard& occ, const Bitboard& candidates, Color) const {
  return attackers_of(s, occ | towers(), byTypeBB, candidates);
}

// The pieces, of both colours, whose attack on s can be blocked: assassins,
// warriors, bondsmen and leaders. Towers block the step parts unless
// ignoreTowers; the line-3 parts see the pieces of occ only.
Bitboard Position::sliding_attackers_to(Square s, const Bitboard& occ, bool ignoreTowers) const {
  const Bitboard b = ignoreTowers ? occ : occ | towers();
  Bitboard attackers = (_attacks_bb_assassin(s, b) & pieces(ASSASSIN)) |
                       (attacks_bb_warrior(s, b) & (pieces(WARRIOR, BONDSMAN) | pieces(VORN)));
  if (occ & StepAttacksBB[BONDSMAN][s])
    attackers |= orthogonalLine3(s, occ) & pieces(BONDSMAN, VORN);
  if (occ & StepAttacksBB[DIAGONAL3_ROW][s])
    attackers |= diagonalLine3(s, occ) & pieces(VORN);
  return attackers;
}

// The first group of colour-c blockable attackers of s that is not empty:
// the two-step movers, the assassins, then the line-3 movers.
Bitboard Position::is_sliding_attacker_to(Square s, const Bitboard& occ, Color c, bool ignoreTowers) const {
  const Bitboard b = ignoreTowers ? occ : occ | towers();
  Bitboard attackers = attacks_bb_warrior(s, b) & (pieces(WARRIOR, BONDSMAN, c) | pieces(VORN, c));
  if (attackers)
    return attackers;
  if ((attackers = _attacks_bb_assassin(s, b) & pieces(ASSASSIN, c)))
    return attackers;
  if ((occ & StepAttacksBB[BONDSMAN][s]) && (attackers = orthogonalLine3(s, occ) & pieces(BONDSMAN, VORN, c)))
    return attackers;
  if (occ & StepAttacksBB[DIAGONAL3_ROW][s])
    return diagonalLine3(s, occ) & pieces(VORN, c);
  return 0;
}

// The bondsman that stays when the one on s is taken (or, with one bondsman,
// that one); NO_SQUARE when c has none or more than two.
Square Position::getSingleBondsmanSq(Color c, Square s) const {
  if (pieceCount[c][BONDSMAN] == 2) {
    if (pieceList[c][BONDSMAN][0] != s)
      return pieceList[c][BONDSMAN][0];
    if (pieceList[c][BONDSMAN][1] != s)
      return pieceList[c][BONDSMAN][1];
    return NO_SQUARE;
  }
  if (pieceCount[c][BONDSMAN] == 1)
    return pieceList[c][BONDSMAN][0];
  return NO_SQUARE;
}

// The squares to which a magician can hand on the captive it holds: its
// walking squares, friendly pieces included, enemy pieces excluded.
Bitboard Position::magician_transfer_attacks_from(Piece pc, Square s) const {
  if (type_of(pc) == MAGICIAN)
    return StepAttacksBB[ORTHOGONAL1_ROW][s] & ~pieces(~color_of(pc));
  if (type_of(pc) == MAGICIAN2)
    return attacks_bb_warrior(s, pieces() | towers()) & ~pieces(~color_of(pc));
  return 0;
}

// The squares an attacker on s1 must pass on its way to s2: the alternative
// first-step squares of a two-step route, else the squares between.
Bitboard between_bb2(Square s1, Square s2, int& n) {
  VORN_ASSERT(is_ok(s1) && is_ok(s2));
  if (WarriorPinnedSquaresBB[s2][s1]) {
    n = WarriorPinnedSquaresCount[s2][s1];
    return WarriorPinnedSquaresBB[s2][s1];
  }
  n = -2;
  return between_bb(s1, s2);
}

// As between_bb2, by the attacker on s1: an assassin passes one square.
Bitboard between_bb3(const Position& pos, Square s1, Square s2, int& n) {
  VORN_ASSERT(is_ok(s1) && is_ok(s2));
  n = 0;
  const bool assassin = type_of(pos.piece_on(s1)) == ASSASSIN;
  if (assassin && AssassinPinnedSquaresBB[s2][s1]) {
    n = 1;
    return AssassinPinnedSquaresBB[s2][s1];
  }
  if (!assassin && WarriorPinnedSquaresBB[s2][s1]) {
    n = WarriorPinnedSquaresCount[s2][s1];
    return WarriorPinnedSquaresBB[s2][s1];
  }
  n = -2;
  return between_bb(s1, s2);
}

// The assassin's two-step targets from s over squares empty in *occ (or on
// the board when occ is null).
Bitboard assassinExtraRange(const Position& pos, Square s, const Bitboard* occ) {
  return assassinExtraRange(s, occ ? *occ : pos.pieces());
}

// ---------------------------------------------------------------------------
// Checks and threats to the leader

namespace {

// The pieces of `shields` that alone stand on the open route of one of the
// attacker's blockable pieces to square k: a first-step square of a
// two-step route (the `walkers` move like warriors), the single piece on a
// bondsman's or vorn's line, or the square an assassin jumps over. Only
// `occ` blocks the lines.
Bitboard route_shields(const Position& pos, Square k, Color attacker, Bitboard walkers, Bitboard occ,
                       Bitboard shields) {
  Bitboard result = 0;
  Bitboard b = (walkers & PseudoAttacks[WARRIOR][k]) |
               (pos.pieces(BONDSMAN, attacker) & PseudoAttacks[BONDSMAN][k]) |
               (pos.pieces(VORN, attacker) & PseudoAttacks[VORN][k]);
  while (b) {
    const Square g = pop_lsb(&b);
    if (WarriorPinnedSquaresBB[g][k])
      result |= WarriorPinnedSquaresBB[g][k] & shields;
    else {
      const Bitboard between = BetweenBB[k][g] & occ;
      if (between && !more_than_one(between) && (between & shields))
        result |= between;
    }
  }
  b = pos.pieces(ASSASSIN, attacker) & PseudoAttacks[ASSASSIN][k];
  while (b)
    result |= AssassinPinnedSquaresBB[pop_lsb(&b)][k] & shields;
  return result;
}

}  // namespace

// Our pieces that stand on the only open route of a blockable attacker to a
// leader: with FindPinned the enemy's attackers of our leader (our pinned
// pieces), else our attackers of their leader (our discovery candidates).
// A side with several leaders is never in check, so nothing shields them:
// no piece of theirs is pinned and no move of ours uncovers a check on them
// (a move that costs them a leader is judged on the board it leaves).
template <bool FindPinned>
Bitboard Position::discovered_checkers() const {
  const Color defender = FindPinned ? sideToMove : ~sideToMove;
  const Square k = vorn_square(defender);
  return k == NO_SQUARE || hasMultipleLeaders(defender)
             ? 0
             : route_shields(*this, k, ~defender, pieces(WARRIOR, ~defender), pieces() | towers(),
                             pieces(sideToMove));
}

template Bitboard Position::discovered_checkers<true>() const;
template Bitboard Position::discovered_checkers<false>() const;

// Discovery candidates against the siege-1 win squares: our pieces on the
// only open route of a blockable mover of ours to one of our win squares
// (with FindPinned, of theirs to theirs). Warriors and magician2s walk alike;
// only pieces block here.
template <bool FindPinned>
Bitboard Position::siege1_discovered_checkers() const {
  const Color attacker = FindPinned ? ~sideToMove : sideToMove;
  Bitboard result = 0;
  for (Bitboard targets = siege1_win_bb(attacker); targets;)
    result |= route_shields(*this, pop_lsb(&targets), attacker, pieces(WARRIOR, MAGICIAN2, attacker), pieces(),
                            pieces(sideToMove));
  return result;
}

template Bitboard Position::siege1_discovered_checkers<false>() const;

// Pins, discovery candidates and the squares from which each of our piece
// types would attack their leader, for the side to move.
CheckInfo::CheckInfo(const Position& pos)
    : dcCandidates(pos.discovered_check_candidates()),
      pinned(pos.pinned_pieces()),
      checkSquares(),
      leaderAttacked(false) {
  const Color us = pos.side_to_move(), them = ~us;
  const bool weLeadMany = pos.hasMultipleLeaders(us);

  // A side with several leaders is never in check: nothing to attack.
  if (pos.hasMultipleLeaders(them))
    return;

  const Square k = pos.vorn_square(them);
  if (k == NO_SQUARE)
    return;

  const PieceType theirs = type_of(pos.piece_on(k));
  const Bitboard occ = pos.pieces() | pos.towers();
  const bool swordsTake = sword_can_capture_sliders || !isMountPieceType(theirs);

  checkSquares[SWORD] = swordsTake ? StepAttacksBB[DIAGONAL1_ROW][k] : 0;
  checkSquares[ASSASSIN] = _attacks_bb_assassin(k, occ);
  checkSquares[ARCHER] = StepAttacksBB[ARCHER][k];
  checkSquares[WARRIOR] = attacks_bb_warrior(k, occ);
  checkSquares[BONDSMAN] = checkSquares[WARRIOR];
  if (pos.pieces(us) & StepAttacksBB[BONDSMAN][k])
    checkSquares[BONDSMAN] |= orthogonalLine3(k, pos.pieces());

  const PieceType ourLeader = pos.vorn_square(us) == NO_SQUARE ? NO_TYPE : pos.getVornType(us);
  if (theirs == BONDSMAN || weLeadMany) {
    if (ourLeader == VORN_SWORD)
      checkSquares[VORN_SWORD] = checkSquares[SWORD];
  } else if (ourLeader < theirs) {
    // A leader of ours of the same or a lower rank could only attack theirs
    // from a square where theirs attacks ours first.
    if (ourLeader == VORN_ARCHER)
      checkSquares[VORN_ARCHER] = checkSquares[ARCHER];
    else if (ourLeader == VORN) {
      checkSquares[VORN] = checkSquares[BONDSMAN];
      if (pos.pieces(us) & StepAttacksBB[DIAGONAL3_ROW][k])
        checkSquares[VORN] |= diagonalLine3(k, pos.pieces());
    }
  }

  leaderAttacked = (pos.getAttackMaskToLeader(them, nullptr) & pos.attackers_to(k, pos.pieces())) != 0;
}

// Whether the moving piece leaves its square: not for demotions and
// exchanges, nor for a hand-over of the captive to a friendly piece.
bool Position::piece_moves(Move m) const {
  return type_of(m) != DEMOTION && type_of(m) != EXCHANGE && !is_captive_handover(m);
}

// The enemy pieces of c that could capture c's leader (m null), or those of
// them that attack it once the origin of m is emptied.
Bitboard Position::getAttackMaskToLeader(Color c, const Move* m) const {
  const Square k = vorn_square(c);
  if (k == NO_SQUARE)
    return 0;
  if (!m)
    return capable_attackers(~c, type_of(board[k]));
  return getAttackMaskToLeader2(c, *m, k);
}

// As getAttackMaskToLeader with a move, for the leader square k (the piece
// on k decides which pieces can capture it).
Bitboard Position::getAttackMaskToLeader2(Color c, Move m, Square k) const {
  const Bitboard occ = piece_moves(m) ? pieces() & ~square_bb(from_square(m)) : pieces();
  return _attackers_to(k, occ, occ & pieces(~c), ~c) & capable_attackers(~c, type_of(board[k])) & occ;
}

// The capable attackers of c's leader that attack k once m is made (origin
// and destination toggled when the piece moves).
Bitboard Position::getAttackMaskToLeaderAfterMove(Color c, Move m, Square k) const {
  Bitboard occ = pieces() | towers();
  if (piece_moves(m))
    occ ^= square_bb(from_square(m)) ^ square_bb(to_square(m));
  return getAttackMaskToLeader(c, &m) & attackers_to(k, occ);
}

// "[ e4 f5 ] threatens [ e1 ]": the attackers and the leader of the side to
// move; empty without attackers.
std::string Position::getLeaderThreats(Bitboard attackers) const {
  if (!attackers)
    return std::string();
  std::string text = "[ ";
  while (attackers)
    text += square_to_string(pop_lsb(&attackers)) + " ";
  return text + "] threatens [ " + square_to_string(vorn_square(sideToMove)) + " ]";
}

// The capable pieces of the side not to move that attack the leader of the
// side to move; none when that side has several leaders or none.
Bitboard Position::compute_checkers() const {
  const Square k = vorn_square(sideToMove);
  if (k == NO_SQUARE || hasMultipleLeaders(sideToMove))
    return 0;
  const Color them = ~sideToMove;
  return _attackers_to(k, pieces(), pieces(them), them) & getAttackMaskToLeader(sideToMove, nullptr);
}

void Position::setInitialCheckers() { st->checkersBB = compute_checkers(); }

// Whether m attacks the enemy leader: gives check, or, when they have
// several leaders, takes or lowers one so that the last one is attacked.
// A false answer must be exact (the next position is then searched as not
// in check); a true answer may be wrong at the cost of computing the
// checkers for nothing.
bool Position::move_attacks_leader(Move m, CheckInfo& ci) const {
  VORN_ASSERT(is_ok(m));
  VORN_ASSERT(color_of(piece_moved(m)) == sideToMove);

  const Color them = ~sideToMove;
  const Square from = from_square(m), to = to_square(m);
  const MoveType mt = type_of(m);
  const bool moves = piece_moves(m);

  // A drop-off in siege mode 2 releases the carried captive, a vorn, on the
  // square left, when its side has no vorn-type piece.
  const bool dropoff = do_siege2 && moves && siege_type_of(m) == CAPTIVE_DROPOFF;
  const Color captiveColor = siege2_captive_square(WHITE) == from ? WHITE : BLACK;
  const Color released = dropoff && !hasVornTypePiece(captiveColor) ? captiveColor : NO_COLOR;

  // A. Several leaders
  if (hasMultipleLeaders(them))
    return attacks_last_leader(m, moves, released);

  const Square k = vorn_square(them);

  // Without a leader they can only gain one: by a drop-off of their captive,
  // or by the lowering of their only bondsman into a vorn archer.
  if (k == NO_SQUARE)
    return released == them ||
           (mt == DEMOTION && board[to] != NO_PIECE && isVornPieceType(demotionType(board[to])));

  // B. A single leader on k.
  VORN_ASSERT(ci.dcCandidates == discovered_check_candidates());

  // A leader attacked already stays attacked, or is taken.
  if (ci.leaderAttacked || (moves && to == k))
    return true;
  if (moves && piece_attacks_leader(m, ci, k))
    return true;
  return move_type_attacks_leader(m, ci, k, released);
}

// The leader that a side with several leaders keeps when it loses the
// bondsman on s: its vorn-type piece beside a lone bondsman, or the other
// of two bondsmen; NO_SQUARE while it keeps several.
Square Position::leader_left_without(Color c, Square s) const {
  if (pieceCount[c][BONDSMAN] == 1 && hasVornTypePiece(c))
    return vorn_square(c);
  if (pieceCount[c][BONDSMAN] == 2 && !hasVornTypePiece(c))
    return getSingleBondsmanSq(c, s);
  return NO_SQUARE;
}

// m against a side with several leaders: only taking or lowering one of
// them can leave a single leader to attack. released is the colour of a
// captive that m frees as a vorn, NO_COLOR if none.
bool Position::attacks_last_leader(Move m, bool moves, Color released) const {
  const Color us = sideToMove, them = ~us;
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = piece_moved(m);
  const MoveType mt = type_of(m);
  const Piece captured = board[to];

  if (!moves) {
    if (mt != DEMOTION || captured != piece_of(them, BONDSMAN))
      return false;
    const Square r = leader_left_without(them, to);
    return r != NO_SQUARE && getAttackMaskToLeader2(them, m, r) != 0;
  }

  Square r = NO_SQUARE;
  if (to == vorn_square(them))
    // With three or more bondsmen no single one is left: taking one
    // leaves them several leaders, none of them in check.
    r = getSingleBondsmanSq(them, to);
  else if (captured == piece_of(them, BONDSMAN))
    r = leader_left_without(them, to);
  if (r == NO_SQUARE)
    return false;

  // Our released vorn is not on the board yet.
  if (released == us)
    return true;

  const Bitboard occ = pieces() & ~square_bb(from);
  if (mt == NORMAL && (__attacks_from(pc, r, occ, true) & to))
    return true;
  if (mt == PROMOTION && (__attacks_from(piece_of(us, promotionType(pc, to, captured)), r, occ | to, true) & to))
    return true;
  return getAttackMaskToLeader2(them, m, r) != 0;
}

// Whether the piece that m moves attacks the single enemy leader on k:
// from its new square, or by opening a line through the square it left.
bool Position::piece_attacks_leader(Move m, CheckInfo& ci, Square k) const {
  const Color us = sideToMove;
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = piece_moved(m);
  const PieceType pt = type_of(pc);
  const Bitboard occ = (pieces() ^ from) | to;

  // Direct attack, unless the piece walks into a tower and disappears.
  if (!(towers() & to)) {
    if (ci.checkSquares[pt] & to)
      return true;

    // The line-3 squares are looked up lazily: redo the line from k with
    // the origin emptied.
    if (pt == BONDSMAN && (StepAttacksBB[BONDSMAN][k] & to)) {
      ci.checkSquares[BONDSMAN] |= orthogonalLine3(k, pieces() ^ from);
      if (ci.checkSquares[BONDSMAN] & to)
        return true;
    }
    if (pt == VORN && (StepAttacksBB[VORN][k] & to)) {
      ci.checkSquares[VORN] |= diagonalLine3(k, pieces() ^ from) | orthogonalLine3(k, pieces() ^ from);
      if (ci.checkSquares[VORN] & to)
        return true;
    }

    // The leader types' squares are only filled for our own leader when
    // the ranks allow; any other vorn-type mover is tested on its reach.
    if (type_of(m) == NORMAL && isVornRankType(pt) && canAttackLeader(pt, type_of(board[k])) &&
        (__attacks_from(pc, k, occ, true) & to))
      return true;
  }

  // Discovered attack through the vacated origin.
  if (ci.dcCandidates & from) {
    if ((pt == SWORD || pt == MAGICIAN1 || pt == MAGICIAN || pt == MAGICIAN2 || pt == VORN_SWORD) &&
        (StepAttacksBB[ARCHER][k] & from)) {
      Bitboard mounts = pieces(WARRIOR, BONDSMAN, us) | pieces(VORN, us);
      mounts &= StepAttacksBB[ARCHER][from] & ~square_bb(to);
      while (mounts) {
        if (!onOneLine(pop_lsb(&mounts), from, k))
          return true;
      }
    }
    if (!onOneLine(from, to, k))
      return true;
    // A magician2 can walk round its leader along the line and still
    // leave a two-step route open behind it.
    if (pt == MAGICIAN2 && is_sliding_attacker_to(k, pieces() ^ from ^ to, us, false))
      return true;
  }
  return false;
}

// Whether what else m does attacks the single enemy leader on k: the vorn
// it frees (released is that captive's colour, NO_COLOR if none), the new
// type of an exchange or promotion, the lowered leader, the breached tower.
bool Position::move_type_attacks_leader(Move m, const CheckInfo& ci, Square k, Color released) const {
  const Color us = sideToMove, them = ~us;
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = piece_moved(m);
  const PieceType pt = type_of(pc);

  // Siege 2 drop-off: our vorn appears on the square left.
  if (released == them)
    return true;
  if (released == us && (__attacks_from(piece_of(us, VORN), k, pieces() | to, true) & from))
    return true;

  switch (type_of(m)) {
    case NORMAL:
      return false;

    case EXCHANGE: {
      // The piece stays; only the vorn-type movers come out of an exchange
      // with a type that captures more.
      if (pt != VORN_ARCHER && pt != VORN_SWORD)
        return false;
      PieceType newMover = NO_TYPE;
      exchangeType(pc, board[to], newMover);
      return newMover != NO_TYPE && canAttackLeader(newMover, type_of(board[k])) &&
             (__attacks_from(piece_of(us, newMover), k, pieces(), true) & from);
    }

    case DEMOTION: {
      const Piece target = board[to];
      if (to == k) {
        // A lowered vorn or bondsman is no longer a mount: the swords next
        // to it now attack it. (A side never has two vorn-type pieces, so
        // the lowered leader stays the leader.)
        if (!sword_can_capture_sliders && isMountPieceType(type_of(target)) &&
            !isMountPieceType(demotionType(target)))
          return (pieces(SWORD, VORN_SWORD, us) & StepAttacksBB[DIAGONAL1_ROW][k]) != 0;
        return false;
      }
      // A breach opens the routes through the tower square.
      if ((towers() & to) && (PseudoAttacks[VORN][to] & k))
        return is_sliding_attacker_to(k, pieces() | (towers() & ~square_bb(to)), us, true) != 0;
      return false;
    }

    case PROMOTION: {
      const PieceType np = promotionType(pc, to, board[to]);
      if ((ci.checkSquares[np] & to) && !(towers() & to))
        return true;
      return canAttackLeader(np, type_of(board[k])) && !(towers() & to) &&
             (__attacks_from(piece_of(us, np), k, (pieces() ^ from) | to, true) & to);
    }

    default:
      VORN_ASSERT(false);
      return false;
  }
}

// The win threats of siege mode 1 for the side to move, when it holds the
// captive.
Siege1CheckInfo::Siege1CheckInfo(const Position& pos) : valid(false), checkSquares(), dcCandidates(0) {
  const Square cs = pos.siege1_captive_square();
  if (!do_siege1 || cs == NO_SQUARE || pos.piece_on(cs) == NO_PIECE ||
      color_of(pos.piece_on(cs)) != pos.side_to_move())
    return;

  valid = true;
  const Piece holder = pos.piece_on(cs);
  const PieceType h = type_of(holder);
  const Color c = color_of(holder);
  Bitboard wins = pos.siege1_win_bb(c);
  while (wins) {
    const Square w = pop_lsb(&wins);
    const bool enemyOnW = (pos.pieces(~c) & w) != 0;
    if (isMagicianPieceType(h) && enemyOnW)
      continue;
    if (PseudoAttacks[h][cs] & PseudoAttacks[h][w])
      checkSquares[h] |= pos._attacks_from(holder, w, pos.pieces(), false);

    // The captive can also be handed to a neighbour that reaches w.
    if (do_siege1_exchanges) {
      Bitboard helpers = pos.pieces(c) & StepAttacksBB[ARCHER][cs];
      while (helpers) {
        const Square s = pop_lsb(&helpers);
        const Piece helper = pos.piece_on(s);
        if (isMagicianPieceType(type_of(helper)) && enemyOnW)
          continue;
        if (pos._attacks_from(helper, s, pos.pieces(), false) & w)
          checkSquares[h] |= square_bb(s);
      }
    }
  }
  dcCandidates = pos.siege1_discovered_checkers<false>();
}

// The drop-off threats of siege mode 2: our piece holds our captive.
Siege2CheckInfo::Siege2CheckInfo(const Position& pos) : valid(false), checkSquares(), dcCandidates(0) {
  const Color us = pos.side_to_move();
  const Square cs = pos.siege2_captive_square(us);
  if (!do_siege2 || cs == NO_SQUARE || pos.piece_on(cs) == NO_PIECE || color_of(pos.piece_on(cs)) != us)
    return;
  valid = true;
  checkSquares[type_of(pos.piece_on(cs))] = pos.siege1_win_bb(us);
}
