// The position's state: clearing and filling the piece lists, the hash
// keys, the from-scratch values the incremental updates must agree with,
// the leader lookups, copying and flipping, the consistency check and the
// diagnostic dumps and move trace.
#include <cstring>
#include <iostream>

#include "bitcount.h"
#include "misc.h"
#include "piecevalues.h"
#include "position.h"
#include "rkiss.h"

bool debugVornCount = false;
bool debugVornCapture = false;
thread_local std::string posErrMsg;

// ---------------------------------------------------------------------------
// Hash keys

namespace Zobrist {

Key psq[PIECE_NB][SQUARE_NB];
Key side;
Key exclusion;
Key siege1CaptiveSquare[SQUARE_NB + 1];
Key siege2CaptiveSquare[SQUARE_NB + 1];
Key siegeTowers[SQUARE_NB + 1];

// The keys are drawn in a fixed order from one generator in its default
// state, so every run of the engine computes the same keys.
void init() {
  RKISS rk;

  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt)
      for (Square s = SQ_A1; s <= SQ_H8; ++s)
        psq[piece_of(c, pt)][s] = rk.rand<Key>();

  side = rk.rand<Key>();
  exclusion = rk.rand<Key>();

  for (int i = 0; i <= SQUARE_NB; ++i) {
    siege1CaptiveSquare[i] = rk.rand<Key>();
    siege2CaptiveSquare[i] = rk.rand<Key>();
  }
  for (int i = 0; i <= SQUARE_NB; ++i)
    siegeTowers[i] = rk.rand<Key>();

  for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt) {
    PieceValue[0][piece_of(BLACK, pt)] = PieceValue[0][pt];
    PieceValue[1][piece_of(BLACK, pt)] = PieceValue[1][pt];
    setPST(pt, PieceValue[0][pt], PieceValue[1][pt]);
  }
}

}  // namespace Zobrist

// ---------------------------------------------------------------------------
// Copying

// A copy starts its own state chain: the current record becomes its base
// state (the earlier records stay reachable through `previous`, which draw
// detection reads), and its node count starts at 0.
Position& Position::operator=(const Position& pos) {
  if (this == &pos)
    return *this;
  std::memcpy(static_cast<void*>(this), &pos, sizeof(Position));
  baseState = *pos.st;
  st = &baseState;
  nodes = 0;
  return *this;
}

void Position::bitwiseCopy(const Position& pos) {
  if (this != &pos)
    std::memcpy(static_cast<void*>(this), &pos, sizeof(Position));
}

// ---------------------------------------------------------------------------
// State and keys

void Position::clear() {
  std::memset(static_cast<void*>(this), 0, sizeof(Position));
  st = &baseState;
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt)
      for (Square& s : pieceList[c][pt])
        s = NO_SQUARE;
}

// Places a piece on an empty square, appending it to its piece list.
void Position::put_piece(Piece piece, Square s) {
  const Color c = color_of(piece);
  const PieceType pt = type_of(piece);

  board[s] = piece;
  index[s] = pieceCount[c][pt]++;
  VORN_ASSERT(index[s] <= MAX_SIDE_PIECES);
  pieceList[c][pt][index[s]] = s;
  byTypeBB[NO_TYPE] |= s;
  byTypeBB[pt] |= s;
  byColorBB[c] |= s;
}

// The position key holds the pieces and the side to move; the siege keys
// are added by the moves that change the siege state.
Key Position::compute_key() const {
  Key k = 0;
  for (Bitboard b = pieces(); b;) {
    const Square s = pop_lsb(&b);
    k ^= Zobrist::psq[board[s]][s];
  }
  if (sideToMove == BLACK)
    k ^= Zobrist::side;
  return k;
}

// The material key depends on the piece counts only: the k-th piece of a
// kind contributes the key of that piece on "square" k.
Key Position::compute_material_key() const {
  Key k = 0;
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt)
      for (int cnt = 0; cnt < pieceCount[c][pt]; ++cnt)
        k ^= Zobrist::psq[piece_of(c, pt)][cnt];
  return k;
}

