// FEN text: reading a position (board, side to move, counters and, in the
// siege modes, the tail with captives, towers and win or drop-off squares)
// and writing it back in the same dialect.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <span>
#include <string_view>

#include "bitcount.h"
#include "numbers.h"
#include "piecevalues.h"
#include "position.h"

namespace {

// Move numbers beyond this are read as this, so the game ply stays far from
// overflowing.
constexpr int MAX_MOVE_NUMBER = 1 << 20;

// The largest material and piece-square sum of one side, in either half,
// that a set-up may have: far above the start armies (about 18,000), and
// below the 32,767 of a packed score half, which the evaluation's terms
// and the trace's rows use. The position's own sum is kept in full, so
// promotions that carry an army beyond the bound in play wrap nothing.
constexpr int MAX_ARMY_SCORE = 24000;

// Whether each side's material and piece-square sum stays within the bound.
//
// The piece values follow the last position searched or evaluated and the
// game set up before: the magicians' standard values are higher while a
// siege-1 tower stands untouched. A set-up is measured with those higher
// values, so that whether a position fits never depends on the position or
// the game before it (a position accepted once is accepted again from the
// text it writes).
bool armies_fit(const Position& pos) {
  const bool standardReach1 = magician_extended_demotion_sqs != 1 && magician_extended_demotion_sqs != 2;
  const bool standardReach2 = magician2_extended_demotion_sqs != 1 && magician2_extended_demotion_sqs != 2;
  int mg[2] = {0, 0}, eg[2] = {0, 0};
  for (Bitboard b = pos.pieces(); b;) {
    const Square s = pop_lsb(&b);
    const Piece pc = pos.piece_on(s);
    const Color c = color_of(pc);
    // Black's rows hold negated values.
    const int sign = c == WHITE ? 1 : -1;
    mg[c] += sign * mg_value(pieceSquareTable[pc][s]);
    eg[c] += sign * eg_value(pieceSquareTable[pc][s]);
    if (type_of(pc) == MAGICIAN && standardReach1) {
      mg[c] += MagicianValueTowerMg - MagicianValueStandardMg;
      eg[c] += MagicianValueTowerEg - MagicianValueStandardEg;
    } else if (type_of(pc) == MAGICIAN2 && standardReach2) {
      mg[c] += Magician2ValueTowerMg - Magician2ValueStandardMg;
      eg[c] += Magician2ValueTowerEg - Magician2ValueStandardEg;
    }
  }
  for (Color c = WHITE; c <= BLACK; ++c)
    if (std::max(std::abs(mg[c]), std::abs(eg[c])) > MAX_ARMY_SCORE)
      return false;
  return true;
}

// The next blank-separated token, or "" when the text is exhausted (a
// missing token never repeats the one before).
std::string next_token(std::istream& is) {
  std::string token;
  if (!(is >> token))
    token.clear();
  return token;
}

// A counter field: its leading decimal digits; anything that does not read
// as a number from 0 to limit (a word, a sign, an overlong number) reads as
// 0, a larger number as limit.
int read_counter(const std::string& token, int limit) {
  const IntReading reading = read_int(token, NumberForm::DIGITS);
  return reading.inRange ? std::min(reading.value, limit) : limit;
}

// A square token of an option list: exactly two characters, "e4" or "E4".
Square option_square(const std::string& token) {
  return token.size() == 2 ? square_from_string(token) : NO_SQUARE;
}

// The code a board letter stands for (its place in the game's letters, else
// in the chess letters), or -1 for a character that is no board letter. The
// chess letters that the game's own alphabet lacks are read as the game's
// pieces of the same code; "r" and "q" map to codes that are no pieces.
int letter_code(char c) {
  if (c == '\0' || c == ' ')
    return -1;
  for (const std::string_view letters : {std::string_view(PieceToChar_vorn), std::string_view(PieceToChar_chess)}) {
    const size_t idx = letters.find(c);
    if (idx != std::string_view::npos)
      return int(idx);
  }
  return -1;
}

// A side's win or drop-off squares, with their number and lowest square.
void set_win_squares(SiegeSettings& settings, Color c, Bitboard b) {
  settings.siege1WinBB[c] = b;
  settings.siege1NWinBBSquares[c] = popcount(b);
  settings.siege1WinSquare[c] = lsb(b);
}

// An option group as written: keyword, "{", the squares, "}".
std::string option_group(const char* keyword, Bitboard b) {
  return std::string(keyword) + " { " + Position::getSquaresAsString(b) + " } ";
}

// The captive square field of the tail: "-" while the captive is in its
// tower.
std::string captive_field(Square s, Bitboard intactTower) {
  if (s == NO_SQUARE || (intactTower & s))
    return " - ";
  std::string field = " ";
  field += square_to_string(s);
  return field += ' ';
}

// The square sets an option group of a siege tail stands for.
enum class TailField { SIEGE1_TOWER, SIEGE1_BREACHED, SIEGE2_TOWER, SIEGE2_BREACHED, WIN_SQUARES };

// One option group of a siege tail: its keyword, the set it stands for and
// the side whose set that is.
struct TailGroup {
  const char* keyword;
  TailField field;
  Color side;
};

// The option groups of each siege mode, in the order fen() writes them. The
// win or drop-off squares of mode 2 share their set with the win squares of
// mode 1. The last group of a mode ends its option list: whatever follows it
// is not read.
constexpr TailGroup Siege1Groups[] = {{"Tower", TailField::SIEGE1_TOWER, WHITE},
                                      {"Breached", TailField::SIEGE1_BREACHED, WHITE},
                                      {"WinSquaresWhite", TailField::WIN_SQUARES, WHITE},
                                      {"WinSquaresBlack", TailField::WIN_SQUARES, BLACK}};
constexpr TailGroup Siege2Groups[] = {{"TowerWhite", TailField::SIEGE2_TOWER, WHITE},
                                      {"BreachedWhite", TailField::SIEGE2_BREACHED, WHITE},
                                      {"TowerBlack", TailField::SIEGE2_TOWER, BLACK},
                                      {"BreachedBlack", TailField::SIEGE2_BREACHED, BLACK},
                                      {"DropoffSquaresWhite", TailField::WIN_SQUARES, WHITE},
                                      {"DropoffSquaresBlack", TailField::WIN_SQUARES, BLACK}};

// Reads the option groups of a siege tail until the text ends, a group
// fails or the last group of the mode has been read; store takes each group
// read with its squares. The word "startpos" (which follows the FEN in the
// game text) ends the list quietly.
template <typename Store>
void read_option_groups(std::istream& ss, std::span<const TailGroup> groups, std::string& notes, Store store) {
  for (;;) {
    const std::string keyword = next_token(ss);
    if (keyword.empty() || keyword == "startpos")
      return;
    const auto group =
        std::find_if(groups.begin(), groups.end(), [&](const TailGroup& g) { return keyword == g.keyword; });
    if (group == groups.end()) {
      notes += "Unknown fen option '" + keyword + "'\n";
      return;
    }
    Bitboard b = 0;
    if (!Position::getSquaresFromString(ss, keyword, b, notes))
      return;
    store(*group, b);
    if (group + 1 == groups.end())
      return;
  }
}

// The squares the position holds for an option group: a tower is written
// with its intact and breached squares.
Bitboard group_squares(const Position& pos, const TailGroup& g) {
  switch (g.field) {
    case TailField::SIEGE1_TOWER:
      return pos.siege1_tower_bb() | pos.siege1_tower_pickup_bb();
    case TailField::SIEGE1_BREACHED:
      return pos.siege1_tower_pickup_bb();
    case TailField::SIEGE2_TOWER:
      return pos.siege2_tower_start_bb(g.side) | pos.siege2_tower_pickup_bb(g.side);
    case TailField::SIEGE2_BREACHED:
      return pos.siege2_tower_pickup_bb(g.side);
    case TailField::WIN_SQUARES:
      return pos.siege1_win_bb(g.side);
  }
  return 0;
}

// Every option group of a mode as written, in the table's order.
std::string option_groups(const Position& pos, std::span<const TailGroup> groups) {
  std::string text;
  for (const TailGroup& g : groups)
    text += option_group(g.keyword, group_squares(pos, g));
  return text;
}

}  // namespace

