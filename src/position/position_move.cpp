// Making and unmaking moves: do_move links a new state record in front of
// the chain and updates every incremental quantity (keys, material, scores,
// siege state, checkers), undo_move takes the move back exactly, and the
// null move passes the turn for the search.
#include <cstring>
#include <iostream>

#include "bitcount.h"
#include "misc.h"
#include "piecevalues.h"
#include "position.h"
#include "tt.h"

namespace {

// Swords and first-rank magicians are not counted in the material that
// measures the game phase.
inline bool countsAsMaterial(PieceType pt) { return pt != SWORD && pt != MAGICIAN1; }

inline Value materialValue(Piece pc) { return countsAsMaterial(type_of(pc)) ? PieceValue[0][pc] : VALUE_ZERO; }

// Prints the position and the move for the diagnostics of an unexpected
// siege state; the transitions then repair what they can and go on.
void siegeDiagnostic(const Position& pos, const char* text, Move m) {
  sync_cout << text << _SQ(from_square(m)) << _SQ(to_square(m)) << " fen=" << pos.fen() << sync_endl;
}

}  // namespace

// ---------------------------------------------------------------------------
// Board updates

void Position::remove_piece(Square s) {
  const Piece pc = board[s];
  const Color c = color_of(pc);
  const PieceType pt = type_of(pc);
  byTypeBB[NO_TYPE] ^= s;
  byTypeBB[pt] ^= s;
  byColorBB[c] ^= s;
  board[s] = NO_PIECE;
  const Square last = pieceList[c][pt][--pieceCount[c][pt]];
  index[last] = index[s];
  pieceList[c][pt][index[last]] = last;
  pieceList[c][pt][pieceCount[c][pt]] = NO_SQUARE;
  index[s] = 0;
}

void Position::insert_piece(Piece pc, Square s, int slot) {
  const Color c = color_of(pc);
  const PieceType pt = type_of(pc);
  const int n = pieceCount[c][pt]++;
  VORN_ASSERT(slot <= n);
  if (slot != n) {
    const Square moved = pieceList[c][pt][slot];
    pieceList[c][pt][n] = moved;
    index[moved] = n;
  }
  pieceList[c][pt][slot] = s;
  index[s] = slot;
  board[s] = pc;
  byTypeBB[NO_TYPE] |= s;
  byTypeBB[pt] |= s;
  byColorBB[c] |= s;
}

void Position::move_piece(Square from, Square to) {
  const Piece pc = board[from];
  const Bitboard fromTo = square_bb(from) | square_bb(to);
  byTypeBB[NO_TYPE] ^= fromTo;
  byTypeBB[type_of(pc)] ^= fromTo;
  byColorBB[color_of(pc)] ^= fromTo;
  board[to] = pc;
  board[from] = NO_PIECE;
  index[to] = index[from];
  index[from] = 0;
  pieceList[color_of(pc)][type_of(pc)][index[to]] = to;
}

int Position::lift_piece(Square s, Key& k) {
  const Piece pc = board[s];
  const Color c = color_of(pc);
  const int slot = index[s];
  remove_piece(s);
  st->materialKey ^= Zobrist::psq[pc][pieceCount[c][type_of(pc)]];
  k ^= Zobrist::psq[pc][s];
  st->psq -= pieceSquareTable[pc][s];
  st->npMaterial[c] -= materialValue(pc);
  VORN_ASSERT(st->npMaterial[c] >= 0);
  return slot;
}

void Position::place_piece(Piece pc, Square s, Key& k) {
  const Color c = color_of(pc);
  st->materialKey ^= Zobrist::psq[pc][pieceCount[c][type_of(pc)]];
  put_piece(pc, s);
  k ^= Zobrist::psq[pc][s];
  st->psq += pieceSquareTable[pc][s];
  st->npMaterial[c] += materialValue(pc);
}

// ---------------------------------------------------------------------------
// Making and unmaking moves

