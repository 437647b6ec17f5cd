#include "uci.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "benchmark.h"
#include "bitboard.h"
#include "console.h"
#include "endgame.h"
#include "evaluate.h"
#include "message_level.h"
#include "misc.h"
#include "movegen.h"
#include "notation.h"
#include "numbers.h"
#include "position.h"
#include "queries.h"
#include "thread.h"
#include "tt.h"
#include "types.h"
#include "ucioption.h"

// ---------------------------------------------------------------------------
// Front-end state

double defaultMoveTime = 3.0;
double blackMoveTime = 0;
int skillLevel = 0;
int skillLevelBlack = 0;
int computerOnComputer = 0;
bool hasSetWhiteTT = false;
std::atomic<bool> computerStillMoving{false};
std::string searchFen;
Move MVHint = MOVE_NONE;
std::string tempMoveList[MAX_SETUP_MOVE_WORDS];
int rix = 0, rix_last = 0, NTempMoves = 0;
std::string redoMoveList[MAX_REDO_MOVE_WORDS];
std::mutex GameTextLock;

namespace {

// The states of the moves of the last set-up, shared with a search of the
// position they lead to.
Search::StateStackPtr SetupStates;

// The position every command works on.
Position loopPosition;

// Prints the board as the console shows it after every set-up.
void print_board(const Position& pos) { std::cout << pos.pretty(MOVE_NONE, true, false) << std::endl; }

// The rules decide what the pieces and moves of the game text mean (who
// leads, who is in check, which moves exist), so after a change of the
// rules or the game type the loop's position is set up anew from the text
// under the new ones. A text that no longer sets up (the parser has said
// why) gives way to the start board of the game type, as a refused "sp"
// does, and settings under which that does not set up either give way to
// those before. The evaluation's rule-dependent weights follow as well.
// True when the game text still stands.
bool rebuild_under_new_rules(const GameSnapshot& before) {
  apply_rules(&loopPosition);
  if (setupBoardPosition(loopPosition, searchFen, false))
    return true;
  show_new_game(false, before);
  return false;
}

// The help text of "?", in the fixed pieces the console has always shown,
// with "divide" before the last. The fifteenth piece has no line break: the
// sixteenth continues its line.
void print_help() {
  std::cout << "m a2c3    [Moves piece from square A2 to C3]\n"
            << "g         [computer makes move in " << defaultMoveTime << "s]\n"
            << "g 6       [computer makes move in 6s]\n"
            << "undo      [undo last move]\n"
            << "redo      [redo last move]\n"
            << "d         [display board]\n"
            << "start     [go to the 1st move in the game (ie beginning)]\n"
            << "start 3   [go to the 3rd move in the game]\n"
            << "end       [go to the last move in the game]\n"
            << "mt 8      [set move time in seconds (default " << defaultMoveTime << "s)]\n"
            << "skill 1   [skill level 1 (easy), range is 1-12]\n"
            << "hint      [display hint, only after computer has moved]\n"
            << "save mygame [save game to file 'mygame']\n"
            << "open mygame [load game from file 'mygame']\n"
            << "new       [start new game, either basic, magician, powermagician,"
            << "                                  rescuegeneral, rescuevorn]\n"
            << "    ex:   new magician\n"
            << "game      [show game options: basic, magician or powermagician]\n"
            << "rules     [set game rules, ex exchanges on/off, swordscapturemounts on/off\n"
            << "               capturePromotions on/off, magiciandemotesvorn on/off\n"
            << "    ex:    rules noexchanges swordscapturemounts nomagiciandemotesvorn\n"
            << "showmoves [shows all game moves made so far]\n"
            << "sp <fen>  [setup board position from fen string]\n"
            << "    ex:   sp 8/1k2A/a5K w 0 1  'will set up a board with 2 Vorns/2 Archers,\n"
            << "                                with white to move...\n"
            << "cc        [sets computer vs computer mode, type 'cc off' to turn mode off]\n"
            << "mtb       [sets move time for BLACK, for computer vs computer mode]\n"
            << "skillb    [sets skill level for BLACK, for computer vs computer mode]\n"
            << "msglevel  [0=show no msgs,1=show search info/depth,2=legal moves&stats]\n"
            << "setmem 64 [set size in MB of memory used, default 32MB, min 4MB]\n"
            << "divide 4  [perft 3 of each legal move, then their total]\n"
            << "quit      [exits vorn]\n"
            << std::flush;
}

// ---------------------------------------------------------------------------
// Rules directives

// Applies one directive word of the rule switches (reading the number
// after a reach word); false when the word is no directive.
bool apply_directive(const std::string& word, std::istringstream& is) {
  const RuleSwitch* s = find_rule_directive(word);
  if (!s)
    return false;
  if (!s->outOfRange) {
    set_rule_switch(*s, word == s->onWord);
    return true;
  }
  // A missing number means no extra reach; a word that is no number is
  // out of range like any other bad number.
  std::string number;
  int n = 0;
  if (is >> number)
    n = read_bounded(number, 0, s->largestValue);
  if (!set_rule_switch(*s, n))
    std::cout << s->outOfRange;
  return true;
}

// ---------------------------------------------------------------------------
// Option handlers: how the parts of the engine that an option sets follow
// a change.

void on_logger(const UCI::Option& o) { start_logger(int(o)); }

void on_hash_size(const UCI::Option& o) { TT->set_size(size_t(int(o))); }

void on_clear_hash(const UCI::Option&) { TT->clear(); }

void on_eval(const UCI::Option&) { Eval::init(); }

void on_threads(const UCI::Option&) { Threads.read_uci_options(); }

struct OptionHandler {
  const char* name;
  UCI::Option::OnChange handler;
};

constexpr OptionHandler OptionHandlers[] = {
    {"Use Debug Log", on_logger},    {"Mobility (Middle Game)", on_eval},
    {"Mobility (Endgame)", on_eval}, {"Space", on_eval},
    {"Min Split Depth", on_threads}, {"Max Threads per Split Point", on_threads},
    {"Threads", on_threads},         {"Hash", on_hash_size},
    {"Clear Hash", on_clear_hash},
};

// ---------------------------------------------------------------------------
// The limit words of "go"

// The limit words that read a number into a field of the limits.
struct LimitWord {
  const char* word;
  int& (*field)(Search::LimitsType&);
};

constexpr LimitWord NumberWords[] = {
    {"wtime", [](Search::LimitsType& l) -> int& { return l.time[WHITE]; }},
    {"btime", [](Search::LimitsType& l) -> int& { return l.time[BLACK]; }},
    {"winc", [](Search::LimitsType& l) -> int& { return l.inc[WHITE]; }},
    {"binc", [](Search::LimitsType& l) -> int& { return l.inc[BLACK]; }},
    {"movestogo", [](Search::LimitsType& l) -> int& { return l.movestogo; }},
    {"depth", [](Search::LimitsType& l) -> int& { return l.depth; }},
    {"nodes", [](Search::LimitsType& l) -> int& { return l.nodes; }},
    {"movetime", [](Search::LimitsType& l) -> int& { return l.movetime; }},
    {"mate", [](Search::LimitsType& l) -> int& { return l.mate; }},
};

// The limit words that are flags: they set their field.
struct FlagWord {
  const char* word;
  void (*set)(Search::LimitsType&);
};

constexpr FlagWord FlagWords[] = {
    {"infinite", [](Search::LimitsType& l) { l.infinite = 1; }},
    {"ponder", [](Search::LimitsType& l) { l.ponder = 1; }},
};

// ---------------------------------------------------------------------------
// Commands

void cmd_unknown(CommandContext& ctx) { sync_cout << "Unknown command: " << ctx.line << sync_endl; }

// "quit" and "stop" end a running search, which then answers with its
// move; "quit" also ends the loop, by its word.
void cmd_stop(CommandContext&) { Search::stop_search(); }

// "ponderhit": the move the engine pondered on was played. A search that
// already asked to stop at this moment stops; any other goes on as a
// normal timed search.
void cmd_ponderhit(CommandContext&) { Search::ponderhit(); }

// "d": the board of the game text. While the computer moves, the loop's
// position stands for it as it is: setting it up anew would rewrite the
// move words and the game's length, which a finishing console search
// rewrites as it counts the game's moves.
void cmd_display(CommandContext&) {
  if (computerStillMoving)
    sync_cout << loopPosition.pretty(MOVE_NONE, true, false) << sync_endl;
  else
    displayCurrentBoardWithMoves(loopPosition);
}

// "ucinewgame [settings]": a fresh table for the new game; the rest of the
// line may choose the game type and rules, as "board rescuegeneral
// exchanges 0" does.
void cmd_new_game(CommandContext& ctx) {
  TT->clear();
  std::string settings, word;
  while (ctx.is >> word)
    settings += word + " ";
  if (!settings.empty()) {
    const GameSnapshot before = GameSnapshot::current();
    setGameSettings(settings, true, std::cout);
    rebuild_under_new_rules(before);
  }
}

void cmd_is_ready(CommandContext&) { sync_cout << "readyok" << sync_endl; }

void cmd_set_option(CommandContext& ctx) { set_option(ctx.is); }

// "boardtypes": the names of the game types, each followed by a blank.
void cmd_board_types(CommandContext&) {
  std::string names;
  for (const StartBoard& b : startBoards)
    names += std::string(b.name) + " ";
  sync_cout << names << sync_endl;
}

// "key": the two keys of the loop's position in hexadecimal. They are
// formatted on a stream of their own, so that standard output keeps
// printing decimal numbers.
void cmd_key(CommandContext&) {
  std::ostringstream keys;
  keys << std::hex << "position key: " << loopPosition.key() << "\nmaterial key: " << loopPosition.material_key();
  sync_cout << keys.str() << sync_endl;
}

// "uci": the identification, every published option, and "uciok".
void cmd_uci(CommandContext&) {
  sync_cout << "id name " << engine_info(true) << "\n" << Options << "\nuciok" << sync_endl;
}

// "setmem MB": the hash size through the option "Hash", which ignores sizes
// out of its range; White's own table follows the new size.
void cmd_set_mem(CommandContext& ctx) {
  std::string word;
  ctx.is >> word;
  if (read_int(word).value < 1) {
    std::cout << "Memory size (MB) must be a positive number" << std::endl;
    return;
  }
  std::istringstream option("name Hash value " + word);
  set_option(option);
  std::cout << "Current mem size: " << int(Options["Hash"]) << "MB" << std::endl;
  if (computerOnComputer) {
    setComputerOnComputer("off", false);
    setComputerOnComputer("on", false);
  }
}

// "perft N": the tree count of the loop's position to N plies, reported on
// standard error by the benchmark, which also refuses a depth that is no
// number from 0 to its bound. Depth 0 counts the position itself, as tree
// counts usually do.
void cmd_perft(CommandContext& ctx) {
  std::string word;
  ctx.is >> word;
  std::istringstream args(_itoa(int(Options["Hash"])) + " " + _itoa(int(Options["Threads"])) + " " + word +
                          " current perft");
  benchmark(loopPosition, args);
}

// "divide N": the count of each legal move of the loop's position, for a
// comparison move by move with another program's counts.
void cmd_divide(CommandContext& ctx) { divide(loopPosition, ctx.is); }

// "new [name]": a new game of the named type, the magician game when the
// name is missing or unknown.
void cmd_new(CommandContext& ctx) {
  std::string name;
  ctx.is >> name;
  const StartBoard* b = find_start_board(name);
  const GameSnapshot before = GameSnapshot::current();
  select_game_type(b ? *b : startBoards[1]);
  show_new_game(false, before);
  showGameOptions();
}

// "rules [directives]": switches rules on and off, then lists them.
void cmd_rules(CommandContext& ctx) {
  std::string word;
  bool any = false;
  const GameSnapshot before = GameSnapshot::current();
  while (ctx.is >> word) {
    any = true;
    if (!apply_directive(word, ctx.is))
      std::cout << "Unknown directive '" << word << "'\n";
  }
  if (any && rebuild_under_new_rules(before) && msgLevel >= 1)
    displayCurrentBoardWithMoves(loopPosition);
  showRules();
}

void cmd_game(CommandContext&) { showGameOptions(); }

// "sp FEN [startpos moves ...]": sets up a position (and plays the moves
// given with it); a text that cannot be set up falls back to the start
// board of the current game type.
void cmd_setup_position(CommandContext& ctx) {
  std::string words, word;
  while (ctx.is >> word)
    words += " " + word;
  if (words.empty()) {
    std::cout << "?No fen string entered" << std::endl;
    return;
  }
  const GameSnapshot before = GameSnapshot::current();
  // Every word keeps the blank before it, so the game text (echoed at the
  // highest message level) has two blanks after "fen".
  searchFen = fixupFenWithStartPosMoves("fen " + words);
  show_new_game(setupBoardPosition(loopPosition, searchFen, true), before);
}

// The moves the generator yields of one kind, on the loop's position.
template <GenType T>
void cmd_list_moves(CommandContext&) {
  static constexpr const char* Titles[] = {"captures", "quiet",        "quiet check",
                                           "evasions", "non evasions", "legal"};
  sync_cout << generated_moves_text<T>(Titles[T], loopPosition) << sync_endl;
}

void cmd_help(CommandContext&) { print_help(); }

// "eval": the position of the game text, with its siege scores traced
// first, then the evaluation broken down by term.
void cmd_eval(CommandContext&) {
  if (!setupBoardPosition(loopPosition, searchFen, true))
    return;
  if (do_siege1)
    loopPosition.scoreSiege1CaptiveHolder(WHITE, true);
  else if (do_siege2) {
    loopPosition.displayBoardOnly();
    int bonus = 0;
    for (Color c = WHITE; c <= BLACK; ++c) {
      const Square cs = loopPosition.siege2_captive_square(c);
      bonus += loopPosition.scoreSiege2CaptiveHolder(cs == NO_SQUARE ? NO_PIECE : loopPosition.piece_on(cs), WHITE,
                                                     c, true);
    }
    std::cout << "final bonus=" << bonus << std::endl;
  }
  sync_cout << Eval::trace(loopPosition) << sync_endl;
}

void cmd_position(CommandContext& ctx) { set_position(loopPosition, ctx.is); }

// "go [limits]": a search for a client, answered by "bestmove".
void cmd_go(CommandContext& ctx) {
  Search::LimitsType limits{};
  go(loopPosition, ctx.is, limits, client_search_hooks());
}

// "bench [hash threads limit source type]": searches or tree counts of a
// list of positions, reported on standard error.
void cmd_bench(CommandContext& ctx) { benchmark(loopPosition, ctx.is); }

void cmd_empty(CommandContext&) { std::cout << "Type ? for help" << std::endl; }

// A line past the bound is not taken: it may be endless, and no command
// needs a line of that length.
void report_too_long_line() {
  std::cout << "?Command line longer than " << MAX_COMMAND_LINE_LENGTH << " characters, ignored" << std::endl;
}

struct Command {
  const char* word;
  const char* alias;  // nullptr when the command has one name only
  int minArgs;        // with fewer words after it the line is unknown
  void (*handler)(CommandContext&);
  bool runsWhileMoving;  // above the line: answered even during a search
};

// The dispatch table, in dispatch order: the first row whose word matches
// runs. Rows marked as running while moving sit above the line; every
// other command is refused while the computer is moving.
// "ucinewgame" and "setoption" come from a client only while the engine is
// idle; during a search they would change the table, the rules or the
// options under it, so they wait like the commands below the line.
constexpr Command Commands[] = {
    {"quit", nullptr, 0, cmd_stop, true},
    {"stop", nullptr, 0, cmd_stop, true},
    {"ponderhit", nullptr, 0, cmd_ponderhit, true},
    {"ucinewgame", nullptr, 0, cmd_new_game, false},
    {"d", nullptr, 0, cmd_display, true},
    {"isready", nullptr, 0, cmd_is_ready, true},
    {"setoption", nullptr, 0, cmd_set_option, false},
    {"checklegalitymatedraw", nullptr, 0, Queries::check_legality_mate_draw, true},
    {"convertmovestosan", nullptr, 0, Queries::convert_moves_to_san, true},
    {"boardtypes", nullptr, 0, cmd_board_types, true},
    {"gamestate", nullptr, 0, Queries::game_state, true},
    // ---- refused while the computer is moving ----
    {"perft", nullptr, 1, cmd_perft, false},
    {"divide", nullptr, 1, cmd_divide, false},
    {"key", nullptr, 0, cmd_key, false},
    {"uci", nullptr, 0, cmd_uci, false},
    {"go", nullptr, 0, cmd_go, false},
    {"mt", nullptr, 0, Console::move_time, false},
    {"cc", nullptr, 0, Console::computer_on_computer, false},
    {"mtb", nullptr, 0, Console::black_move_time, false},
    {"g", nullptr, 0, Console::think, false},
    {"new", nullptr, 0, cmd_new, false},
    {"rules", nullptr, 0, cmd_rules, false},
    {"game", nullptr, 0, cmd_game, false},
    {"sp", nullptr, 0, cmd_setup_position, false},
    {"save", nullptr, 0, Console::save, false},
    {"open", nullptr, 0, Console::open, false},
    {"move", "m", 0, Console::move, false},
    {"skill", "s", 0, Console::skill, false},
    {"skillb", "sb", 0, Console::skill_black, false},
    {"msglevel", nullptr, 0, Console::message_level, false},
    {"qc", nullptr, 0, cmd_list_moves<QUIET_CHECKS>, false},
    {"qu", nullptr, 0, cmd_list_moves<QUIETS>, false},
    {"ev", nullptr, 0, cmd_list_moves<EVASIONS>, false},
    {"nev", nullptr, 0, cmd_list_moves<NON_EVASIONS>, false},
    {"cap", nullptr, 0, cmd_list_moves<CAPTURES>, false},
    {"leg", nullptr, 0, cmd_list_moves<LEGAL>, false},
    {"dms", nullptr, 0, Queries::move_stats, false},
    {"hint", "h", 0, Console::hint, false},
    {"redo", "r", 0, Console::redo, false},
    {"showmoves", nullptr, 0, Console::show_moves, false},
    {"start", nullptr, 0, Console::start, false},
    {"end", nullptr, 0, Console::end, false},
    {"undo", "u", 0, Console::undo, false},
    {"flipb", nullptr, 0, Console::flip_display, false},
    {"setmem", nullptr, 0, cmd_set_mem, false},
    {"?", nullptr, 0, cmd_help, false},
    {"position", nullptr, 0, cmd_position, false},
    {"flip", nullptr, 0, Console::flip, false},
    {"bench", nullptr, 0, cmd_bench, false},
    {"eval", nullptr, 0, cmd_eval, false},
    {"", nullptr, 0, cmd_empty, false},
};

// The first row naming the word whose argument count is met.
const Command* find_command(const std::string& token, int args) {
  for (const Command& c : Commands)
    if ((token == c.word || (c.alias && token == c.alias)) && args >= c.minArgs)
      return &c;
  return nullptr;
}

// The number of blank-separated words of a line.
int count_words(const std::string& line) {
  std::istringstream is(line);
  int n = 0;
  for (std::string w; is >> w;)
    ++n;
  return n;
}

// Runs one line. Each line is judged by itself: its first word chooses the
// command and the rest is that command's argument stream.
void execute(const std::string& cmd) {
  std::istringstream is(cmd);
  std::string token;
  is >> std::skipws >> token;

  CommandContext ctx{cmd, is};
  const Command* c = find_command(token, std::max(count_words(cmd) - 1, 0));

  if (computerStillMoving && !(c && c->runsWhileMoving)) {
    // Whole, under the output lock: the search prints its lines meanwhile.
    sync_cout << white_or_black(loopPosition.side_to_move())
              << " is still making a move...please wait (type q to quit search)" << sync_endl;
    if (token == "q")
      Search::stop_search();
    return;
  }
  if (c)
    c->handler(ctx);
  else
    cmd_unknown(ctx);
}

}  // namespace