ScoreSum Position::compute_psq_score() const {
  ScoreSum score;
  for (Bitboard b = pieces(); b;) {
    const Square s = pop_lsb(&b);
    score += pieceSquareTable[board[s]][s];
  }
  return score;
}

// Swords and first-rank magicians are not counted; the leader is.
Value Position::compute_non_pawn_material(Color c) const {
  Value value = VALUE_ZERO;
  for (PieceType pt = ASSASSIN; pt <= VORN_SWORD; ++pt)
    value += pieceCount[c][pt] * PieceValue[0][pt];
  return value;
}

// ---------------------------------------------------------------------------
// Leaders

// A side without a leader where one is asked for is an internal
// inconsistency: the board and the moves that led to it are shown.
PieceType Position::missingLeader([[maybe_unused]] Color c) const {
  displayPieceLists(false);
  std::cout << fen() << std::endl;
  traceMoveStack("getVornType");
  VORN_ASSERT(vorn_square(c) != NO_SQUARE);
  return NO_TYPE;
}

// Bondsmen are counted whatever the rule.
int Position::getLeaderPieceCount(Color c, int& others) const {
  const int leaders = pieceCount[c][BONDSMAN] + pieceCount[c][VORN] + pieceCount[c][VORN_ARCHER] +
                      pieceCount[c][VORN_SWORD];
  int all = 0;
  for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt)
    all += pieceCount[c][pt];
  others = all - leaders;
  return leaders;
}

// ---------------------------------------------------------------------------
// Flipping and the consistency check

// The same position with the colours exchanged and the board mirrored
// vertically. The siege fields are not carried over: they stay cleared. The
// siege settings are the game's and stay as they are.
void Position::flip() {
  const Position pos(*this);

  clear();
  sideToMove = ~pos.sideToMove;
  ownerThread = pos.ownerThread;
  nodes = pos.nodes;
  siegeSettings = pos.siegeSettings;
  startPly = pos.startPly + pos.st->pliesSinceNull;
  // What the last move captured stays known: a game that a leader's capture
  // ended, flipped, is the same finished game, which the consistency check
  // accepts only so.
  st->capturedPieceType = pos.st->capturedPieceType;

  for (Bitboard b = pos.pieces(); b;) {
    const Square s = pop_lsb(&b);
    put_piece(Piece(pos.board[s] ^ 16), Square(s ^ 56));
  }

  compute_state();
  VORN_ASSERT(pos_validate());
}

void Position::compute_state() {
  st->key = compute_key();
  st->materialKey = compute_material_key();
  recompute_scores();
  st->checkersBB = compute_checkers();
}

