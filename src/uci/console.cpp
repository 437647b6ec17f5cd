// Console play: a person at a terminal moves with "m", lets the computer
// move with "g", walks through the game with "undo", "redo", "start" and
// "end", and sets the move times, depth limits and message level. Every
// command works on the game text: the position is set up from it, moves are
// appended to it and taken back from it.
#include "console.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "bitboard.h"
#include "evaluate.h"
#include "gamefile.h"
#include "message_level.h"
#include "misc.h"
#include "movegen.h"
#include "notation.h"
#include "numbers.h"
#include "position.h"
#include "search.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

// The default depth of a console search, and the longest one a depth
// limit allows.
constexpr int CONSOLE_DEPTH = 60;
constexpr int LIMITED_SEARCH_MS = 60000;

// Sets the loop's position up from the game text. A text that no longer
// replays (the rules changed what is legal, or a hand-edited file) has
// been reported by the parser; the command then stops rather than play on
// another position.
bool rebuild(bool echo) { return setupBoardPosition(loop_position(), searchFen, echo); }

// As rebuild, for the walking commands: the set-up counts only the moves
// now in the text, while the game they walk through stays as long as it was.
bool rebuild_keeping_game_length(bool echo) {
  const int gameLength = rix_last;
  const bool ok = rebuild(echo);
  rix_last = gameLength;
  return ok;
}

// Sets the position up from the game text and reports a game already over;
// true when a move can be played.
bool game_goes_on() {
  Color winner;
  return rebuild(false) && !reportWin(loop_position(), winner);
}

void print_board() { std::cout << loop_position().pretty(MOVE_NONE, true, false) << std::endl; }

// Appends the move word on top of the redo stack to the game text.
void redo_one() {
  --rix;
  searchFen += redoMoveList[rix];
}

// The time as read: a whole number of seconds for "g", any number for "mt".
template <typename Seconds>
void print_move_time_range(Seconds t) {
  std::cout << "moveTime (s) is out of range (" << t << ") Valid range[0-" << MAX_MOVE_TIME << "s]" << std::endl;
}

// The number of seconds of a move-time word (0 for a word that is no
// number); false when the line has no word.
bool read_seconds(CommandContext& ctx, double& t) {
  std::string word;
  if (!(ctx.is >> word))
    return false;
  t = read_real(word);
  return true;
}

// Why a move word is no legal move: the origin is empty or holds an enemy
// piece, the piece cannot move that way, or the move would leave the leader
// attacked (then the attackers and the leader are named; under the
// bondsmen-leaders rule a side may lead with several pieces, and then no
// single leader is threatened).
void explain_illegal_move(const Position& pos, const std::string& word) {
  std::cout << "Invalid Move: " << word << "\n";
  std::string squares = word;
  const Move m = quick_move_from_uci(pos, squares);
  const Color us = pos.side_to_move();
  const std::string glyph = m != MOVE_NONE ? pos.move_piece(m) : "   ";

  if (m != MOVE_NONE && pos.is_valid_move(m) && !pos.hasMultipleLeaders(us)) {
    const Square from = from_square(m), to = to_square(m);
    const Bitboard capable = pos.getAttackMaskToLeader(us, nullptr);
    const Bitboard occ = pos.piece_moves(m) ? pos.pieces() & ~square_bb(from) : pos.pieces();
    // An exchange or a demotion leaves the leader where it stands.
    const bool leaderMoves = from == pos.vorn_square(us) && pos.piece_moves(m);
    const Square leader = leaderMoves ? to : pos.vorn_square(us);
    // A piece on the destination is captured: it threatens nobody.
    const Bitboard attackers = leader == NO_SQUARE ? 0 : pos.attackers_to(leader, occ) & capable & ~square_bb(to);
    if (!attackers)
      std::cout << "[" << glyph << "] cannot move like that" << std::endl;
    else
      std::cout << pos.getLeaderThreats(attackers) << std::endl;
    return;
  }
  const Square from = word.size() >= 2 ? square_from_string(word.substr(0, 2)) : NO_SQUARE;
  const Piece pc = from == NO_SQUARE ? NO_PIECE : pos.piece_on(from);
  if (pc == NO_PIECE)
    std::cout << "There is no " << white_or_black(us) << " piece at square " << word.substr(0, 2) << std::endl;
  else if (color_of(pc) == us)
    std::cout << "[" << glyph << "] cannot move like that" << std::endl;
  else
    std::cout << "You cannot move the enemy [" << glyph << "]" << std::endl;
}