Position& loop_position() { return loopPosition; }

// ---------------------------------------------------------------------------
// Game text and set-up

bool initializeFEN(std::string& text, const std::string& fen) {
  if (fen.empty()) {
    text.clear();
    return false;
  }
  text = fixupFenWithStartPosMoves("fen " + fen);
  return true;
}

std::string fixupFenWithStartPosMoves(std::string text) {
  if (text.find("startpos moves") == std::string::npos)
    text += " startpos moves ";
  return text;
}

bool setup_fen(Position& pos, const std::string& fen) {
  std::string notes;
  const bool accepted = pos.set(fen, nullptr, &notes);
  std::cout << notes << std::flush;
  return accepted;
}

// Sets the FEN (of the start board, or the words up to "moves") on a
// scratch position first, so that a rejected text leaves pos as it was,
// then makes the moves that follow while they are legal.
bool set_position(Position& pos, std::istringstream& is, SetupRecord& record) {
  std::string token, fen;
  is >> token;
  if (token == "startpos") {
    fen = StartFEN;
    is >> token;  // "moves"
  } else if (token == "fen") {
    while (is >> token && token != "moves")
      fen += token + " ";
  } else
    return false;

  Position scratch;
  if (!setup_fen(scratch, fen))
    return false;
  pos = scratch;
  record.states = std::make_shared<Search::StateStack>();
  record.moveWords.clear();
  record.movesMade = 0;
  record.movesCounted = false;

  std::string offending;
  while (is >> token) {
    const Move m = quick_move_from_uci(pos, token);
    if (m == MOVE_NONE) {
      offending = token;
      break;
    }
    if (record.moveWords.size() < MAX_SETUP_MOVE_WORDS)
      record.moveWords.push_back(" " + token);
    CheckInfo ci(pos);
    if (!pos.is_valid_move(m) || !pos.is_tt_move_legal(m) || !pos.pl_move_is_legal(m, ci.pinned)) {
      std::cout << "?Illegal move..." << token << ", fen file is broken, fix it.." << std::endl;
      return false;
    }
    record.states->emplace_back();
    pos.do_move(m, record.states->back(), ci, pos.move_attacks_leader(m, ci));
    ++record.movesMade;
  }
  record.movesCounted = true;
  pos.recompute_non_pawn_material(WHITE);
  pos.recompute_non_pawn_material(BLACK);

  if (!offending.empty()) {
    std::cout << "?Illegal move " << offending << std::endl;
    return false;
  }
  return true;
}

