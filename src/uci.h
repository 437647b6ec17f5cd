// The command loop and the front-end state it owns, with the text helpers
// the front-end commands share.
#ifndef VORN_UCI_H
#define VORN_UCI_H

#include <sstream>
#include <string>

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
extern bool computerStillMoving;  // a search started by "go" or "g" is running
extern int gameType;              // index of the current game type in startBoards
extern const char* StartFEN;      // start board of the current game type
extern int msgLevel;              // console message level 0..2
extern int MessageLevel;          // output switches of the message level (bit set)
extern std::string searchFen;     // the game text: "fen " FEN " startpos moves " moves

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

// Game settings
void showRules();
void showGameOptions();

// Text utilities
bool is_whitespace(const std::string& s);  // true also for the empty string
std::string stripExtraWhiteSpace(const std::string& s);
void to_lowercase(std::string& s);
std::string _itoa(int n);
std::string _ftoa(double d);

#endif  // VORN_UCI_H
