// Move text, short form, score text and the readable principal variation.
#include "notation.h"

#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "misc.h"
#include "movegen.h"
#include "piecevalues.h"
#include "position.h"

namespace {

// Letters of the piece types, by type; index 12 marks a tower square of
// siege mode 1 that a demotion breaches (it leaves no piece behind).
constexpr const char* TypeLetterLower = " sgnamwhfkji%";
constexpr const char* TypeLetterUpper = " SGNAMWHFKJI%";
constexpr int TOWER_BREACH_TYPE = 12;

// The designator of the moving piece in the short form: an optional prefix,
// the main letter and, for the magician1, magician2 and the two lower
// ranks of the leader, a suffix ("M-", "M+", "K-", "-K-").
constexpr const char* DesignatorPrefix = "           -";
constexpr const char* DesignatorLetter = " SMNAMWMFKKK";
constexpr const char* DesignatorSuffix = "  -    +  --";
constexpr unsigned DesignatorSuffixTypes = 0x1C84;

char lowered(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string designator(PieceType pt) {
  std::string text;
  if (DesignatorPrefix[pt] != ' ')
    text += DesignatorPrefix[pt];
  text += DesignatorLetter[pt];
  if (DesignatorSuffixTypes & (1u << pt))
    text += DesignatorSuffix[pt];
  return text;
}

// A promotion on the enemy base may be declined: the piece moves in and
// keeps its type. The squares alone read as the promotion, so the declined
// move is written and read with the letter of the type the piece keeps (a
// sword that stays a sword on a8: a7a8s); the promotion is written with the
// letter of its new type.
bool is_declined_promotion(const Position& pos, Move m) {
  return type_of(m) == NORMAL && type_of(pos.classify_move(from_square(m), to_square(m))) == PROMOTION;
}

// Whether m is a move of the position: pseudo-legal and legal.
bool makes_move(const Position& pos, Move m, Bitboard pinned) {
  return pos.is_tt_move_legal(m) && pos.pl_move_is_legal(m, pinned);
}

// The origin's file, rank or square when another piece of the same kind
// could legally make the same move.
std::string disambiguation(const Position& pos, Move m) {
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = pos.piece_moved(m);
  const PieceType pt = type_of(pc);
  Bitboard others = pos.pieces(pt, color_of(pc)) & ~square_bb(from);
  // The reach of a magician or magician2 names only empty squares, tower
  // squares and enemy pieces it can lower, never a friendly piece, so it
  // cannot find the other magicians from the destination; and a captive
  // hand-over goes to any neighbour, outside the reach. Then each piece of
  // the kind is tried. Every other reach is symmetric.
  if (pt != MAGICIAN && pt != MAGICIAN2 && !pos.is_captive_handover(m))
    others &= pos._attacks_from(pc, to, pos.pieces(), true);
  if (!others)
    return std::string();

  const Bitboard pinned = pos.pinned_pieces();
  bool ambiguous = false, sameFile = false, sameRank = false;
  while (others) {
    const Square s = pop_lsb(&others);
    if (!makes_move(pos, pos.classify_move(s, to), pinned))
      continue;
    ambiguous = true;
    sameFile |= file_of(s) == file_of(from);
    sameRank |= rank_of(s) == rank_of(from);
  }
  if (!ambiguous)
    return std::string();
  if (!sameFile)
    return std::string(1, char('a' + file_of(from)));
  if (sameRank)
    return square_to_string(from);
  return std::string(1, char('1' + rank_of(from)));
}

// "mm:ss", with "h:" in front from one hour on.
std::string time_text(int64_t msecs) {
  constexpr int64_t MSecMinute = 60 * 1000, MSecHour = 60 * MSecMinute;
  std::ostringstream s;
  if (std::llabs(msecs) >= MSecHour)
    s << msecs / MSecHour << ':';
  s << std::setfill('0') << std::setw(2) << (msecs % MSecHour) / MSecMinute << ':' << std::setw(2)
    << (msecs % MSecMinute) / 1000;
  return s.str();
}

// The readable score: "#n" for a mate in n, "-#n" for being mated in n,
// else the score in swords with sign and two decimals.
std::string readable_score(Value v) {
  std::ostringstream s;
  if (v >= VALUE_MATE_LIMIT)
    s << '#' << (VALUE_INFINITE - v) / 2;
  else if (v < -VALUE_MATE_LIMIT + 1)
    s << "-#" << (v + VALUE_MATE) / 2;
  else
    s << std::fixed << std::setprecision(2) << std::showpos << double(v) / SwordValueMg;
  return s.str();
}

}  // namespace

std::string move_to_uci(Move m, bool, int form, const Position* pos, bool showCapture) {
  if (m == MOVE_NULL)
    return "0000";
  if (m == MOVE_NONE)
    return "(none)";

  const Square from = from_square(m), to = to_square(m);
  std::string text = square_to_string(from);
  if (pos && showCapture && !pos->is_empty(to))
    text += 'x';
  text += square_to_string(to);

  if (pos && form == VORN_NOTATION) {
    if (type_of(m) == PROMOTION)
      text += TypeLetterLower[pos->promotionType(pos->piece_on(from), to, pos->piece_on(to))];
    else if (type_of(m) == DEMOTION)
      text += TypeLetterLower[pos->demotionType(pos->piece_on(to))];
    else if (is_declined_promotion(*pos, m))
      text += TypeLetterLower[type_of(pos->piece_on(from))];
  }
  return text;
}

Move move_from_uci(const Position& pos, std::string& text, int form) {
  if (text.size() == 5)
    text[4] = lowered(text[4]);
  // Besides the bare squares, every form the engine writes a move in reads
  // back to that move: with the letter of the new type, as the game text
  // has it, and with the capture mark too, as the console's hint and its
  // announcement of the computer's move write it. A letter or mark that the
  // move would not get matches nothing. Only those forms are longer than
  // the bare squares.
  const bool marked = text.size() > 4;
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    if (text == move_to_uci(ms.move, false, form) ||
        (marked && (text == move_to_uci(ms.move, false, form, &pos, false) ||
                    text == move_to_uci(ms.move, false, form, &pos, true))))
      return ms.move;
  return MOVE_NONE;
}

Move quick_move_from_uci(const Position& pos, std::string& text) {
  if (text.size() == 5)
    text[4] = lowered(text[4]);
  // A text too short for two squares is no move; the caller reports it.
  if (text.size() < 4)
    return MOVE_NONE;
  const Square from = square_from_string(text.substr(0, 2));
  const Square to = square_from_string(text.substr(2, 2));
  if (from == NO_SQUARE || to == NO_SQUARE || pos.is_empty(from))
    return MOVE_NONE;
  const Move m = pos.classify_move(from, to);
  // The letter of the type the piece keeps declines a promotion; any other
  // letter is the promotion's own or none of the move's, and is ignored.
  if (type_of(m) == PROMOTION && text.size() == 5 && text[4] == TypeLetterLower[type_of(pos.piece_on(from))])
    return make_move(from, to, NORMAL, pos.siegeTypeOf(from, to, NORMAL));
  return m;
}

PieceType translateSiegeDemotionType(const Position& pos, Move m) {
  const Square to = to_square(m);
  const PieceType t = pos.demotionType(pos.piece_on(to));
  if (t != NO_TYPE || !do_siege1)
    return t;
  return (pos.siege1_tower_bb() & to) ? PieceType(TOWER_BREACH_TYPE) : NO_TYPE;
}

std::string move_to_san(Position& pos, Move m, int form, bool mustBeLegal) {
  if (m == MOVE_NULL)
    return "(null)";
  if (m == MOVE_NONE)
    return "(none)";
  if (mustBeLegal)
    VORN_ASSERT(MoveList<LEGAL>(pos).contains(m));

  const Square from = from_square(m), to = to_square(m);
  const Piece pc = pos.piece_moved(m);
  const Piece target = pos.piece_on(to);
  const bool vornForm = form == VORN_NOTATION;

  std::string san = vornForm ? designator(type_of(pc)) : " ";
  if (pos.is_tt_move_legal(m))
    san += disambiguation(pos, m);

  const bool handover = pos.is_captive_handover(m);
  if (target != NO_PIECE && !pos.is_exchange_move(from, to) && !handover)
    san += 'x';
  san += square_to_string(to);

  if (vornForm) {
    PieceType unused;
    switch (type_of(m)) {
      case PROMOTION:
        san += std::string("=") + TypeLetterUpper[pos.promotionType(pc, to, target)];
        break;
      case EXCHANGE:
        san += std::string("$") + TypeLetterUpper[pos.exchangeType(pc, target, unused)];
        break;
      case DEMOTION:
        san += std::string("<") + TypeLetterUpper[translateSiegeDemotionType(pos, m)];
        break;
      case NORMAL:
        if (handover)
          san += '^';
        break;
    }
  }

  // The trial moves below are no search nodes.
  const int64_t nodes = pos.nodes_searched();
  StateInfo st;
  bool won = false;
  if (do_siege1) {
    Color winner;
    pos.do_move(m, st);
    won = pos.isSiegeWin(winner);
    pos.undo_move(m);
    if (won)
      san += '#';
  }

  // move_attacks_leader may answer yes for a move that gives no check; the
  // checkers after the move decide.
  CheckInfo ci(pos);
  if (!won && pos.move_attacks_leader(m, ci)) {
    pos.do_move(m, st, ci, true);
    if (pos.checkers())
      san += MoveList<LEGAL>(pos).size() ? '+' : '#';
    pos.undo_move(m);
  }
  pos.set_nodes_searched(nodes);
  return san;
}

std::string score_to_uci(Value v, Value alpha, Value beta, Value* shown) {
  std::ostringstream s;
  int n;
  if (std::abs(int(v)) >= VALUE_MATE_LIMIT) {
    n = v > 0 ? (VALUE_INFINITE - v) / 2 : (-VALUE_MATE - v) / 2;
    s << "mate " << n;
  } else {
    n = v * 100 / SwordValueMg;
    s << "cs " << n;
  }
  if (shown)
    *shown = Value(n);

  if (v >= beta)
    s << " lowerbound";
  else if (v <= alpha)
    s << " upperbound";
  return s.str();
}

std::string format_readable_pv(Position& pos, int depth, Value v, int64_t msecs, Move pv[]) {
  constexpr size_t MaxLineLength = 80;
  const int64_t nodes = pos.nodes_searched();
  std::ostringstream s;

  s << std::setw(2) << depth << std::setw(8) << readable_score(v) << std::setw(8) << time_text(msecs);
  if (nodes < 1000000)
    s << std::setw(8) << nodes << "  ";
  else if (nodes < 1000000000)
    s << std::setw(7) << nodes / 1000 << "K  ";
  else
    s << std::setw(7) << nodes / 1000000 << "M  ";

  const std::string padding(s.str().length(), ' ');
  size_t length = padding.length();

  size_t count = 0;
  while (pv[count] != MOVE_NONE)
    ++count;
  // One state record per move, allocated before the first move is made so
  // that the chain of records never moves.
  std::vector<StateInfo> states(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string san = move_to_san(pos, pv[i], VORN_NOTATION, true);
    if (length + san.length() > MaxLineLength) {
      s << '\n' << padding;
      length = padding.length();
    }
    s << san << ' ';
    length += san.length() + 1;
    pos.do_move(pv[i], states[i]);
  }
  while (count)
    pos.undo_move(pv[--count]);
  pos.set_nodes_searched(nodes);
  return s.str();
}
