// The position as text for the console player and the diagnostics: the
// board grid with tower marks, the status line and the glyphs of moves.
// Nothing here changes the position.
#include <iostream>
#include <sstream>

#include "bitboard.h"
#include "message_level.h"
#include "movegen.h"
#include "notation.h"
#include "position.h"

namespace {

// Display codes beyond the pieces: an empty intact tower square (siege mode
// 1, or the tower of white's captive in mode 2) and one of the tower of
// black's captive.
constexpr int TOWER_MARK = 12;
constexpr int BLACK_TOWER_MARK = 13;

// The grid is built rank by rank from the top, each rank being a separator
// line and a row line of 35 characters each (newline included), so the
// middle character of a square's cell lies at a fixed offset.
constexpr const char* GridSeparator = "\n +---+---+---+---+---+---+---+---+";
constexpr const char* GridRow = "|   | . |   | . |   | . |   | . |";

int cell_middle(Square s) { return 529 + 4 * file_of(s) - 70 * rank_of(s); }

// Marks the empty intact squares of a tower with code; a piece standing on
// an intact tower square is an inconsistency worth reporting.
void mark_tower(const Position& pos, int codes[], Bitboard tower, int code, const char* mode) {
  while (tower) {
    const Square s = pop_lsb(&tower);
    if (pos.is_empty(s))
      codes[s] = code;
    else
      std::cout << "?Piece on " << mode << " tower square =" << _SQ(s) << ",piece=" << int(pos.piece_on(s)) << "\n";
  }
}

}  // namespace

std::string Position::pretty(Move m, bool showLegalMoves, bool statusOnly) const {
  // Piece codes with the tower marks, drawn on a private copy of the board
  int codes[SQUARE_NB];
  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    codes[s] = board[s];
  if (do_siege1)
    mark_tower(*this, codes, siege1TowerBB, TOWER_MARK, "siege1");
  else if (do_siege2) {
    mark_tower(*this, codes, siege2TowerBB[WHITE], TOWER_MARK, "siege2");
    mark_tower(*this, codes, siege2TowerBB[BLACK], BLACK_TOWER_MARK, "siege2");
  }

  std::string grid;
  for (int r = RANK_8; r >= RANK_1; --r)
    grid += GridSeparator + std::string("\n") + char('1' + r) + GridRow;
  grid += GridSeparator;

  // The left glyph character marks where a captive is held: "@" for the
  // captive of siege mode 1 or white's captive of mode 2, "&" for black's.
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const int code = codes[s];
    if (code == NO_PIECE)
      continue;
    char left = Output_PieceToChar_vorn3[board[s]];
    if ((do_siege1 && s == siege1CaptiveSquare) || (do_siege2 && s == siege2CaptiveSquare[WHITE]))
      left = '@';
    else if (do_siege2 && s == siege2CaptiveSquare[BLACK])
      left = '&';
    const int mid = cell_middle(s);
    grid[mid - 1] = left;
    grid[mid] = Output_PieceToChar_vorn[code];
    grid[mid + 1] = Output_PieceToChar_vorn2[code];
  }

  Position copy(*this);
  std::ostringstream ss;
  if (m != MOVE_NONE)
    ss << "\nMove: " << (sideToMove == BLACK ? ".." : "") << move_to_san(copy, m, VORN_NOTATION, false);
  ss << grid << "\n---a---b---c---d---e---f---g---h--\n" << white_or_black(sideToMove) << " to move";

  if (do_siege1)
    ss << ", captive square: " << _SQ(siege1CaptiveSquare) << ", last square: " << _SQ(siege1LastCaptiveSquare)
       << ", state=" << siege1StateNumber();
  else if (do_siege2)
    for (Color c = WHITE; c <= BLACK; ++c) {
      const char* side = c == WHITE ? "white" : "black";
      ss << ", captive square (" << side << "): " << _SQ(siege2CaptiveSquare[c]) << ", last square (" << side
         << "): " << _SQ(siege2LastCaptiveSquare[c]) << ", captive alive (" << side
         << "): " << (siege2CaptiveAlive[c] ? 1 : 0);
    }

  if (statusOnly)
    return ss.str();

  if (checkers())
    ss << ", " << getLeaderThreats(checkers());
  ss << "\n";
  if (MessageLevel & ECHO_GAME_TEXT)
    ss << "Fen: " << fen() << "\n";
  if (showLegalMoves && (checkers() || (MessageLevel & SHOW_LEGAL_MOVES))) {
    ss << "Legal moves: ";
    for (const MoveStack& ms : MoveList<LEGAL>(*this))
      ss << move_to_san(copy, ms.move, VORN_NOTATION, false) << " ";
  }
  return ss.str();
}

void Position::displayBoardOnly() const { std::cout << pretty(MOVE_NONE, false, false) << std::endl; }

void Position::displaySiege1Info() const {
  const std::string text = pretty(MOVE_NONE, false, false);
  const int state = siege1StateNumber();
  std::cout << text << "\ncaptiveSquare=" << _SQ(siege1CaptiveSquare)
            << ", lastCaptiveSquare=" << _SQ(siege1LastCaptiveSquare) << ", state=" << state << std::endl;
}

std::string Position::move_piece(Move m) const {
  const Piece p = board[from_square(m)];
  if (p == NO_PIECE)
    return "   ";
  return {Output_PieceToChar_vorn3[p], Output_PieceToChar_vorn[p], Output_PieceToChar_vorn2[p]};
}

void Position::displayMove(Move m) const {
  std::cout << PieceToChar_vorn[board[from_square(m)]] << _SQ(from_square(m)) << _SQ(to_square(m))
            << (type_of(m) == DEMOTION    ? "<"
                : type_of(m) == PROMOTION ? "="
                                          : "");
}

int Position::siege1StateNumber() const {
  const Square c = siege1CaptiveSquare;
  if (c == NO_SQUARE)
    return siege1TowerBB == siegeSettings.siege1TowerStartBB ? 0 : 1;
  // The captive is still in the tower, on a square not yet breached
  if (siege1TowerBB & c)
    return 1;
  if (debugSiegeChecks && board[c] == NO_PIECE) {
    std::cout << "Error: Siege1 captive not carried by piece, sq=" << _SQ(c) << "\n";
    return 1;
  }
  return 2;
}