// Plays m, working out itself whether it gives check.
void Position::do_move(Move m, StateInfo& newSt) {
  CheckInfo ci(*this);
  const bool moveIsCheck = move_attacks_leader(m, ci);
  do_move(m, newSt, ci, moveIsCheck);
}

// Plays the legal move m; moveIsCheck tells whether it attacks the enemy
// leader (the check information itself served only to find that out).
void Position::do_move(Move m, StateInfo& newSt, const CheckInfo&, bool moveIsCheck) {
  VORN_ASSERT(is_ok(m));
  VORN_ASSERT(&newSt != st);

  const Square from = from_square(m), to = to_square(m);
  const MoveType mt = type_of(m);
  const Piece mover = board[from];
  const Piece captured = board[to];
  const Color us = sideToMove, them = ~us;
  VORN_ASSERT(mover != NO_PIECE && color_of(mover) == us);
  const bool siegeOn = do_siege1 || do_siege2;

  // Copy what is kept incrementally and link the new record.
  set_nodes_searched(nodes + 1);
  std::memcpy(static_cast<void*>(&newSt), st, StateCopySize);
  newSt.previous = st;
  st = &newSt;
  Key k = st->key ^ Zobrist::side;
  ++st->halfmoveClock;
  ++st->pliesSinceNull;
  st->checkersBB = 0;
  st->capturedPieceType = captured == NO_PIECE ? NO_TYPE : type_of(captured);
  st->originalPt = NO_TYPE;
  st->siege2_color = NO_COLOR;
  st->isSiege2EnemyTransferKill = 0;
  st->isSuccessfulDropoff = false;
  st->capturedSlot = st->moverSlot = 0;

  if (ml_ix < MOVE_LINE_SIZE) {
    ML[ml_ix] = m;
    MoveIsCapture[ml_ix] = captured != NO_PIECE;
  }
  ++ml_ix;

  // Handing the captive to a friendly piece: nothing moves.
  st->isSiege1Exchange = is_captive_handover(m);
  const bool isSiege1Exchange = st->isSiege1Exchange;
  VORN_ASSERT(captured == NO_PIECE || (color_of(captured) == them || type_of(m) == EXCHANGE || isSiege1Exchange));

  // The new types follow from the position before the move (a demoted
  // bondsman's new rank depends on how many bondsmen its side has).
  PieceType newType = NO_TYPE, newMoverType = NO_TYPE;
  if (mt == PROMOTION && !isSiege1Exchange)
    newType = promotionType(mover, to, captured);
  else if (mt == DEMOTION && captured != NO_PIECE)
    newType = demotionType(captured);
  else if (mt == EXCHANGE) {
    VORN_ASSERT(isExchangePieceType(type_of(mover)));
    newType = exchangeType(mover, captured, newMoverType);
  }

  // The piece on the destination leaves the board: captured, or about to
  // be re-added with its demoted or exchanged type.
  if (captured != NO_PIECE && !isSiege1Exchange) {
    st->capturedSlot = lift_piece(to, k);
    st->halfmoveClock = 0;
  }

  bool moverRemoved = false;
  if (siegeOn) {
    for (Color c = WHITE; c <= BLACK; ++c) {
      st->prevCaptiveSquare[c] = do_siege1 ? siege1CaptiveSquare : siege2CaptiveSquare[c];
      st->prevLastCaptiveSquare[c] = do_siege1 ? siege1LastCaptiveSquare : siege2LastCaptiveSquare[c];
      st->prevCaptiveAlive[c] = siege2CaptiveAlive[c];
      st->prevCaptiveReleased[c] = siege2CaptiveReleased[c];
    }
    if ((towers() & to) || mt == NORMAL || mt == PROMOTION)
      do_siege_move(m, mover, captured, k, newSt, moverRemoved);
  }

  // Only plain moves and promotions move a piece; a demotion and an
  // exchange leave every piece on its square.
  const bool pieceMoves = (mt == NORMAL || mt == PROMOTION) && !moverRemoved && !isSiege1Exchange;
  if (pieceMoves) {
    move_piece(from, to);
    k ^= Zobrist::psq[mover][from] ^ Zobrist::psq[mover][to];
    st->psq += pieceSquareTable[mover][to] - pieceSquareTable[mover][from];
  }
  // A delivered captive reappears as a vorn on the drop-off square.
  if (st->isSuccessfulDropoff)
    place_piece(piece_of(Color(st->siege2_color), VORN), from, k);

  if (mt == PROMOTION && pieceMoves) {
    VORN_ASSERT(valid_piece_type(newType));
    st->originalPt = type_of(mover);
    st->moverSlot = lift_piece(to, k);
    place_piece(piece_of(us, newType), to, k);
  } else if (mt == DEMOTION && captured != NO_PIECE) {
    VORN_ASSERT(valid_piece_type(newType));
    st->originalPt = type_of(captured);
    place_piece(piece_of(them, newType), to, k);
  } else if (mt == EXCHANGE) {
    VORN_ASSERT(valid_piece_type(newMoverType) && valid_piece_type(newType));
    st->originalPt = type_of(mover);
    st->moverSlot = lift_piece(from, k);
    place_piece(piece_of(us, newMoverType), from, k);
    place_piece(piece_of(us, newType), to, k);
  }

  st->key = k;
  sideToMove = them;
  // The search probes the table at the new position first: the load
  // starts now, while the rest of the move is made.
  TT->prefetch(k);

  // A move can only give check when move_attacks_leader says so; the set
  // is then taken from the full computation, which also settles the cases
  // in which the opponent keeps several leaders or loses one of them.
  if (moveIsCheck)
    st->checkersBB = compute_checkers();
  st->psqSiege = compute_psq_siege_score();

  VORN_ASSERT(pos_validate(mt == DEMOTION && st->capturedPieceType == BONDSMAN));
  VORN_ASSERT(st->checkersBB == compute_checkers());
}