// Leaves its message in posErrMsg only on failure, so that search threads
// running it concurrently never write shared text; set() clears the text
// before it asks.
bool Position::pos_validate(bool lastMoveDemotedBondsman) const {
  if (sideToMove != WHITE && sideToMove != BLACK)
    return false;

  // Each side's leader square must hold a leader. Right after a bondsman
  // was demoted the side may briefly have none; and a set-up position whose
  // side not to move stands in check lets that side's only leader be
  // captured, which ends the game with the side to move leaderless.
  for (Color c = WHITE; c <= BLACK; ++c) {
    const Square k = vorn_square(c);
    const bool leaderJustCaptured = c == sideToMove && k == NO_SQUARE && st->capturedPieceType != NO_TYPE &&
                                    isVornPieceType(st->capturedPieceType);
    if (!lastMoveDemotedBondsman && !leaderJustCaptured && (k == NO_SQUARE || !isVornPieceType(type_of(board[k])))) {
      posErrMsg = c == WHITE ? "No white leader on the board" : "No black leader on the board";
      return false;
    }
  }

  // A piece that moves onto an intact tower square leaves the board, so
  // none ever stands on one.
  if (pieces() & towers())
    return false;

  if (debugVornCount)
    for (Color c = WHITE; c <= BLACK; ++c)
      if (pieceCount[c][VORN] + pieceCount[c][VORN_ARCHER] + pieceCount[c][VORN_SWORD] > 1) {
        posErrMsg = c == WHITE ? "Too many white vorns on the board." : "Too many black vorns on the board.";
        return false;
      }

  // The side that just moved must not have left its leader en prise
  const Color them = ~sideToMove;
  if (debugVornCapture && !hasMultipleLeaders(them)) {
    const Square k = vorn_square(them);
    if (k != NO_SQUARE) {
      const Bitboard attackers = attackers_to(k, pieces() | towers()) & pieces(sideToMove);
      if (getAttackMaskToLeader(them, nullptr) & attackers) {
        posErrMsg = std::string(white_or_black(them)) + " leader capture error";
        return false;
      }
    }
  }

  // With assertions on, the incremental values against a computation from
  // the board. In the siege modes the key also holds the components that
  // the siege transitions add, and the piece-square score the bonus of a
  // first breach, neither of which the board shows: those two are compared
  // while no siege mode is on.
  VORN_ASSERT(st->materialKey == compute_material_key());
  VORN_ASSERT(st->npMaterial[WHITE] == compute_non_pawn_material(WHITE));
  VORN_ASSERT(st->npMaterial[BLACK] == compute_non_pawn_material(BLACK));
  VORN_ASSERT(st->psqSiege == compute_psq_siege_score());
  VORN_ASSERT(do_siege1 || do_siege2 || st->key == compute_key());
  VORN_ASSERT(do_siege1 || do_siege2 || st->psq == compute_psq_score());
  return true;
}

// ---------------------------------------------------------------------------
// Move stack and trace

// Records the search's moves up to 29 deep; deeper moves are counted but not
// recorded, so pushes and pops stay balanced.
void Position::pushMoveStack(Move m) {
  if (moveStackCount < 29) {
    moveStack[moveStackCount] = m;
    moveStack[moveStackCount + 1] = MOVE_NONE;
  }
  ++moveStackCount;
}

void Position::popMoveStack() {
  if (moveStackCount == 0)
    return;
  --moveStackCount;
  if (moveStackCount < 29)
    moveStack[moveStackCount] = MOVE_NONE;
}

void Position::traceMoveStack(const char* title) const {
  if (title)
    std::cout << title;
  std::cout << " -- MOVE STACK -- ply=" << ml_ix << "\n";

  int n = 0;
  while (n < 30 && moveStack[n] != MOVE_NONE) {
    const Move m = moveStack[n++];
    const MoveType mt = type_of(m);
    std::cout << PieceToChar_vorn[board[from_square(m)]] << _SQ(from_square(m)) << _SQ(to_square(m))
              << (mt == DEMOTION    ? "<"
                  : mt == PROMOTION ? "="
                                    : "")
              << (mt == PROMOTION  ? "+"
                  : mt == DEMOTION ? "-"
                                   : "")
              << "\n";
  }
  std::cout << "_initialFen=" << _initialFen << "\n"
            << "-- ---------- --\n";
  for (int i = 0; i < n; ++i)
    std::cout << square_to_string(from_square(moveStack[i])) << square_to_string(to_square(moveStack[i])) << " ";
  std::cout << std::endl;
}

// ---------------------------------------------------------------------------
// Debug dumps

void Position::displayPL(PieceType pt, Color c, bool all) const {
  std::cout << white_or_black(c) << " " << PieceTypeDesc[pt] << " count=" << pieceCount[c][pt] << ":";
  const int n = all ? 16 : pieceCount[c][pt];
  for (int i = 0; i < n; ++i)
    std::cout << " " << _SQ(pieceList[c][pt][i]);
  std::cout << "\n";
}

// Prints the piece lists of both colours: every type with all, else only
// the types present.
void Position::displayPieceLists(bool all) const {
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt)
      if (all || pieceCount[c][pt])
        displayPL(pt, c, all);
  std::cout << std::flush;
}