namespace {

// The move words and the length of a set-up game, which the walking
// commands and "showmoves" count.
void keep_move_words(const SetupRecord& record) {
  std::copy(record.moveWords.begin(), record.moveWords.end(), tempMoveList);
  if (record.movesCounted)
    rix_last = NTempMoves = record.movesMade;
}

}  // namespace

bool set_position(Position& pos, std::istringstream& is) {
  SetupRecord record;
  const bool ok = set_position(pos, is, record);
  if (!record.states)
    return ok;
  SetupStates = std::move(record.states);
  keep_move_words(record);
  return ok;
}

void count_game_moves(const std::string& text) {
  Position replay;
  SetupRecord record;
  std::istringstream is(text);
  set_position(replay, is, record);
  if (record.states)
    keep_move_words(record);
}

bool setupBoardPosition(Position& pos, const std::string& text, bool echo) {
  std::istringstream is(text);
  const bool ok = set_position(pos, is);
  if (ok && echo && (MessageLevel & ECHO_GAME_TEXT))
    std::cout << text << std::endl;
  return ok;
}

void show_new_game(bool gameTextSetUp, const GameSnapshot& before) {
  if (!gameTextSetUp) {
    initializeFEN(searchFen, StartFEN);
    if (!setupBoardPosition(loopPosition, searchFen, true)) {
      before.restore();
      std::cout << "?No game sets up under these settings, the previous ones stay" << std::endl;
      print_board(loopPosition);
      return;
    }
  }
  print_board(loopPosition);
  rix = 0;
  MVHint = MOVE_NONE;
}