// Takes back m, the move last made, restoring the position exactly.
void Position::undo_move(Move m) {
  VORN_ASSERT(is_ok(m));
  sideToMove = ~sideToMove;
  if (ml_ix > 0 && --ml_ix < MOVE_LINE_SIZE) {
    ML[ml_ix] = MOVE_NONE;
    MoveIsCapture[ml_ix] = false;
  }

  const Square from = from_square(m), to = to_square(m);
  const MoveType mt = type_of(m);
  const Color us = sideToMove, them = ~us;
  const PieceType capturedPt = st->capturedPieceType;
  const PieceType originalPt = st->originalPt;
  const bool isSiege1Exchange = st->isSiege1Exchange;
  const bool siegeOn = do_siege1 || do_siege2;
  const bool enteredTower = siegeOn && mt == NORMAL && (towers() & to);

  // Type changes, newest first, so that every piece gets its list slot back.
  if (mt == PROMOTION && !isSiege1Exchange) {
    VORN_ASSERT(valid_piece_type(originalPt));
    VORN_ASSERT(type_of(board[to]) ==
                promotionType(piece_of(us, originalPt), to, capturedPt ? piece_of(them, capturedPt) : NO_PIECE));
    remove_piece(to);
    insert_piece(piece_of(us, originalPt), to, st->moverSlot);
  } else if (mt == DEMOTION && capturedPt != NO_TYPE) {
    VORN_ASSERT(valid_piece_type(originalPt) && type_of(board[to]) != originalPt);
    remove_piece(to);
  } else if (mt == EXCHANGE) {
    remove_piece(to);
    remove_piece(from);
    VORN_ASSERT(valid_piece_type(originalPt));
    insert_piece(piece_of(us, originalPt), from, st->moverSlot);
  }

  if (st->isSuccessfulDropoff)
    remove_piece(from);

  if (enteredTower) {
    // A magician never walks into a tower: it breaches the square instead.
    if (originalPt == MAGICIAN || originalPt == MAGICIAN1)
      sync_cout << "Undo_move:M/M- can't walk into tower\n" << sync_endl;
    VORN_ASSERT(!(originalPt == MAGICIAN || originalPt == MAGICIAN1));
    insert_piece(piece_of(us, originalPt), from, st->moverSlot);
  } else if ((mt == NORMAL || mt == PROMOTION) && !isSiege1Exchange) {
    VORN_ASSERT(is_empty(from) || isSiege1Exchange || siege_type_of(m) == CAPTIVE_DROPOFF);
    move_piece(to, from);
    VORN_ASSERT(!is_empty(from));
  }

  if (siegeOn)
    undo_siege_move(m);

  // The captured piece, or the target of a demotion or exchange, returns.
  if (capturedPt != NO_TYPE && !isSiege1Exchange) {
    VORN_ASSERT(valid_piece_type(capturedPt));
    insert_piece(piece_of(mt == EXCHANGE ? us : them, capturedPt), to, st->capturedSlot);
  }

  st = st->previous;
  VORN_ASSERT(pos_validate());
}