// Compares the bitboards, counts and piece lists with another position
// (normally the position before m was made and unmade); true when equal.
bool Position::compareIntegrity(const Position& other, Move m) const {
  bool ok = true;
  for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt)
    if (byTypeBB[pt] != other.byTypeBB[pt]) {
      std::cout << "byTypeBB[" << int(pt) << "] mismatch!\n";
      ok = false;
    }
  for (Color c = WHITE; c <= BLACK; ++c) {
    if (byColorBB[c] != other.byColorBB[c]) {
      std::cout << "byColorBB[" << int(c) << "] mismatch!\n";
      ok = false;
    }
    for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt) {
      if (pieceCount[c][pt] != other.pieceCount[c][pt]) {
        std::cout << "Piece Count mismatch! " << white_or_black(c) << " " << PieceTypeDesc[pt] << "\n";
        ok = false;
        continue;
      }
      for (int i = 0; i < pieceCount[c][pt]; ++i)
        if (!other.pieceOn(pieceList[c][pt][i], c, pt)) {
          std::cout << "pos/pos2 PL mismatch! " << white_or_black(c) << " " << PieceTypeDesc[pt] << " "
                    << _SQ(pieceList[c][pt][i]) << "\n";
          ok = false;
        }
    }
  }
  if (!ok)
    std::cout << "move " << _SQ(from_square(m)) << _SQ(to_square(m)) << std::endl;
  return ok;
}

// Checks one piece list against its bitboard and the square-to-slot index;
// mismatch is set when they disagree. True when they agree.
bool Position::collectAndComparePieceBB(PieceType pt, Color c, bool& mismatch) const {
  Bitboard collected = 0;
  for (int i = 0; i < pieceCount[c][pt]; ++i) {
    const Square s = pieceList[c][pt][i];
    if (!is_ok(s) || index[s] != i) {
      std::cout << "PL index count is off! index[" << _SQ(s) << "] " << white_or_black(c) << " "
                << PieceTypeDesc[pt] << "\n";
      mismatch = true;
      return false;
    }
    collected |= s;
  }
  if (collected != pieces(pt, c)) {
    std::cout << "byTypeBB[" << int(pt) << "] mismatch!\n";
    mismatch = true;
    return false;
  }
  return true;
}

// Checks the board against the bitboards and piece lists, and (siege mode 1)
// that a carried captive has a holder. True when all agree.
bool Position::boardIntact(Move m) const {
  bool ok = true;
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Piece pc = board[s];
    if (pc == NO_PIECE) {
      if (pieces() & s)
        ok = false;
      continue;
    }
    const Color c = color_of(pc);
    const PieceType pt = type_of(pc);
    if (!(pieces() & s) || !(pieces(pt) & s) || !(pieces(c) & s)) {
      std::cout << "byColorBB[" << int(c) << "] or byTypeBB[" << int(pt) << "] mismatch!\n";
      ok = false;
    }
    if (!pieceOn(s, c, pt)) {
      std::cout << _SQ(s) << " " << PieceTypeDesc[pt] << " not in pieceList\n";
      ok = false;
    }
  }
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt) {
      bool mismatch = false;
      if (popcount(pieces(pt, c)) != pieceCount[c][pt]) {
        std::cout << "Piece count error!\n";
        ok = false;
      } else if (!collectAndComparePieceBB(pt, c, mismatch))
        ok = false;
    }
  if (do_siege1 && siege1CaptiveSquare != NO_SQUARE && !(siege1TowerBB & siege1CaptiveSquare) &&
      is_empty(siege1CaptiveSquare)) {
    std::cout << "Siege1 captive not held by any piece white or black, sq=" << _SQ(siege1CaptiveSquare) << "\n";
    ok = false;
  }
  if (!ok)
    std::cout << "Board is not intact\n"
              << "move " << _SQ(from_square(m)) << _SQ(to_square(m)) << std::endl;
  return ok;
}