void displayCurrentBoardWithMoves(Position& pos) {
  std::lock_guard<std::mutex> lock(GameTextLock);
  setupBoardPosition(pos, searchFen, false);
  sync_cout << pos.pretty(MOVE_NONE, true, false) << sync_endl;
}

// ---------------------------------------------------------------------------
// Protocol commands

void set_option(std::istringstream& is) {
  std::string token, name, value;
  is >> token;  // "name"
  while (is >> token && token != "value")
    name += (name.empty() ? "" : " ") + token;
  while (is >> token)
    value += (value.empty() ? "" : " ") + token;

  const auto option = Options.find(name);
  if (option == Options.end())
    sync_cout << "No such option: " << name << sync_endl;
  else
    option->second = value;
}

void UCI::read_go_limits(std::istream& is, Search::LimitsType& limits, std::vector<std::string>& searchMoveWords) {
  std::string token;
  while (is >> token) {
    if (token == "searchmoves") {
      while (is >> token)
        searchMoveWords.push_back(token);
      return;
    }
    for (const LimitWord& w : NumberWords)
      if (token == w.word) {
        std::string number;
        is >> number;
        // A number too large for an int is taken as the nearest int: a
        // clock beyond it is as good as endless, not empty.
        w.field(limits) = read_int(number).value;
      }
    for (const FlagWord& w : FlagWords)
      if (token == w.word)
        w.set(limits);
  }
}