// Passes the turn (Do) or takes the pass back; the current record is
// changed in place and backup keeps what it changes.
template <bool Do>
void Position::do_null_move(StateInfo& backup) {
  VORN_ASSERT(!checkers());
  if (Do) {
    backup.key = st->key;
    backup.psq = st->psq;
    backup.halfmoveClock = st->halfmoveClock;
    backup.pliesSinceNull = st->pliesSinceNull;
    st->key ^= Zobrist::side;
    TT->prefetch(st->key);
    ++st->halfmoveClock;
    st->pliesSinceNull = 0;
  } else {
    st->key = backup.key;
    st->psq = backup.psq;
    st->halfmoveClock = backup.halfmoveClock;
    st->pliesSinceNull = backup.pliesSinceNull;
  }
  sideToMove = ~sideToMove;
  VORN_ASSERT(pos_validate());
}

template void Position::do_null_move<true>(StateInfo& backup);
template void Position::do_null_move<false>(StateInfo& backup);

// ---------------------------------------------------------------------------
// Siege transitions

// A siege transition in the making: the move with its pieces, and the key
// components and the new state record that do_move fills.
struct Position::SiegeStep {
  Move m;
  Square from, to;
  Piece mover, captured;
  Color us, them;
  SiegeType kind;
  Key& k;
  StateInfo& newSt;
};

// What m does to the towers and the captives: a breach, a piece vanishing
// into a tower, the captive carried, picked up, handed over, killed or
// delivered. k collects the siege key components.
void Position::do_siege_move(Move m, Piece mover, Piece captured, Key& k, StateInfo& newSt, bool& moverRemoved) {
  const Color us = color_of(mover);
  const SiegeStep s{m, from_square(m), to_square(m), mover, captured, us, ~us, siege_type_of(m), k, newSt};
  const MoveType mt = type_of(m);
  moverRemoved = false;
  newSt.isSuccessfulDropoff = false;

  const bool intoTower = (towers() & s.to) != 0;
  if (intoTower && mt == DEMOTION) {
    breach_tower(s);
    return;
  }
  if (intoTower) {
    vanish_into_tower(s);
    moverRemoved = true;
  } else if (mt != NORMAL && mt != PROMOTION)
    return;

  if (do_siege1)
    siege1_move_captive(s, intoTower);
  else
    siege2_move_captives(s, intoTower);
}