// The statistics of a computer move, with message bit 0x20. The counters of
// the evaluation, the legality test and the exchange evaluation are the
// main search thread's own, which is where the hooks of a search run.
void print_search_statistics() {
  std::cout << "nodes searched:" << Search::total_nodes_searched << " "
            << " evaluated:" << Eval::total_nodes_evaluated << " "
            << " PLT:" << pseudoLegalMoveCount << " FPL:" << failedPseudoLegalMoves << " "
            << " FPLN:" << failedPseudoLegalNormal << " FPLD:" << failedPseudoLegalDemotions
            << " FPLP:" << failedPseudoLegalPromotions << " "
            << " FPLE:" << failedPseudoLegalExchanges << "  FPLS1:" << failedPseudoLegalSiege1 << " "
            << " SNS:" << Search::splitNodesStart << " SNL:" << Search::splitNodesLaunched << " "
            << " see:" << seeCnt << " " << std::endl;
}

// What the console learns of a finished computer move: a draw with its
// reason, a win, or the move with (bit 0x20) its score, and a mate ahead.
std::string console_result(const Position& root, const Search::SearchResult& result) {
  const Color us = root.side_to_move();
  std::ostringstream out;
  if (result.drawn)
    out << "\nGame is a draw..." << result.drawReason << "\n";
  else if (result.siegeWon || !result.opponentCanMove)
    // Without a move of its own the side to move has lost the game.
    out << "\nGame is over, " << white_or_black(result.best != MOVE_NONE ? us : ~us) << " wins...\n";
  else {
    out << "  " << white_or_black(us) << " moves " << move_to_uci(result.best, false, VORN_NOTATION, &root, true);
    if (MessageLevel & SHOW_SEARCH_STATS)
      out << " score (" << result.shownScore << ")";
    out << "\n";
    // Only a win is announced: a score this low means the side is being mated.
    const Value score = result.score;
    if (score > VALUE_MATE_LIMIT - 1 && VALUE_INFINITE - score > 1)
      out << "\n" << white_or_black(us) << " wins in " << (VALUE_INFINITE - score) / 2 << " move(s)...\n";
  }
  return out.str();
}

// The board after the computer's move, with its statistics; or, without a
// move, the end of the game.
void show_computer_move(const Position& afterMove, const Search::SearchResult& result) {
  if (result.best == MOVE_NONE) {
    std::cout << "!Move, game is over" << std::endl;
    return;
  }
  std::cout << "\n" << afterMove.pretty(MOVE_NONE, true, false) << std::endl;
  if (MessageLevel & SHOW_SEARCH_STATS)
    print_search_statistics();
}

// Plays the computer's move on the console game: the game text and its
// backup, the hint and the move count, all under the game-text lock. Then
// the command loop takes commands again, and only then is the move
// announced, so that a command sent on reading it is taken.
void record_computer_move(const Position& root, const Search::SearchResult& result) {
  std::string announcement;
  if (MessageLevel & OUTPUT_BESTMOVE)
    announcement = bestmove_line(result.best, result.ponder) + "\n";
  announcement += console_result(root, result);
  if (!announcement.empty() && announcement.back() == '\n')
    announcement.pop_back();
  {
    std::lock_guard<std::mutex> lock(GameTextLock);
    if (result.best != MOVE_NONE) {
      searchFen += ' ';
      searchFen += move_to_uci(result.best, false, VORN_NOTATION, &root, false);
      saveGame(GAME_BACKUP_FILE, searchFen, false);
    }
    MVHint = result.ponder;
    // The walking commands and "showmoves" count the moves of the last
    // set-up, which now has the computer's move. The loop's position keeps
    // its states: a client's "go" may search it next.
    if (result.opponentCanMove)
      count_game_moves(searchFen);
  }
  computerStillMoving = false;
  if (!announcement.empty())
    sync_cout << announcement << sync_endl;
}

