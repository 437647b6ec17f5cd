// The command loop and the front-end state it owns, with the text helpers
// the front-end commands share.
#ifndef VORN_UCI_H
#define VORN_UCI_H

#include <atomic>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "rules.h"
#include "search.h"
#include "types.h"

class Position;
namespace UCI {
class OptionsMap;

// The engine's start-up, which leaves it ready to play, in its order: the
// file size limit's signal ignored; the options, so that every later step
// can read them; the tables of the board, the keys, the siege scores and
// the search; the rules in effect applied (apply_rules) with the endgame
// tables; the threads; and last the hash table, sized by the option "Hash".
void start_engine();
// How the opening of a session went.
enum class SessionStart {
  READY,
  NO_START_BOARD,  // the start board of the game type does not set up
  NO_GAME_TEXT,    // its game text does not
};
// The opening of a session of the command loop: a siege mode left on
// chooses the game type (follow_siege_mode); the loop's position is set to
// its start board and the rules are applied following it; the lowest
// leader type is fixed for the session; the console settings, the
// computer-against-computer mode, the moves taken back, the hint and the
// message switches are reset; and the game text of a new game is set up.
SessionStart new_session();
// Runs the command loop. A non-empty args is the only command line: it is
// executed and the loop ends.
void loop(const std::string& args);
// Fills the map with every option of the engine at its default, each with
// the handler through which the part of the engine it sets follows a
// change: the debug log, the evaluation's weights, the threads and the
// hash table.
void init_options(OptionsMap& o);
}  // namespace UCI

// What a command sees: the whole line and a stream positioned after the
// command word.
struct CommandContext {
  const std::string& line;
  std::istringstream& is;
};

// The position every command of the loop works on.
Position& loop_position();

// Front-end state (lives for the whole run).
extern double defaultMoveTime;   // console move time in seconds (White, or both)
extern double blackMoveTime;     // console move time of Black, 0 = as White
extern int skillLevel;           // console depth limit of White, 0 = default
extern int skillLevelBlack;      // console depth limit of Black, 0 = default
extern int computerOnComputer;   // the computer plays both sides
extern bool hasSetWhiteTT;       // TT_white is sized for computer-against-computer play
extern std::atomic<bool> computerStillMoving;  // a search started by "go" or "g" is running
extern std::string searchFen;     // the game text: "fen " FEN " startpos moves " moves
extern Move MVHint;               // the computer's expected reply to its last move
// Held by whoever reads or writes the game text while a search may be
// finishing: the search appends its move to it and saves the backup.
extern std::mutex GameTextLock;

// The move words of the last set-up, each with a leading blank, and the
// number of moves it made.
constexpr int MAX_SETUP_MOVE_WORDS = 400;
extern std::string tempMoveList[MAX_SETUP_MOVE_WORDS];
extern int rix, rix_last, NTempMoves;
// The taken-back move words (each with a leading blank), the most recent
// one at rix - 1; with every slot taken no further move is taken back.
constexpr int MAX_REDO_MOVE_WORDS = 400;
extern std::string redoMoveList[MAX_REDO_MOVE_WORDS];

// Sets pos up from a FEN text and prints what the reader says about the
// text: why it is refused, and the option groups of its tail it skips.
bool setup_fen(Position& pos, const std::string& fen);

// Game text helpers
// Sets text to "fen " + fen ending in " startpos moves "; false, with text
// empty, for an empty fen.
bool initializeFEN(std::string& text, const std::string& fen);
// text itself when it holds "startpos moves", else text + " startpos moves ".
std::string fixupFenWithStartPosMoves(std::string text);
// The "position" parser: "startpos" or "fen" FEN words, then "moves" and
// the moves, which are made one by one. False for a rejected FEN (pos is
// left as it was) or a move that is no legal move (the moves before it stay
// made).
bool set_position(Position& pos, std::istringstream& is);
// What one set-up made: the states of its moves, which the position links
// into, and the move words it read. The loop's set-ups hand theirs on to
// the loop's stack, tempMoveList, rix_last and NTempMoves; a client query
// keeps its own, so that asking never changes the console game.
struct SetupRecord {
  Search::StateStackPtr states;        // null when the FEN was refused
  std::vector<std::string> moveWords;  // each with a leading blank, the first MAX_SETUP_MOVE_WORDS
  int movesMade = 0;
  // False when an illegal move stopped the set-up: the moves before it
  // stay made, but the game keeps the length it had.
  bool movesCounted = false;
};
// The parser as above, keeping its bookkeeping in record only.
bool set_position(Position& pos, std::istringstream& is, SetupRecord& record);
// Feeds a game text to the parser; with echo and message bit 0x10 a
// successful set-up prints the text. SetupStates then holds the states pos
// points into, so pos must be the loop's position: count_game_moves serves
// any other.
bool setupBoardPosition(Position& pos, const std::string& text, bool echo);
// Sets a game text up in a position of its own and keeps its move words
// and length, as a set-up of the loop's position does; the loop's position
// and SetupStates, whose states it points into, stay as they are, and so
// does everything else, so that a finishing search may count while the
// loop answers a client's queries.
void count_game_moves(const std::string& text);
// Rebuilds pos from the game text and prints the board under the output lock.
void displayCurrentBoardWithMoves(Position& pos);
// Reads one line from standard input and discards it.
void waitForInput();