// A breach: the magician stays, the tower square opens for a pick-up. The
// first breach of a game, on the breaker's own half (siege mode 1) or of
// the tower of its own captive (mode 2), earns the breaking side a bonus.
void Position::breach_tower(const SiegeStep& s) {
  bool knockout;
  if (do_siege1) {
    knockout = siege1TowerBB == siegeSettings.siege1TowerStartBB && (siege1BoardHalf[s.us] & s.to);
    siege1TowerBB ^= s.to;
    siege1TowerPickupBB |= s.to;
  } else {
    const Color c = (siege2TowerBB[WHITE] & s.to) ? WHITE : BLACK;
    s.newSt.siege2_color = c;
    knockout = c == s.us && !siege2TowerPickupBB[WHITE] && !siege2TowerPickupBB[BLACK] &&
               siege2TowerBB[WHITE] == siegeSettings.siege2TowerStartBB[WHITE] &&
               siege2TowerBB[BLACK] == siegeSettings.siege2TowerStartBB[BLACK];
    siege2TowerBB[c] ^= s.to;
    siege2TowerPickupBB[c] |= s.to;
  }
  if (knockout)
    s.newSt.psq += s.us == WHITE ? SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE
                                 : -SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE;
  s.k ^= Zobrist::siegeTowers[popcount(towers())];
  s.newSt.originalPt = type_of(s.mover);
}

// A piece walking into an intact tower square disappears from the board.
void Position::vanish_into_tower(const SiegeStep& s) {
  VORN_ASSERT(board[s.to] == NO_PIECE);
  VORN_ASSERT(type_of(s.m) == NORMAL);
  s.newSt.originalPt = type_of(s.mover);
  s.newSt.moverSlot = lift_piece(s.from, s.k);
  s.newSt.halfmoveClock = 0;
}

// Siege mode 1: the captive goes with its carrier, is picked up, or goes
// back into the tower with a carrier that vanishes there.
void Position::siege1_move_captive(const SiegeStep& s, bool intoTower) {
  const Square cs = siege1CaptiveSquare;
  if (intoTower) {
    // The captive the vanished piece carried is back in the tower.
    if (s.kind == CAPTIVE_TRANSFER) {
      s.k ^= Zobrist::siege1CaptiveSquare[cs];
      siege1CaptiveSquare = s.to;
      siege1LastCaptiveSquare = NO_SQUARE;
    }
    return;
  }
  if (s.kind == CAPTIVE_PICKUP) {
    if (s.captured == NO_PIECE)
      siege1CaptiveSquare = s.to;
    siege1LastCaptiveSquare = NO_SQUARE;
    return;
  }
  if (s.kind != CAPTIVE_TRANSFER) {
    if (s.from != cs)
      return;
    siegeDiagnostic(*this, "(A) do_move():Move not flagged as transfer! ", s.m);
  }
  s.k ^= Zobrist::siege1CaptiveSquare[cs] ^ Zobrist::siege1CaptiveSquare[s.to];
  siege1LastCaptiveSquare = s.from;
  siege1CaptiveSquare = s.to;
}

// Siege mode 2, where every captive has its own tower, squares and flags:
// the transition the move's siege kind names.
void Position::siege2_move_captives(const SiegeStep& s, bool intoTower) {
  if (intoTower) {
    if (s.kind == CAPTIVE_TRANSFER || s.kind == CAPTIVE_DROPOFF) {
      const Color carried = siege2_carry_into_tower(s);
      if (s.kind == CAPTIVE_DROPOFF)
        siege2_dropoff(s, carried, true);
    }
    return;
  }
  switch (s.kind) {
    case CAPTIVE_TRANSFER:
      siege2_transfer(s);
      break;
    case CAPTIVE_PICKUP:
      siege2_pickup(s);
      break;
    case CAPTIVE_DROPOFF:
      siege2_dropoff(s, NO_COLOR, false);
      break;
    default: {
      const Color c = siege2_captive_carried_from(s.from);
      if (c != NO_COLOR && !siege2CaptiveReleased[c]) {
        siegeDiagnostic(*this, "(B) do_move():Move not flagged as transfer! ", s.m);
        siege2CaptiveSquare[c] = s.to;
        siege2LastCaptiveSquare[c] = s.from;
      }
      break;
    }
  }
}

// The colour of the live captive carried from sq, NO_COLOR if none.
Color Position::siege2_captive_carried_from(Square sq) const {
  const Square* const cap = siege2CaptiveSquare;
  const bool* const alive = siege2CaptiveAlive;
  return cap[WHITE] == sq && alive[WHITE] ? WHITE : cap[BLACK] == sq && alive[BLACK] ? BLACK : NO_COLOR;
}