std::string extractFenBoard(const std::string& fenText) { return fenText.substr(0, fenText.find(' ')); }

// ---------------------------------------------------------------------------
// Reading

// Reads a FEN text into the position, with the siege settings of its tail.
// Why a text is refused, and the option groups it skips, are appended to
// notes as lines for the caller to show.
bool Position::set(const std::string& fenText, Thread* th, std::string* notes) {
  std::string discarded;
  std::string& noted = notes ? *notes : discarded;
  clear();

  const auto illegal_board = [&](char c, int rank) {
    noted += "? illegal board configuration, encountered '" + std::string(1, c) +
             "' at rank=" + std::to_string(rank) + "\n";
    return false;
  };

  // Step 1. The board, rank 8 first; blanks are significant here
  int rank = 8;
  int rankSquares = 0;
  int cursor = SQ_A8;
  size_t i = 0;
  for (; i < fenText.size(); ++i) {
    const char c = fenText[i];
    if (std::isspace(static_cast<unsigned char>(c)))
      break;

    if (c >= '0' && c <= '9') {
      const int d = c - '0';
      if (rankSquares + d > 8) {
        noted += "Too many squares specified on rank " + std::to_string(rank) + ", max is 8 squares per row\n";
        return false;
      }
      if (cursor >= SQUARE_NB)
        return illegal_board(c, rank);
      cursor += d;
      rankSquares += d;
    } else if (c == '/') {
      if (--rank == 0) {
        noted += "Too many ranks on board, maximum 8 rows on board\n";
        return false;
      }
      cursor = (rank - 1) * 8;
      rankSquares = 0;
    } else if (const int code = letter_code(c); code > 0) {
      // A rank with more than eight letters runs on into the next square;
      // it may not land on a square already filled, nor hold a twelfth
      // piece of one kind or a piece beyond a side's most. A letter of no
      // piece ("r", "q") leaves its square empty.
      const Piece pc = Piece(code);
      const bool isPiece = valid_piece_type(type_of(pc));
      if (cursor >= SQUARE_NB || board[cursor] != NO_PIECE ||
          (isPiece &&
           (pieceCount[color_of(pc)][type_of(pc)] >= 11 || popcount(byColorBB[color_of(pc)]) >= MAX_SIDE_PIECES)))
        return illegal_board(c, rank);
      if (isPiece)
        put_piece(pc, Square(cursor));
      ++cursor;
      ++rankSquares;
    }
  }

  // Step 2. The side to move: the character right after the board's blank
  sideToMove = i + 1 < fenText.size() && fenText[i + 1] == 'w' ? WHITE : BLACK;

  // Step 3. Each side needs exactly one leader
  for (Color c = WHITE; c <= BLACK; ++c)
    if (vorn_square(c) == NO_SQUARE) {
      noted += c == WHITE ? "No white vorn on board\n" : "No black vorn on board\n";
      return false;
    }
  for (Color c = WHITE; c <= BLACK; ++c)
    if (pieceCount[c][VORN] + pieceCount[c][VORN_ARCHER] + pieceCount[c][VORN_SWORD] > 1) {
      noted += c == WHITE ? "Two or more white vorns on board\n" : "Two or more black vorns on board\n";
      return false;
    }

  // Step 4. The counters. A "startpos" in their place ends the FEN fields,
  // so nothing after it is read as a siege tail.
  std::istringstream ss(i + 2 < fenText.size() ? fenText.substr(i + 2) : std::string());
  std::string counter = next_token(ss);
  if (counter == "startpos")
    ss.setstate(std::ios::eofbit);
  st->halfmoveClock = read_counter(counter, MAX_MOVE_NUMBER);
  counter = next_token(ss);
  if (counter == "startpos")
    ss.setstate(std::ios::eofbit);
  const int moveNumber = read_counter(counter, MAX_MOVE_NUMBER);
  startPly = std::max(2 * (moveNumber - 1), 0) + (sideToMove == BLACK);

  // Step 5. The siege tail: its leading fields, then its option groups.
  const auto store = [this](const TailGroup& g, Bitboard b) {
    switch (g.field) {
      case TailField::SIEGE1_TOWER:
        siegeSettings.siege1TowerStartBB = b;
        break;
      case TailField::SIEGE1_BREACHED:
        siege1TowerPickupBB = b;
        break;
      case TailField::SIEGE2_TOWER:
        siegeSettings.siege2TowerStartBB[g.side] = b;
        break;
      case TailField::SIEGE2_BREACHED:
        siege2TowerPickupBB[g.side] = b;
        break;
      case TailField::WIN_SQUARES:
        // An empty set has no lowest square: it leaves the standard one in
        // place
        if (b)
          set_win_squares(siegeSettings, g.side, b);
        break;
    }
  };

  if (do_siege1) {
    initSiege(true);
    const std::string captive = next_token(ss);
    siege1CaptiveSquare = siege1LastCaptiveSquare = square_from_string(captive);
    if (!captive.empty() && captive != "startpos")
      read_option_groups(ss, Siege1Groups, noted, store);
    // Only tower squares can be breached
    siege1TowerPickupBB &= siegeSettings.siege1TowerStartBB;
    siege1TowerBB = siegeSettings.siege1TowerStartBB & ~siege1TowerPickupBB;
  }

  if (do_siege2) {
    initSiege(true);
    const std::string whiteCaptive = next_token(ss);
    siege2CaptiveSquare[WHITE] = siege2LastCaptiveSquare[WHITE] = square_from_string(whiteCaptive);
    if (!whiteCaptive.empty() && whiteCaptive != "startpos") {
      // The leading fields stop at a "startpos" or the end of the text; a
      // missing captive square reads as none, and a missing alive flag
      // leaves the captive alive, as it starts.
      bool tailEnded = false;
      const auto field = [&]() {
        std::string token = tailEnded ? std::string() : next_token(ss);
        if (token == "startpos" || token.empty()) {
          tailEnded = true;
          token.clear();
        }
        return token;
      };
      const std::string whiteAlive = field();
      const std::string blackCaptive = field();
      const std::string blackAlive = field();
      if (!whiteAlive.empty())
        siege2CaptiveAlive[WHITE] = whiteAlive == "1";
      siege2CaptiveSquare[BLACK] = siege2LastCaptiveSquare[BLACK] = square_from_string(blackCaptive);
      if (!blackAlive.empty())
        siege2CaptiveAlive[BLACK] = blackAlive == "1";
      if (!tailEnded)
        read_option_groups(ss, Siege2Groups, noted, store);
    }
    for (Color c = WHITE; c <= BLACK; ++c) {
      // Only tower squares can be breached
      siege2TowerPickupBB[c] &= siegeSettings.siege2TowerStartBB[c];
      siege2TowerBB[c] = siegeSettings.siege2TowerStartBB[c] & ~siege2TowerPickupBB[c];
    }
  }

  // Step 6. The derived state
  compute_state();
  ownerThread = th;

  // Step 7. The consistency check
  posErrMsg.clear();
  if (!pos_validate() || !armies_fit(*this)) {
    noted += (posErrMsg.empty() ? std::string("?bad fen board setup") : posErrMsg) + "\n";
    return false;
  }
  return true;
}

