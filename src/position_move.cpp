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

// What m does to the towers and the captives: a breach, a piece vanishing
// into a tower, the captive carried, picked up, handed over, killed or
// delivered. k collects the siege key components.
void Position::do_siege_move(Move m, Piece mover, Piece captured, Key& k, StateInfo& newSt,
                             bool& moverRemoved) {
  const Square from = from_square(m), to = to_square(m);
  const MoveType mt = type_of(m);
  const SiegeType sk = siege_type_of(m);
  const Color us = color_of(mover), them = ~us;
  moverRemoved = false;
  newSt.isSuccessfulDropoff = false;

  // A piece walking into an intact tower square disappears from the board.
  auto vanishIntoTower = [&] {
    VORN_ASSERT(board[to] == NO_PIECE);
    VORN_ASSERT(type_of(m) == NORMAL);
    newSt.originalPt = type_of(mover);
    newSt.moverSlot = lift_piece(from, k);
    newSt.halfmoveClock = 0;
    moverRemoved = true;
  };
  // The first breach of a game earns the breaching side a bonus.
  auto addKnockoutBonus = [&] {
    newSt.psq += us == WHITE ? SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE : -SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE;
  };

  if (do_siege1) {
    const Square cs = siege1CaptiveSquare;
    if (mt == DEMOTION && (siege1TowerBB & to)) {
      // Breach: the magician stays, the square opens for a pick-up.
      if (siege1TowerBB == siegeSettings.siege1TowerStartBB && (siege1BoardHalf[us] & to))
        addKnockoutBonus();
      siege1TowerBB ^= to;
      siege1TowerPickupBB |= to;
      k ^= Zobrist::siegeTowers[popcount(siege1TowerBB)];
      newSt.originalPt = type_of(mover);
      return;
    }
    if (siege1TowerBB & to) {
      // The captive the vanished piece carried is back in the tower.
      vanishIntoTower();
      if (sk == CAPTIVE_TRANSFER) {
        k ^= Zobrist::siege1CaptiveSquare[cs];
        siege1CaptiveSquare = to;
        siege1LastCaptiveSquare = NO_SQUARE;
      }
      return;
    }
    if (mt != NORMAL && mt != PROMOTION)
      return;
    if (sk == CAPTIVE_TRANSFER) {
      k ^= Zobrist::siege1CaptiveSquare[cs] ^ Zobrist::siege1CaptiveSquare[to];
      siege1LastCaptiveSquare = from;
      siege1CaptiveSquare = to;
    } else if (sk == CAPTIVE_PICKUP) {
      if (captured == NO_PIECE)
        siege1CaptiveSquare = to;
      siege1LastCaptiveSquare = NO_SQUARE;
    } else if (from == cs) {
      siegeDiagnostic(*this, "(A) do_move():Move not flagged as transfer! ", m);
      k ^= Zobrist::siege1CaptiveSquare[cs] ^ Zobrist::siege1CaptiveSquare[to];
      siege1LastCaptiveSquare = from;
      siege1CaptiveSquare = to;
    }
    return;
  }

  // Siege mode 2: every captive has its own tower, squares and flags.
  Square* const cap = siege2CaptiveSquare;
  Square* const last = siege2LastCaptiveSquare;
  bool* const alive = siege2CaptiveAlive;
  bool* const released = siege2CaptiveReleased;
  const Bitboard intact = siege2TowerBB[WHITE] | siege2TowerBB[BLACK];

  if (mt == DEMOTION && (intact & to)) {
    const Color c = (siege2TowerBB[WHITE] & to) ? WHITE : BLACK;
    newSt.siege2_color = c;
    if (c == us && !siege2TowerPickupBB[WHITE] && !siege2TowerPickupBB[BLACK] &&
        siege2TowerBB[WHITE] == siegeSettings.siege2TowerStartBB[WHITE] &&
        siege2TowerBB[BLACK] == siegeSettings.siege2TowerStartBB[BLACK])
      addKnockoutBonus();
    siege2TowerBB[c] ^= to;
    siege2TowerPickupBB[c] |= to;
    k ^= Zobrist::siegeTowers[popcount(siege2TowerBB[WHITE] | siege2TowerBB[BLACK])];
    newSt.originalPt = type_of(mover);
    return;
  }

  // The colour of the live captive carried from s, NO_COLOR if none.
  auto carriedFrom = [&](Square s) {
    return cap[WHITE] == s && alive[WHITE] ? WHITE : cap[BLACK] == s && alive[BLACK] ? BLACK : NO_COLOR;
  };
  bool keyDone = false;  // the captive's square already left the key

  Color dropped = NO_COLOR;  // captive delivered by a drop-off
  if (intact & to) {
    vanishIntoTower();
    if (sk == CAPTIVE_TRANSFER || sk == CAPTIVE_DROPOFF) {
      VORN_ASSERT((siege2_captive_square(WHITE) == from && siege2CaptiveAlive[WHITE]) ||
                  (siege2_captive_square(BLACK) == from && siege2CaptiveAlive[BLACK]));
      const Color c = carriedFrom(from);
      newSt.isSiege2EnemyTransferKill = 0;
      // The captive survives the tower only with its own side, at home.
      if (us != c || (siege2TowerBB[~c] && from != SQ_A1))
        alive[c] = false;
      newSt.siege2_color = c;
      cap[c] = to;
      last[c] = NO_SQUARE;
      k ^= Zobrist::siege1CaptiveSquare[from];
      keyDone = true;
      if (sk == CAPTIVE_DROPOFF)
        dropped = c;
    }
    if (sk != CAPTIVE_DROPOFF)
      return;
  } else if (mt != NORMAL && mt != PROMOTION)
    return;

  if (sk == CAPTIVE_TRANSFER) {
    newSt.isSiege2EnemyTransferKill = 0;
    if (from == cap[us] && to == cap[them]) {
      // Our holder takes the holder of their captive, which dies.
      alive[them] = false;
      cap[them] = NO_SQUARE;
      cap[us] = to;
      last[us] = from;
      newSt.siege2_color = us;
      newSt.isSiege2EnemyTransferKill = 1;
      k ^= Zobrist::siege1CaptiveSquare[from];
    } else if (from == cap[them] && to == cap[us]) {
      // The holder of their captive takes ours: theirs dies, ours changes hands.
      alive[them] = false;
      cap[them] = NO_SQUARE;
      last[them] = from;
      newSt.siege2_color = them;
      newSt.isSiege2EnemyTransferKill = -1;
      k ^= Zobrist::siege1CaptiveSquare[from];
    } else {
      Color c = cap[WHITE] == from ? WHITE : BLACK;
      if (cap[c] != from) {
        siegeDiagnostic(*this, "\ndo_move():captive transfer, captive square doesn't match:\n", m);
        c = WHITE;
      }
      newSt.siege2_color = c;
      cap[c] = to;
      last[c] = from;
      k ^= Zobrist::siege1CaptiveSquare[from] ^ Zobrist::siege1CaptiveSquare[to];
    }
  } else if (sk == CAPTIVE_PICKUP) {
    Color c = WHITE;
    if (captured != NO_PIECE) {
      if (to == cap[WHITE])
        c = WHITE;
      else if (to == cap[BLACK])
        c = BLACK;
      else if (siege2TowerPickupBB[WHITE] & to) {
        c = WHITE;
        if (cap[WHITE] == NO_SQUARE || (siege2TowerPickupBB[WHITE] & cap[WHITE]))
          cap[WHITE] = to;
        else
          siegeDiagnostic(*this, "do_move():(3) capture pickup, captive square doesn't match:", m);
      } else if (siege2TowerPickupBB[BLACK] & to) {
        c = BLACK;
        if (cap[BLACK] == NO_SQUARE || (siege2TowerPickupBB[BLACK] & cap[BLACK]))
          cap[BLACK] = to;
        else
          siegeDiagnostic(*this, "do_move():(4) capture pickup black, captive square doesn't match:", m);
      } else
        sync_cout << "do_move():capture pickup error, white sq:" << _SQ(cap[WHITE]) << ",black sq:" << _SQ(cap[BLACK])
                  << sync_endl;
    } else {
      if (siege2TowerPickupBB[WHITE] & to)
        c = WHITE;
      else {
        c = BLACK;
        if (!(siege2TowerPickupBB[BLACK] & to))
          siegeDiagnostic(*this, "do_move():(5) initial captive pickup, captive square doesn't match:\n", m);
      }
      cap[c] = to;
      k ^= Zobrist::siege1CaptiveSquare[to];
    }
    last[c] = NO_SQUARE;
    newSt.siege2_color = c;
  } else if (sk == CAPTIVE_DROPOFF) {
    Color c = dropped;
    if (c == NO_COLOR) {
      c = cap[WHITE] == from ? WHITE : BLACK;
      if (cap[c] != from)
        siegeDiagnostic(*this, "do_move():captive dropoff, captive square doesn't match:\n", m);
    }
    cap[c] = NO_SQUARE;
    alive[c] = false;
    newSt.siege2_color = c;
    if (!keyDone)
      k ^= Zobrist::siege1CaptiveSquare[from];

    // Landing on the other captive's breached tower square picks it up.
    const Color o = ~c;
    const Square co = cap[o];
    const bool otherFree = co == NO_SQUARE || (board[co] == NO_PIECE && (siege2TowerPickupBB[o] & co)) || co == to;
    if (captured == NO_PIECE && otherFree && ((siege2TowerPickupBB[o] & to) || co == to) && alive[o] && !released[o])
      cap[o] = to;

    // Without a leader of its own rank the side gets its vorn back.
    if (!hasVornTypePiece(c)) {
      newSt.isSuccessfulDropoff = true;
      released[c] = true;
    }
  } else {
    const Color c = carriedFrom(from);
    if (c != NO_COLOR && !released[c]) {
      siegeDiagnostic(*this, "(B) do_move():Move not flagged as transfer! ", m);
      cap[c] = to;
      last[c] = from;
    }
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