// The hooks of a console search: the "info" lines at message levels that
// show them, the board after the move, and the move played on the game.
Search::SearchHooks console_search_hooks() {
  Search::SearchHooks hooks;
  if (MessageLevel & OUTPUT_INFO)
    hooks.on_info = print_info_lines;
  hooks.on_finished = show_computer_move;
  hooks.on_bestmove = record_computer_move;
  return hooks;
}

void set_skill(CommandContext& ctx, int& level, const char* side) {
  std::string word;
  if (!(ctx.is >> word))
    return;
  level = read_int(word).value;
  if (level < 1) {
    level = 0;
    std::cout << "ok, skill level" << side << " reset to the default skill level" << std::endl;
  } else
    std::cout << "ok, new skill level" << side << " is " << level << std::endl;
}

}  // namespace

std::string getNextUndoMove(std::string& text, bool pushRedo) {
  const size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos)
    return "";
  const size_t space = text.find_last_of(" \t\r\n", end);
  const size_t begin = space == std::string::npos ? 0 : space + 1;
  const std::string word = text.substr(begin, end + 1 - begin);
  if (word.find("moves") != std::string::npos || word.find("startpos") != std::string::npos ||
      std::isdigit(static_cast<unsigned char>(word[0])))
    return "";
  // A move the redo stack cannot hold stays in the game: taken back, it
  // could not be played again, and a redo would then play the move after
  // it in its place.
  if (pushRedo && rix >= MAX_REDO_MOVE_WORDS)
    return "";
  text.erase(space == std::string::npos ? 0 : space);
  if (pushRedo)
    redoMoveList[rix++] = " " + word;
  return word;
}

bool reportWin(const Position& pos, Color& winner) {
  const bool leaderLost = pos.noVorns();
  const bool siegeWon = pos.gameIsOver(winner);
  if (!leaderLost && !siegeWon)
    return false;
  std::cout << "Game is over";
  // A side without its leader has lost, but the position does not say to whom.
  if (siegeWon && !leaderLost)
    std::cout << ", " << white_or_black(winner) << " wins...";
  std::cout << std::endl;
  return true;
}

// "m move": a move of the person at the terminal. The position is set up
// from the game text first, so that a game the computer's last move ended
// is seen as over.
void Console::move(CommandContext& ctx) {
  Position& pos = loop_position();
  if (!game_goes_on())
    return;

  std::string word;
  if (!(ctx.is >> word)) {
    std::cout << "No move specified... type: m e2e3 for example" << std::endl;
    return;
  }
  if (word.size() < 4) {
    std::cout << "Moves must be 4 characters long, ex a2b3 <square from> + <square to>" << std::endl;
    return;
  }
  std::string text = word;
  const Move m = move_from_uci(pos, text, VORN_NOTATION);
  if (m == MOVE_NONE) {
    explain_illegal_move(pos, word);
    return;
  }

  StateInfo st;
  pos.do_move(m, st);
  Color winner;
  const bool siegeWon = pos.isSiegeWin(winner);
  std::string reason;
  const bool drawn = pos.is_draw_gui<true, true>(&reason);
  std::cout << pos.pretty(MOVE_NONE, true, false) << std::endl;
  const bool opponentCanMove = MoveList<LEGAL>(pos).size() > 0;
  pos.undo_move(m);

  searchFen += ' ';
  searchFen += move_to_uci(m, false, VORN_NOTATION, &pos, false);
  // The backup is on disk before the move is confirmed.
  saveGame(GAME_BACKUP_FILE, searchFen, false);
  if (MessageLevel & ECHO_GAME_TEXT)
    std::cout << "searchFen = " << searchFen << std::endl;
  if (drawn)
    std::cout << "\nGame is a draw..." << reason << std::endl;
  else if (siegeWon || !opponentCanMove)
    std::cout << "\nGame is over, " << white_or_black(pos.side_to_move()) << " wins..." << std::endl;
  else
    std::cout << "ok, moved " << word << std::endl;

  rix = 0;
  MVHint = MOVE_NONE;
  rebuild(false);
}

