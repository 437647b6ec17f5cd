// Opening moves: the first move of each side is not searched. From the
// start board of the game type, or from that board after one white move,
// the engine plays a random move drawn from the moves that risk nothing,
// and draws a random safe answer to go with it. The variety keeps games from
// repeating, and the safety test keeps the variety from costing material.
#include <cstdlib>
#include <cstring>
#include <string>

#include "movegen.h"
#include "position.h"

namespace {

// The game types whose openings are fixed by hand (their index in
// startBoards).
constexpr int RESCUE_GENERAL = 3;
constexpr int RESCUE_VORN = 4;

// In the rescue of the vorn White opens towards the centre: the magician2
// steps out of d2 to d4, e4, f4 or f3, or the warrior comes from h1 to f3.
struct SquarePair {
  Square from, to;
};
constexpr SquarePair SIEGE2_OPENING_MOVES[] = {
    {SQ_D2, SQ_D4}, {SQ_D2, SQ_E4}, {SQ_D2, SQ_F4}, {SQ_D2, SQ_F3}, {SQ_H1, SQ_F3}};

// In the rescue of the general a side opens with the warrior in front of
// its magician (e2, d7); on the board with magician2s the archer beside it
// (d2, e7) may open as well.
Bitboard rescue_general_origins(Color us, const char* fen) {
  const bool magician2Board = std::strchr(fen, 'h') != nullptr;
  if (us == WHITE)
    return square_bb(SQ_E2) | (magician2Board ? square_bb(SQ_D2) : 0);
  return square_bb(SQ_D7) | (magician2Board ? square_bb(SQ_E7) : 0);
}

}  // namespace

bool Position::isSafeOpeningMove(Move m) const {
  const Color us = sideToMove, them = ~us;
  const Square from = from_square(m), to = to_square(m);
  if (from == vorn_square(us))
    return false;
  // Only a magician's move onto an intact tower square breaches it; any
  // other piece would vanish into the tower.
  if ((towers() & to) && !isMagicianPieceType(type_of(board[from])))
    return false;
  if (_attackers_to(to, pieces(), pieces(them), them))
    return false;
  return see(m) >= 0;
}

bool Position::isSiege2OpeningMove(Move m) const {
  for (const SquarePair& p : SIEGE2_OPENING_MOVES)
    if (from_square(m) == p.from && to_square(m) == p.to)
      return true;
  return false;
}

int Position::findSafeOpeningMoves(Move* moves, PieceType excludedType, int type, const char* fen) const {
  Bitboard origins = ~Bitboard(0);
  if (type == RESCUE_GENERAL)
    origins = rescue_general_origins(sideToMove, fen);
  else if (type == RESCUE_VORN && sideToMove == BLACK)
    return 0;

  int count = 0;
  for (const MoveStack& ms : MoveList<LEGAL>(*this)) {
    if (count == MAX_OPENING_MOVES)
      break;
    const Move m = ms.move;
    const bool candidate = type == RESCUE_GENERAL ? bool(origins & from_square(m))
                           : type == RESCUE_VORN  ? isSiege2OpeningMove(m)
                                                  : type_of(piece_moved(m)) != excludedType;
    if (candidate && isSafeOpeningMove(m))
      moves[count++] = m;
  }
  return count;
}

// A siege-1 tower that was changed, or given other squares by a set-up, is
// no start board whatever the pieces.
bool Position::isOpeningBoard(const OpeningRec& rec) const {
  if (do_siege1 && !isStandardSiege1TowerConfiguration())
    return false;
  return extractFenBoard(fen()) == extractFenBoard(rec.fen);
}

// One white move from a start board leaves exactly one of its squares empty
// and puts exactly one piece outside them; a first move that captures,
// demotes or exchanges puts none outside and is not recognised. The piece
// is moved back on trial, after a pass that gives White the move again.
bool Position::followsOneWhiteOpeningMove(const OpeningRec& rec) {
  const Bitboard moved = pieces() & ~rec.squares;
  const Bitboard vacated = rec.squares & ~pieces();
  if (!moved || more_than_one(moved) || !vacated || more_than_one(vacated))
    return false;
  // A set-up can show a black piece off the start squares, or Black in
  // check: neither follows a white first move, and a side in check cannot
  // pass.
  if ((moved & pieces(BLACK)) || checkers())
    return false;

  const Move back = classify_move(lsb(moved), lsb(vacated));
  StateInfo passSt, backSt;
  do_null_move<true>(passSt);
  do_move(back, backSt);
  const bool fromStartBoard = isOpeningBoard(rec);
  undo_move(back);
  do_null_move<false>(passSt);
  return fromStartBoard;
}

Move Position::_openingMoveWithinFirst2Moves(Move& reply, const StartBoard& startBoard, const OpeningRec& rec,
                                             bool checkPosition) {
  if (checkPosition && !(sideToMove == WHITE ? isOpeningBoard(rec) : followsOneWhiteOpeningMove(rec)))
    return MOVE_NONE;

  Move moves[MAX_OPENING_MOVES];
  const int count = findSafeOpeningMoves(moves, startBoard.openingPieceType, startBoard.type, rec.fen);
  if (count == 0)
    return MOVE_NONE;
  const Move first = moves[std::rand() % count];

  StateInfo st1;
  do_move(first, st1);
  Move replies[MAX_OPENING_MOVES];
  const int replyCount = findSafeOpeningMoves(replies, startBoard.openingPieceType, startBoard.type, rec.fen);
  if (replyCount > 0)
    reply = replies[std::rand() % replyCount];
  undo_move(first);
  return first;
}

// The records are tried in order; an unused one ends the table.
Move Position::openingMoveWithinFirst2Moves(Move& reply, const StartBoard& startBoard, bool checkPosition) {
  for (const OpeningRec& rec : startBoard.openings) {
    if (!rec.squares)
      break;
    const Move m = _openingMoveWithinFirst2Moves(reply, startBoard, rec, checkPosition);
    if (m != MOVE_NONE)
      return m;
  }
  return MOVE_NONE;
}