// Reads one option group from its "{" to its "}" into target; target is
// written only when the whole group reads. Why a group fails is appended to
// notes.
bool Position::getSquaresFromString(std::istream& ss, const std::string& optionName, Bitboard& target,
                                    std::string& notes) {
  if (next_token(ss) != "{") {
    notes += "Error: fen missing '{' after " + optionName + "\n";
    return false;
  }
  Bitboard b = 0;
  for (std::string token = next_token(ss); token != "}"; token = next_token(ss)) {
    const Square s = option_square(token);
    if (s == NO_SQUARE) {
      notes += "Error: illegal square '" + token + "' in fen option list for " + optionName + "\n";
      return false;
    }
    b |= s;
  }
  target = b;
  return true;
}

// Each square of the set, lowest first, in upper case and followed by a
// blank.
std::string Position::getSquaresAsString(Bitboard b) {
  std::string text;
  while (b)
    text += _SQ(pop_lsb(&b)) + " ";
  return text;
}

// ---------------------------------------------------------------------------
// Writing

// The position as FEN text; the siege tail is written while a siege mode is
// on. Only the game's own letters (letters == 9) are written.
std::string Position::fen(int letters) const {
  (void)letters;
  std::string text;

  for (int r = RANK_8; r >= RANK_1; --r) {
    int empty = 0;
    for (int f = FILE_A; f <= FILE_H; ++f) {
      const Square s = make_square(File(f), Rank(r));
      if (is_empty(s)) {
        ++empty;
        continue;
      }
      if (empty)
        text += char('0' + empty);
      empty = 0;
      text += PieceToChar_vorn[board[s]];
    }
    if (empty)
      text += char('0' + empty);
    if (r > RANK_1)
      text += '/';
  }

  text += sideToMove == WHITE ? " w " : " b ";
  text += std::to_string(st->halfmoveClock) + " " + std::to_string((startPly - (sideToMove == BLACK)) / 2 + 1);

  if (do_siege1) {
    // The option groups are written whenever one of their square sets is
    // not the standard one, so that the text reads back as this position.
    const bool standardSquares = siege1TowerBB == SIEGE1_TOWER_DEFAULT_BB && !siege1TowerPickupBB &&
                                 siege1_win_bb(WHITE) == square_bb(SIEGE1_WIN_SQUARE_DEFAULT[WHITE]) &&
                                 siege1_win_bb(BLACK) == square_bb(SIEGE1_WIN_SQUARE_DEFAULT[BLACK]);
    const bool captiveInTower = siege1CaptiveSquare == NO_SQUARE || (siege1TowerBB & siege1CaptiveSquare);
    if (!(captiveInTower && standardSquares)) {
      text += captive_field(siege1CaptiveSquare, siege1TowerBB);
      if (!standardSquares)
        text += option_groups(*this, Siege1Groups);
    }
  }

  if (do_siege2) {
    for (Color c = WHITE; c <= BLACK; ++c)
      text += captive_field(siege2CaptiveSquare[c], siege2TowerBB[c]) + (siege2CaptiveAlive[c] ? " 1 " : " 0 ");
    text += option_groups(*this, Siege2Groups);
  }
  return text;
}
