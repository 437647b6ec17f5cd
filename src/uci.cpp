#include "uci.h"

#include <iostream>
#include <sstream>

#include "misc.h"
#include "position.h"
#include "types.h"

// ---------------------------------------------------------------------------
// Front-end state

double defaultMoveTime = 3.0;
bool computerStillMoving = false;
int gameType = 1;
const char* StartFEN = startBoards[1].openings[0].fen;

namespace {

// The position every command works on.
Position loopPosition;

// The help text of "?", in the fixed pieces the console has always shown.
// The fifteenth piece has no line break: the sixteenth continues its line.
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
            << "quit      [exits vorn]\n"
            << std::flush;
}

// What a command sees: the whole line and a stream positioned after the
// command word.
struct CommandContext {
  const std::string& line;
  std::istringstream& is;
};

// "quit", "stop" and "ponderhit" act on a running search. Searches run in
// the background once the thread pool exists; until then there is none to
// signal, and "quit" ends the loop by its word alone.
void cmd_signal_search(CommandContext&) {}

void cmd_help(CommandContext&) { print_help(); }

void cmd_empty(CommandContext&) { std::cout << "Type ? for help" << std::endl; }

void cmd_unknown(CommandContext& ctx) { sync_cout << "Unknown command: " << ctx.line << sync_endl; }

struct Command {
  const char* word;
  const char* alias;  // nullptr when the command has one name only
  void (*handler)(CommandContext&);
  bool runsWhileMoving;  // above the line: answered even during a search
};

// The dispatch table, in dispatch order: the first row whose word matches
// runs. Rows marked as running while moving sit above the line; every
// other command is refused while the computer is moving.
constexpr Command Commands[] = {
    {"quit", nullptr, cmd_signal_search, true},
    {"stop", nullptr, cmd_signal_search, true},
    {"ponderhit", nullptr, cmd_signal_search, true},
    {"?", nullptr, cmd_help, false},
    {"", nullptr, cmd_empty, false},
};

const Command* find_command(const std::string& token) {
  for (const Command& c : Commands)
    if (token == c.word || (c.alias && token == c.alias))
      return &c;
  return nullptr;
}

// Runs one line. Each line is judged by itself: its first word chooses the
// command and the rest is that command's argument stream.
void execute(const std::string& cmd) {
  std::istringstream is(cmd);
  std::string token;
  is >> std::skipws >> token;

  CommandContext ctx{cmd, is};
  const Command* c = find_command(token);

  if (computerStillMoving && !(c && c->runsWhileMoving)) {
    std::cout << white_or_black(loopPosition.side_to_move())
              << " is still making a move...please wait (type q to quit search)" << std::endl;
    return;
  }
  if (c)
    c->handler(ctx);
  else
    cmd_unknown(ctx);
}

}  // namespace

void UCI::loop(const std::string& args) {
  // A siege mode left on by the rules decides the game type.
  if (do_siege1 || do_siege2) {
    gameType = do_siege1 ? 3 : 4;
    StartFEN = startBoards[gameType].openings[0].fen;
  }
  if (!loopPosition.set(StartFEN, nullptr)) {
    std::string line;
    std::getline(std::cin, line);
    return;
  }
  loopPosition.initSiege(false);
  loopPosition.updateVariablePieceValues();
  updateBasePromotablePieces();
  lowest_vorn_piece_value = magician_can_demote_vorn ? VORN_SWORD : VORN;

  std::cout << "Type ? for help" << std::endl;

  std::string cmd = args, token;
  do {
    if (args.empty() && !std::getline(std::cin, cmd))
      cmd = "quit";

    std::istringstream is(cmd);
    token.clear();
    is >> token;
    execute(cmd);
  } while (token != "quit" && args.empty());
}

// ---------------------------------------------------------------------------
// Text utilities

bool is_whitespace(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c))
      return false;
  return true;
}

std::string stripExtraWhiteSpace(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool inRun = false;
  for (unsigned char c : s) {
    const bool space = std::isspace(c);
    if (!space || !inRun)
      out += char(c);
    inRun = space;
  }
  if (!out.empty() && std::isspace((unsigned char)out.back()))
    out.pop_back();
  return out;
}

void to_lowercase(std::string& s) {
  for (char& c : s)
    c = char(std::tolower((unsigned char)c));
}

std::string _itoa(int n) {
  std::ostringstream ss;
  ss << n;
  return ss.str();
}

std::string _ftoa(double d) {
  std::ostringstream ss;
  ss << d;
  return ss.str();
}