void read_go(const Position& pos, std::istream& is, Search::LimitsType& limits, std::vector<Move>& searchMoves) {
  std::vector<std::string> words;
  UCI::read_go_limits(is, limits, words);
  for (std::string& word : words) {
    const Move m = move_from_uci(pos, word, VORN_NOTATION);
    if (m != MOVE_NONE)
      searchMoves.push_back(m);
  }
}

void start_search(Position& pos, const Search::LimitsType& limits, const std::vector<Move>& searchMoves,
                  Search::StateStackPtr states, const Search::SearchHooks& hooks) {
  pos.updateVariablePieceValues();
  pos.recompute_scores();
  Threads.start_to_get_best_move(pos, limits, searchMoves, std::move(states), hooks);
}

void go(Position& pos, std::istringstream& is, Search::LimitsType& limits, const Search::SearchHooks& hooks) {
  computerStillMoving = true;
  std::vector<Move> searchMoves;
  read_go(pos, is, limits, searchMoves);
  start_search(pos, limits, searchMoves, SetupStates, hooks);
}

std::string bestmove_line(Move best, Move ponder) {
  return "bestmove " + move_to_uci(best, false) + " ponder " + move_to_uci(ponder, false);
}

void print_info_lines(const std::string& lines) { sync_cout << lines << sync_endl; }