// "g [seconds] [limits]": the computer moves for the side to move, within
// the side's move time and depth limit; further words are search limits as
// "go" reads them. The search's hooks play the move on the game text.
void Console::think(CommandContext& ctx) {
  Position& pos = loop_position();
  if (!game_goes_on())
    return;
  const Color us = pos.side_to_move();
  if (MoveList<LEGAL>(pos).size() == 0) {
    std::cout << white_or_black(us) << " can't move, game is over" << std::endl;
    return;
  }

  int seconds = 0;
  std::string word;
  double t = us == BLACK && blackMoveTime != 0 ? blackMoveTime : defaultMoveTime;
  if (ctx.is >> word) {
    seconds = read_int(word).value;
    if (seconds < 1 || seconds > MAX_MOVE_TIME) {
      print_move_time_range(seconds);
      return;
    }
    t = seconds;
  }

  Search::LimitsType limits{};
  limits.depth = CONSOLE_DEPTH;
  const int level = us == BLACK ? skillLevelBlack : skillLevel;
  double ms = t * 1000;
  if (level >= 1) {
    limits.depth = level;
    ms = std::min(ms, double(LIMITED_SEARCH_MS));
  }
  limits.movetime = int(ms);

  // In computer-against-computer play each side keeps its own table.
  if (computerOnComputer)
    TT = us == WHITE ? &TT_white : &TT_black;
  if (msgLevel == 0)
    std::cout << "thinking..." << std::endl;
  go(pos, ctx.is, limits, console_search_hooks());
  rix = 0;
}

// "undo": takes the last move back, onto the redo stack.
void Console::undo(CommandContext&) {
  const std::string word = getNextUndoMove(searchFen, true);
  if (word.empty()) {
    std::cout << "No moves to undo" << std::endl;
    return;
  }
  if (!rebuild_keeping_game_length(false))
    return;
  print_board();
  std::cout << "  Undid > " << word << std::endl;
  MVHint = MOVE_NONE;
}

// "redo": plays the last move taken back again.
void Console::redo(CommandContext&) {
  if (rix < 1) {
    std::cout << "No moves to redo" << std::endl;
    return;
  }
  redo_one();
  if (!rebuild_keeping_game_length(true))
    return;
  print_board();
  std::cout << "  Redid >" << redoMoveList[rix] << std::endl;
  MVHint = MOVE_NONE;
}

// "start [n]": back to the start of the game, then n moves forward again.
void Console::start(CommandContext& ctx) {
  if (rix_last == 0) {
    std::cout << "No moves" << std::endl;
    return;
  }
  int gameLength = rix;
  while (!getNextUndoMove(searchFen, true).empty())
    ++gameLength;
  if (!rebuild(true))
    return;
  rix_last = gameLength;

  std::string word;
  int n = (ctx.is >> word) ? read_int(word).value : 0;
  if (n >= 1) {
    for (; n > 0 && rix > 0; --n)
      redo_one();
    if (!rebuild_keeping_game_length(true))
      return;
  }
  print_board();
}

// "end": forward to the last move of the game.
void Console::end(CommandContext&) {
  if (rix_last == 0) {
    std::cout << "No moves" << std::endl;
    return;
  }
  while (rix > 0)
    redo_one();
  if (!rebuild_keeping_game_length(true))
    return;
  print_board();
}