// The carrier vanishes into a tower with its captive, which survives only
// in its own side's tower, at home; returns the captive's colour.
Color Position::siege2_carry_into_tower(const SiegeStep& s) {
  VORN_ASSERT((siege2_captive_square(WHITE) == s.from && siege2CaptiveAlive[WHITE]) ||
              (siege2_captive_square(BLACK) == s.from && siege2CaptiveAlive[BLACK]));
  const Color c = siege2_captive_carried_from(s.from);
  s.newSt.isSiege2EnemyTransferKill = 0;
  if (s.us != c || (siege2TowerBB[~c] && s.from != SQ_A1))
    siege2CaptiveAlive[c] = false;
  s.newSt.siege2_color = c;
  siege2CaptiveSquare[c] = s.to;
  siege2LastCaptiveSquare[c] = NO_SQUARE;
  s.k ^= Zobrist::siege1CaptiveSquare[s.from];
  return c;
}

// A captive passes to the piece that takes its holder or is handed over;
// a holder that takes the holder of the other captive kills that captive.
void Position::siege2_transfer(const SiegeStep& s) {
  Square* const cap = siege2CaptiveSquare;
  Square* const last = siege2LastCaptiveSquare;
  const Color us = s.us, them = s.them;
  s.newSt.isSiege2EnemyTransferKill = 0;
  if (s.from == cap[us] && s.to == cap[them]) {
    // Our holder takes the holder of their captive, which dies.
    siege2CaptiveAlive[them] = false;
    cap[them] = NO_SQUARE;
    cap[us] = s.to;
    last[us] = s.from;
    s.newSt.siege2_color = us;
    s.newSt.isSiege2EnemyTransferKill = 1;
    s.k ^= Zobrist::siege1CaptiveSquare[s.from];
  } else if (s.from == cap[them] && s.to == cap[us]) {
    // The holder of their captive takes ours: theirs dies, ours changes hands.
    siege2CaptiveAlive[them] = false;
    cap[them] = NO_SQUARE;
    last[them] = s.from;
    s.newSt.siege2_color = them;
    s.newSt.isSiege2EnemyTransferKill = -1;
    s.k ^= Zobrist::siege1CaptiveSquare[s.from];
  } else {
    Color c = cap[WHITE] == s.from ? WHITE : BLACK;
    if (cap[c] != s.from) {
      siegeDiagnostic(*this, "\ndo_move():captive transfer, captive square doesn't match:\n", s.m);
      c = WHITE;
    }
    s.newSt.siege2_color = c;
    cap[c] = s.to;
    last[c] = s.from;
    s.k ^= Zobrist::siege1CaptiveSquare[s.from] ^ Zobrist::siege1CaptiveSquare[s.to];
  }
}

// A captive is picked up from a breached tower square, by a capture of its
// holder or by a piece that steps there.
void Position::siege2_pickup(const SiegeStep& s) {
  Square* const cap = siege2CaptiveSquare;
  const Square to = s.to;
  Color c = WHITE;
  if (s.captured != NO_PIECE) {
    if (to == cap[WHITE])
      c = WHITE;
    else if (to == cap[BLACK])
      c = BLACK;
    else if (siege2TowerPickupBB[WHITE] & to) {
      c = WHITE;
      if (cap[WHITE] == NO_SQUARE || (siege2TowerPickupBB[WHITE] & cap[WHITE]))
        cap[WHITE] = to;
      else
        siegeDiagnostic(*this, "do_move():(3) capture pickup, captive square doesn't match:", s.m);
    } else if (siege2TowerPickupBB[BLACK] & to) {
      c = BLACK;
      if (cap[BLACK] == NO_SQUARE || (siege2TowerPickupBB[BLACK] & cap[BLACK]))
        cap[BLACK] = to;
      else
        siegeDiagnostic(*this, "do_move():(4) capture pickup black, captive square doesn't match:", s.m);
    } else
      sync_cout << "do_move():capture pickup error, white sq:" << _SQ(cap[WHITE])
                << ",black sq:" << _SQ(cap[BLACK]) << sync_endl;
  } else {
    if (siege2TowerPickupBB[WHITE] & to)
      c = WHITE;
    else {
      c = BLACK;
      if (!(siege2TowerPickupBB[BLACK] & to))
        siegeDiagnostic(*this, "do_move():(5) initial captive pickup, captive square doesn't match:\n", s.m);
    }
    cap[c] = to;
    s.k ^= Zobrist::siege1CaptiveSquare[to];
  }
  siege2LastCaptiveSquare[c] = NO_SQUARE;
  s.newSt.siege2_color = c;
}

