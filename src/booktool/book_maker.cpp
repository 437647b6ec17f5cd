#include "book_maker.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "misc.h"
#include "movegen.h"
#include "notation.h"
#include "position.h"
#include "rules.h"

namespace BookMaker {

namespace {

// Keeps standard output quiet while it lives: making a move prints a
// diagnostic when it meets an inconsistent siege state, and the tool's
// standard output holds its own report alone.
class QuietOutput {
 public:
  QuietOutput() : old(std::cout.rdbuf(sink.rdbuf())) {}
  ~QuietOutput() { std::cout.rdbuf(old); }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  std::ostringstream sink;
  std::streambuf* old;
};

// Points of a move by the result of its game, for the side that played it.
constexpr int WIN_POINTS = 2, UNDECIDED_POINTS = 1, LOSS_POINTS = 0;

int points_for(GameResult result, Color mover) {
  if (result == GameResult::UNFINISHED)
    return UNDECIDED_POINTS;
  return (result == GameResult::WHITE_WINS) == (mover == WHITE) ? WIN_POINTS : LOSS_POINTS;
}

// The end of a replayed game: a captive carried home, a side without a
// leader, or a side to move without a move (which loses, whether or not
// it is in check).
GameResult result_of(const Position& pos) {
  Color winner;
  if (do_siege1 && pos.isSiege1Win(winner))
    return winner == WHITE ? GameResult::WHITE_WINS : GameResult::BLACK_WINS;
  if (pos.noVorns())
    return pos.vorn_square(WHITE) == NO_SQUARE ? GameResult::BLACK_WINS : GameResult::WHITE_WINS;
  if (MoveList<LEGAL>(pos).size() == 0)
    return pos.side_to_move() == WHITE ? GameResult::BLACK_WINS : GameResult::WHITE_WINS;
  return GameResult::UNFINISHED;
}

// Sets pos up from a FEN. The piece values follow the rules and the siege
// state of the position, so it is set up once to learn them and again with
// them.
bool set_up(Position& pos, const std::string& fen, std::string& error) {
  std::string notes;
  if (pos.set(fen, nullptr, &notes)) {
    pos.updateVariablePieceValues();
    if (pos.set(fen, nullptr, &notes))
      return true;
  }
  const std::string reason = stripExtraWhiteSpace(notes);
  // A long FEN is cut in the report: a file of other text is one word.
  constexpr size_t SHOWN_FEN = 100;
  const std::string shown = stripExtraWhiteSpace(fen);
  error = "refused FEN '" + shown.substr(0, SHOWN_FEN) + (shown.size() > SHOWN_FEN ? "...'" : "'") +
          (reason.empty() ? "" : ": " + reason);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Game settings

void apply_game_settings(const GameFile& game, std::string& notes) {
  std::ostringstream messages;
  RuleSet::new_game().restore();
  applyGameFileSettings(game, messages);
  apply_rules();
  notes = stripExtraWhiteSpace(messages.str());
}

// ---------------------------------------------------------------------------
// Replaying a game

bool replay_game(const std::string& text, const std::function<void(const Position&, Move)>& visit, Replay& replay,
                 std::string& error) {
  std::istringstream is(text);
  std::string word, fen;
  is >> word;
  if (word == "fen")
    while (is >> word && word != "moves")
      fen += word + " ";
  else if (word == "startpos")
    is >> word;  // "moves"
  else {
    error = "no game text";
    return false;
  }
  // A game text of the start board names it by "startpos" alone.
  if (fen.empty() || stripExtraWhiteSpace(fen) == "startpos")
    fen = StartFEN;

  Position& pos = replay.pos;
  if (!set_up(pos, fen, error))
    return false;
  replay.states.clear();
  for (int ply = 1; is >> word; ++ply) {
    std::string moveText = word;
    const Move m = quick_move_from_uci(pos, moveText);
    if (m == MOVE_NONE || !MoveList<LEGAL>(pos).contains(m)) {
      error = "illegal move " + word + " at ply " + std::to_string(ply);
      return false;
    }
    if (visit)
      visit(pos, m);
    CheckInfo ci(pos);
    replay.states.emplace_back();
    QuietOutput quiet;
    pos.do_move(m, replay.states.back(), ci, pos.move_attacks_leader(m, ci));
  }
  replay.result = result_of(pos);
  return true;
}

// ---------------------------------------------------------------------------
// Counting the moves and writing the book

bool BookBuilder::add_game(const std::string& gameText, std::string& error) {
  struct Played {
    Key key;
    uint16_t move;
    Color mover;
  };
  std::vector<Played> played;
  Replay replay;
  const bool replayed = replay_game(
      gameText,
      [&](const Position& pos, Move m) {
        if (int(played.size()) < maxPly)
          played.push_back({book_key(pos), uint16_t(m), pos.side_to_move()});
      },
      replay, error);
  if (!replayed)
    return false;
  for (const Played& p : played) {
    Tally& t = tallies[{p.key, p.move}];
    ++t.played;
    t.points += uint64_t(points_for(replay.result, p.mover));
  }
  ++gameCount;
  return true;
}

std::vector<BookEntry> BookBuilder::entries(int minCount) const {
  std::vector<BookEntry> book;
  // The map is ordered by key, so the entries of a position come together.
  for (auto it = tallies.begin(); it != tallies.end();) {
    const Key key = it->first.first;
    std::vector<std::pair<uint16_t, uint64_t>> moves;
    uint64_t heaviest = 0;
    for (; it != tallies.end() && it->first.first == key; ++it)
      if (it->second.played >= uint64_t(minCount)) {
        moves.emplace_back(it->first.second, it->second.points);
        heaviest = std::max(heaviest, it->second.points);
      }
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [move, points] : moves) {
      const uint64_t weight = heaviest > UINT16_MAX ? points * UINT16_MAX / heaviest : points;
      book.push_back({key, move, uint16_t(weight), 0});
    }
  }
  return book;
}

bool write_book_file(const std::string& path, const std::vector<BookEntry>& entries, std::string& error) {
  std::ostringstream book;
  for (const BookEntry& e : entries)
    write_book_entry(book, e);
  const FileReplace written = replace_file_whole(path, book.str());
  if (written == FileReplace::DONE)
    return true;
  const std::string refusal = file_replace_refusal(written);
  error = "cannot write " + path + (refusal.empty() ? "" : ": " + refusal);
  return false;
}

std::string describe_entries(const Position& pos, const std::vector<BookEntry>& entries) {
  std::ostringstream os;
  for (const BookEntry& e : entries) {
    const Move m = book_move_to_move(pos, e.move);
    if (m != MOVE_NONE)
      os << move_to_uci(m, false);
    else
      os << square_to_string(Square((e.move >> 6) & 0x3F)) << square_to_string(Square(e.move & 0x3F))
         << " (not a legal move here)";
    os << " weight " << e.count << "\n";
  }
  return os.str();
}

}  // namespace BookMaker