// Protocol commands
// "setoption": the word after the command (normally "name") is skipped; the
// name is every word up to "value", the value every word after it, each
// joined with single blanks. An unknown name is reported; the option itself
// ignores values it does not accept.
void set_option(std::istringstream& is);
// Reads the words of a "go" command after "go" into the limits (which the
// caller has cleared). "searchmoves" takes every remaining word, unchecked,
// into searchMoveWords; a limit word takes the next word as its number (a
// missing or malformed number reads as 0, one too large for an int as the
// nearest int); unknown words are skipped.
namespace UCI {
void read_go_limits(std::istream& is, Search::LimitsType& limits, std::vector<std::string>& searchMoveWords);
}  // namespace UCI
// The reading half of "go": the limit words go into limits (which the caller
// has prepared), and every word after "searchmoves" that names a legal move
// of pos becomes a move to search; the others are dropped.
void read_go(const Position& pos, std::istream& is, Search::LimitsType& limits,
             std::vector<Move>& searchMoves);

// Hands a search of pos to the main search thread, with the hooks it
// reports through, once the piece values follow the rules and the siege
// state and pos's running scores are rebuilt with them; returns at once.
void start_search(Position& pos, const Search::LimitsType& limits, const std::vector<Move>& searchMoves,
                  Search::StateStackPtr states, const Search::SearchHooks& hooks);
// "go": reads the limits and the moves to search and starts the search of
// the loop's set-up; the command loop refuses what may not run during it
// until a hook clears computerStillMoving.
void go(Position& pos, std::istringstream& is, Search::LimitsType& limits, const Search::SearchHooks& hooks);
// The answer to a search: "bestmove " and the move, " ponder " and the reply.
std::string bestmove_line(Move best, Move ponder);
// Prints a search's "info" lines whole, under the output lock.
void print_info_lines(const std::string& lines);
// The hooks of a client's "go": the "info" lines and the "bestmove" answer.
// Before the answer the command loop takes commands again and the game text
// is back at the start board (the client sends the whole position with its
// next "go"), so that a "position" and "go" sent on reading the answer are
// taken.
Search::SearchHooks client_search_hooks();

// Console play
// Cuts the last move word off a game text and returns it ("" when the text
// has no move left); with pushRedo it goes on the redo stack, and with the
// stack full the move stays ("" again).
std::string getNextUndoMove(std::string& text, bool pushRedo);
// True, after printing "Game is over" (naming the winner of a siege), when
// a side has lost its leader or the captive has been carried home.
bool reportWin(const Position& pos, Color& winner);
// The longest console move time in seconds ("mt", "mtb", "g").
constexpr int MAX_MOVE_TIME = 180;

// The console commands, each reading its arguments from the rest of the line.
namespace Console {
void move(CommandContext& ctx);          // "m", "move"
void think(CommandContext& ctx);         // "g"
void undo(CommandContext& ctx);          // "undo", "u"
void redo(CommandContext& ctx);          // "redo", "r"
void start(CommandContext& ctx);         // "start [n]"
void end(CommandContext& ctx);           // "end"
void show_moves(CommandContext& ctx);    // "showmoves"
void hint(CommandContext& ctx);          // "hint", "h"
void move_time(CommandContext& ctx);     // "mt"
void black_move_time(CommandContext& ctx);  // "mtb"
void skill(CommandContext& ctx);         // "skill", "s"
void skill_black(CommandContext& ctx);   // "skillb", "sb"
void message_level(CommandContext& ctx); // "msglevel [n]"
void computer_on_computer(CommandContext& ctx);  // "cc [on|off|1|0]"
void flip(CommandContext& ctx);          // "flip"
void flip_display(CommandContext& ctx);  // "flipb"
void save(CommandContext& ctx);          // "save name"
void open(CommandContext& ctx);          // "open name"
}  // namespace Console