Search::SearchHooks client_search_hooks() {
  Search::SearchHooks hooks;
  hooks.on_info = print_info_lines;
  hooks.on_bestmove = [](const Position&, const Search::SearchResult& result) {
    initializeFEN(searchFen, StartFEN);
    computerStillMoving = false;
    sync_cout << bestmove_line(result.best, result.ponder) << sync_endl;
  };
  return hooks;
}

void waitForInput() {
  std::string line;
  read_input_line(line);
}

// ---------------------------------------------------------------------------
// The command loop

void UCI::init_options(OptionsMap& o) {
  init(o);
  for (const OptionHandler& h : OptionHandlers)
    o.set_handler(h.name, h.handler);
}

void UCI::start_engine() {
  ignore_file_size_signal();
  UCI::init_options(Options);
  Bitboards::init();
  Zobrist::init();
  // The siege score tables; a position of no siege game fills them.
  Position().initSiege(false);
  Search::init();
  set_rules_follower(Eval::init);
  apply_rules();
  EndGames::init();
  Threads.init();
  TT->set_size(size_t(int(Options["Hash"])));
}

UCI::SessionStart UCI::new_session() {
  follow_siege_mode();
  if (!setup_fen(loopPosition, StartFEN))
    return SessionStart::NO_START_BOARD;
  apply_rules(&loopPosition);
  fix_lowest_leader_type();

  rix = rix_last = 0;
  MVHint = MOVE_NONE;
  defaultMoveTime = 3.0;
  blackMoveTime = 0;
  skillLevel = skillLevelBlack = 0;
  setComputerOnComputer("off", false);
  MessageLevel = OutputLevelFlags[msgLevel];

  if (!initializeFEN(searchFen, StartFEN) || !setupBoardPosition(loopPosition, searchFen, false))
    return SessionStart::NO_GAME_TEXT;
  return SessionStart::READY;
}

void UCI::loop(const std::string& args) {
  switch (new_session()) {
    case SessionStart::READY:
      break;
    case SessionStart::NO_START_BOARD:
      waitForInput();
      return;
    case SessionStart::NO_GAME_TEXT:
      loopPosition.displayBoardOnly();
      std::cout << "Bad fen and/or moves" << std::endl;
      waitForInput();
      std::exit(0);
  }
  print_board(loopPosition);
  std::cout << "Type ? for help" << std::endl;

  std::string cmd = args, token;
  do {
    token.clear();
    if (args.empty()) {
      const InputLine read = read_input_line(cmd);
      if (read == InputLine::TOO_LONG) {
        report_too_long_line();
        continue;
      }
      if (read == InputLine::END)
        cmd = "quit";
    } else if (args.size() > MAX_COMMAND_LINE_LENGTH) {
      report_too_long_line();
      break;
    }

    std::istringstream is(cmd);
    is >> token;
    execute(cmd);
  } while (token != "quit" && args.empty());

  // The end of the command line is the end of input: a search that waits
  // for "stop" or "ponderhit" would wait for ever.
  if (!args.empty() && (Search::Limits.infinite || Search::Limits.ponder))
    Search::stop_search();
  Threads.wait_for_think_finished();
}