// A captive is delivered on a drop-off square: it leaves the board, and
// its side, without a leader of its own rank, gets its vorn back. carried
// is the captive already known (NO_COLOR: the one on the origin), keyDone
// whether its square already left the key.
void Position::siege2_dropoff(const SiegeStep& s, Color carried, bool keyDone) {
  Square* const cap = siege2CaptiveSquare;
  Color c = carried;
  if (c == NO_COLOR) {
    c = cap[WHITE] == s.from ? WHITE : BLACK;
    if (cap[c] != s.from)
      siegeDiagnostic(*this, "do_move():captive dropoff, captive square doesn't match:\n", s.m);
  }
  cap[c] = NO_SQUARE;
  siege2CaptiveAlive[c] = false;
  s.newSt.siege2_color = c;
  if (!keyDone)
    s.k ^= Zobrist::siege1CaptiveSquare[s.from];

  // Landing on the other captive's breached tower square picks it up.
  const Color o = ~c;
  const Square co = cap[o];
  const bool otherFree = co == NO_SQUARE || (board[co] == NO_PIECE && (siege2TowerPickupBB[o] & co)) || co == s.to;
  if (s.captured == NO_PIECE && otherFree && ((siege2TowerPickupBB[o] & s.to) || co == s.to) &&
      siege2CaptiveAlive[o] && !siege2CaptiveReleased[o])
    cap[o] = s.to;

  // Without a leader of its own rank the side gets its vorn back.
  if (!hasVornTypePiece(c)) {
    s.newSt.isSuccessfulDropoff = true;
    siege2CaptiveReleased[c] = true;
  }
}

// Puts the towers and captives back as they were before m.
void Position::undo_siege_move(Move m) {
  const Square to = to_square(m);
  const bool breach = type_of(m) == DEMOTION && st->capturedPieceType == NO_TYPE;
  if (do_siege1) {
    if (breach) {
      VORN_ASSERT(siege1TowerPickupBB & to);
      siege1TowerPickupBB ^= to;
      siege1TowerBB |= to;
      VORN_ASSERT(siegeSettings.siege1TowerStartBB & to);
    }
    siege1CaptiveSquare = st->prevCaptiveSquare[0];
    siege1LastCaptiveSquare = st->prevLastCaptiveSquare[0];
    return;
  }
  if (breach) {
    VORN_ASSERT((siege2_tower_pickup_bb(WHITE) | siege2_tower_pickup_bb(BLACK)) & to);
    const Color c = Color(st->siege2_color);
    siege2TowerPickupBB[c] ^= to;
    siege2TowerBB[c] |= to;
    VORN_ASSERT((siege2_tower_start_bb(WHITE) | siege2_tower_start_bb(BLACK)) & to);
  }
  for (Color c = WHITE; c <= BLACK; ++c) {
    siege2CaptiveSquare[c] = st->prevCaptiveSquare[c];
    siege2LastCaptiveSquare[c] = st->prevLastCaptiveSquare[c];
    siege2CaptiveAlive[c] = st->prevCaptiveAlive[c];
    siege2CaptiveReleased[c] = st->prevCaptiveReleased[c];
  }
}
