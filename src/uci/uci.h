// The engine's start-up, the command loop and the front-end state it owns:
// the game text and its set-ups, the reading of "go" and the start of a
// search. The console's commands are in console.h, the client's queries in
// queries.h, the game files and settings in gamefile.h.
#ifndef VORN_UCI_H
#define VORN_UCI_H

#include <atomic>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gamefile.h"
#include "search.h"
#include "types.h"

class Position;
namespace UCI {
class OptionsMap;

// The engine's start-up, which leaves it ready to play, in its order: the
// file size limit's signal ignored; the options, so that every later step
// can read them; the tables of the board, the keys, the siege scores and
// the search; the evaluation registered to follow the rules, and the
// rules in effect applied (apply_rules) with the endgame tables; the
// threads, which own the material tables; and last the hash table, sized
// by the option "Hash".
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
extern double defaultMoveTime;                 // console move time in seconds (White, or both)
extern double blackMoveTime;                   // console move time of Black, 0 = as White
extern int skillLevel;                         // console depth limit of White, 0 = default
extern int skillLevelBlack;                    // console depth limit of Black, 0 = default
extern int computerOnComputer;                 // the computer plays both sides
extern bool hasSetWhiteTT;                     // TT_white is sized for computer-against-computer play
extern std::atomic<bool> computerStillMoving;  // a search started by "go" or "g" is running
extern std::string searchFen;                  // the game text: "fen " FEN " startpos moves " moves
extern Move MVHint;                            // the computer's expected reply to its last move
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
// Shows the loop's position as a new game: when gameTextSetUp is false the
// game text gives way to the start board of the game type, and when not
// even that sets up, the settings and the game of before come back.
void show_new_game(bool gameTextSetUp, const GameSnapshot& before);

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
void read_go(const Position& pos, std::istream& is, Search::LimitsType& limits, std::vector<Move>& searchMoves);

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

#endif  // VORN_UCI_H