// Client queries: one-line answers for a graphical client, each set up on
// a position of its own, and the diagnostics of the console.
// Every legal move of pos as origin and destination in upper case, each
// followed by a blank ("A2A3 B1C3 "); "" when there is none.
std::string getLegalMovesListAsString(const Position& pos);
// The analysis behind "checklegalitymatedraw": whether move is legal in the
// position of gameText ("startpos moves ..." or the FEN fields, optionally
// followed by " startpos moves " and moves), whether it ends the game, the
// draw reason of the position before it, the threats to the leader and
// the legal moves before and after it, those of the side not to move, the
// game phase and the move's short form. False for a text that does not set
// up or a move that is not legal; the fields computed by then are filled.
bool isLegalMoveMateDraw_gui(std::string move, std::string gameText, int& mate, std::string& drawReason,
                             std::string& threatsBefore, std::string& threatsAfter, std::string& legalBefore,
                             std::string& legalAfter, std::string& legalOther, int& phase, std::string& san);
// The analysis behind "convertmovestosan": text is "fen " FEN words, then
// optionally "moves" and moves; out gets each legal move's short form and a
// blank, up to the first word that is no move. False for a refused FEN
// (out empty) or an illegal move (out ends with " ?Illegal move..." and the
// word). pos links into the queries' own state stack afterwards.
bool convertMovesToSan(Position& pos, std::string& text, std::string& out);
// The four lines of "dms": the move's kind, both captives of siege mode 2
// and the siege fields of pos's current state record.
void displayMoveStats(const Position& pos, Move m);
namespace Queries {
void check_legality_mate_draw(CommandContext& ctx);  // "checklegalitymatedraw move gameText"
void convert_moves_to_san(CommandContext& ctx);      // "convertmovestosan FEN [moves ...]"
void game_state(CommandContext& ctx);                // "gamestate gameText"
void move_stats(CommandContext& ctx);                // "dms"
}  // namespace Queries

// Game files
// The backup of the console game, rewritten after every move.
inline constexpr const char* GAME_BACKUP_FILE = "backup.txt";
// The text of a game file: the game text without "fen ", its white space
// collapsed, with the settings block in place of "startpos".
std::string gameFileText(const std::string& gameText);
// Writes a game file, replaced whole or not at all (replace_file_whole): a
// failed write leaves the old file as it was, and a name that is no regular
// file or may not be written is refused. With verbose the outcome is
// printed.
bool saveGame(std::string fileName, std::string gameText, bool verbose);
// A game file as read: its game text ("fen " ... " startpos moves ...")
// and its settings block ("gameoptions [ ... ]", empty when it has none).
struct GameFile {
  std::string gameText;
  std::string settings;
};
// Reads a game file without touching any engine state; messages (a file
// that cannot be read, is no regular file or is larger than
// MAX_GAME_FILE_SIZE, a settings block without its end) go to out. False
// when the file cannot be read.
bool readGameFile(const std::string& fileName, GameFile& game, std::ostream& out);
// Applies the settings of a game file read with readGameFile (nothing for
// a file without settings); what it has to say about them goes to out.
void applyGameFileSettings(const GameFile& game, std::ostream& out);

// Game settings
// The rules with the game type, and the game (its text, the moves taken
// back, the hint). Not every game type sets up under every rule (the
// rescuevorn board has only bondsmen to lead White), so a change of
// settings under which not even the start board sets up is taken back.
struct GameSnapshot {
  RuleSet rules;
  std::string gameText;
  int takenBack;
  Move hint;
  static GameSnapshot current();
  // Puts it all back, the rules applied following the loop's position, and
  // sets the game up again on that position.
  void restore() const;
};
// Shows the loop's position as a new game: when gameTextSetUp is false the
// game text gives way to the start board of the game type, and when not
// even that sets up, the settings and the game of before come back.
void show_new_game(bool gameTextSetUp, const GameSnapshot& before);
// The first word after the first occurrence of key in text (a plain,
// case-sensitive substring search); "" when the key is absent or nothing
// follows it.
std::string getGameSetting(std::string text, const char* key);
// Applies a settings text: the game type ("board"), the rule switches and,
// from a game file only, the console settings. A text from a client changes
// only what it names; a file sets every key, a missing one to 0. An
// unknown game type and a message level out of range are reported on out.
void setGameSettings(std::string text, bool fromClient, std::ostream& out);
// Any argument but "off" and "0" switches computer-against-computer play
// on, giving White its own table; "off" and "0" switch it off again.
void setComputerOnComputer(std::string arg, bool verbose);
// Sets the message level 0..2 and its output switches; the refusal of
// another level, and with verbose the new level, go to out.
void setMessageLevel(std::string arg, bool verbose, std::ostream& out);
void showRules();
void showGameOptions();

// Text utilities
bool is_whitespace(const std::string& s);  // true also for the empty string
std::string stripExtraWhiteSpace(const std::string& s);
void to_lowercase(std::string& s);
std::string _itoa(int n);
std::string _ftoa(double d);

#endif  // VORN_UCI_H
