// The command loop and the front-end state it owns, with the text helpers
// the front-end commands share.
#ifndef VORN_UCI_H
#define VORN_UCI_H

#include <atomic>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "search.h"
#include "types.h"

class Position;

namespace UCI {
// Runs the command loop. A non-empty args is the only command line: it is
// executed and the loop ends.
void loop(const std::string& args);
}  // namespace UCI

// Front-end state (lives for the whole run).
extern double defaultMoveTime;   // console move time in seconds (White, or both)
extern double blackMoveTime;     // console move time of Black, 0 = as White
extern int skillLevel;           // console depth limit of White, 0 = default
extern int skillLevelBlack;      // console depth limit of Black, 0 = default
extern int computerOnComputer;   // the computer plays both sides
extern bool hasSetWhiteTT;       // TT_white is sized for computer-against-computer play
extern std::atomic<bool> computerStillMoving;  // a search started by "go" or "g" is running
extern int gameType;              // index of the current game type in startBoards
extern const char* StartFEN;      // start board of the current game type
extern int msgLevel;              // console message level 0..2
extern int MessageLevel;          // output switches of the message level (bit set)
extern std::string searchFen;     // the game text: "fen " FEN " startpos moves " moves
extern Move MVHint;               // the computer's expected reply to its last move

// The move words of the last set-up, each with a leading blank, and the
// number of moves it made.
constexpr int MAX_SETUP_MOVE_WORDS = 400;
extern std::string tempMoveList[MAX_SETUP_MOVE_WORDS];
extern int rix, rix_last, NTempMoves;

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
// Feeds a game text to the parser; with echo and message bit 0x10 a
// successful set-up prints the text.
bool setupBoardPosition(Position& pos, const std::string& text, bool echo);
// Rebuilds pos from the game text and prints the board under the output lock.
void displayCurrentBoardWithMoves(Position& pos);
// Reads one line from standard input and discards it.
void waitForInput();
// The search's last step: the command loop takes commands again, and after
// a client's "go" the game text is back at the start board (the client
// sends the whole position with its next "go").
void searchHasCompleted();

// Protocol commands
// "setoption": the word after the command (normally "name") is skipped; the
// name is every word up to "value", the value every word after it, each
// joined with single blanks. An unknown name is reported; the option itself
// ignores values it does not accept.
void set_option(std::istringstream& is);
// The reading half of "go": the limit words go into limits (which the caller
// has prepared), and every word after "searchmoves" that names a legal move
// of pos becomes a move to search; the others are dropped.
void read_go(const Position& pos, std::istream& is, Search::LimitsType& limits,
             std::vector<Move>& searchMoves);

// "go": refreshes the piece values and the position's scores, reads the
// limits and the moves to search, and hands the search to the main search
// thread; it returns at once and the search answers with "bestmove".
void go(Position& pos, std::istringstream& is, Search::LimitsType& limits);

// Game settings
// The first word after the first occurrence of key in text (a plain,
// case-sensitive substring search); "" when the key is absent or nothing
// follows it.
std::string getGameSetting(std::string text, const char* key);
// Applies a settings text: the game type ("board"), the rule switches and,
// from a game file only, the console settings. A text from a client changes
// only what it names; a file sets every key, a missing one to 0.
void setGameSettings(std::string text, bool fromClient);
// Any argument but "off" and "0" switches computer-against-computer play
// on, giving White its own table; "off" and "0" switch it off again.
void setComputerOnComputer(std::string arg, bool verbose);
// Sets the message level 0..2 and its output switches.
void setMessageLevel(std::string arg, bool verbose);
void showRules();
void showGameOptions();

// Text utilities
bool is_whitespace(const std::string& s);  // true also for the empty string
std::string stripExtraWhiteSpace(const std::string& s);
void to_lowercase(std::string& s);
std::string _itoa(int n);
std::string _ftoa(double d);

#endif  // VORN_UCI_H