// "showmoves": every move of the game, taken back or not, two to a line.
void Console::show_moves(CommandContext&) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(GameTextLock);
    text = searchFen;
  }
  int n = rix;
  while (!getNextUndoMove(text, false).empty())
    ++n;
  if (n == 0) {
    std::cout << "No moves" << std::endl;
    return;
  }
  // Only the first moves of a very long game are kept as words.
  n = std::min(n, MAX_SETUP_MOVE_WORDS);
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0)
      std::cout << "\n" << i / 2 + 1 << "..";
    std::cout << tempMoveList[i];
  }
  std::cout << std::endl;
}

// "hint": the reply the computer expects to its last move, in the position
// after that move.
void Console::hint(CommandContext&) {
  if (!rebuild(false))
    return;
  if (MVHint == MOVE_NONE)
    std::cout << "Computer must make a move first...type 'g'" << std::endl;
  else
    std::cout << "  Hint " << move_to_uci(MVHint, false, VORN_NOTATION, &loop_position(), true) << std::endl;
}

// "mt seconds": the move time of White (and of Black unless it has its own).
void Console::move_time(CommandContext& ctx) {
  double t;
  if (!read_seconds(ctx, t))
    return;
  if (!std::isfinite(t) || t <= 0 || t > MAX_MOVE_TIME) {
    print_move_time_range(t);
    return;
  }
  defaultMoveTime = t;
  std::cout << "ok, move time set to " << t << " seconds" << std::endl;
}

// "mtb seconds": Black's own move time; 0 gives Black White's time again.
void Console::black_move_time(CommandContext& ctx) {
  double t;
  if (!read_seconds(ctx, t))
    return;
  if (!std::isfinite(t) || t < 0 || t > MAX_MOVE_TIME) {
    print_move_time_range(t);
    return;
  }
  blackMoveTime = t;
  if (t == 0)
    std::cout << "ok, BLACK move time reset, same as white " << defaultMoveTime << " seconds" << std::endl;
  else
    std::cout << "ok, BLACK move time set to " << t << " seconds" << std::endl;
}

// "skill n" and "skillb n": the depth limit of a side's searches; below 1
// the default depth.
void Console::skill(CommandContext& ctx) { set_skill(ctx, skillLevel, ""); }
void Console::skill_black(CommandContext& ctx) { set_skill(ctx, skillLevelBlack, " for BLACK"); }

// "msglevel [n]": shows or sets the message level.
void Console::message_level(CommandContext& ctx) {
  std::string word;
  if (ctx.is >> word)
    setMessageLevel(word, true, std::cout);
  else
    std::cout << "Message level is currently " << msgLevel << std::endl;
}

// "cc [on|off|1|0]": computer-against-computer play; a missing word
// switches it on.
void Console::computer_on_computer(CommandContext& ctx) {
  std::string word;
  ctx.is >> word;
  setComputerOnComputer(word, true);
}

// "flip": the loop's position turned half a circle, colours swapped.
void Console::flip(CommandContext&) { loop_position().flip(); }

// "flipb": the position of the game text, flipped and shown.
void Console::flip_display(CommandContext&) {
  if (!rebuild(true))
    return;
  loop_position().flip();
  print_board();
}

// "save name": the game to a file of that name.
void Console::save(CommandContext& ctx) {
  std::string name;
  ctx.is >> name;
  saveGame(name, searchFen, true);
}

// "open name": the game and the settings of a file. A game whose FEN or
// moves no longer set up (the parser has said why) gives way to the start
// board of its game type.
void Console::open(CommandContext& ctx) {
  std::string name;
  ctx.is >> name;
  if (name.empty()) {
    std::cout << "?No filename entered" << std::endl;
    return;
  }
  GameFile game;
  if (!readGameFile(name, game, std::cout))
    return;
  const GameSnapshot before = GameSnapshot::current();
  applyGameFileSettings(game, std::cout);

  // The rules of the file decide what its moves mean.
  Position& pos = loop_position();
  apply_rules(&pos);
  searchFen = game.gameText;
  show_new_game(setupBoardPosition(pos, searchFen, true), before);
}
