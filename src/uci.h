// The command loop and the front-end state it owns, with the text helpers
// the front-end commands share.
#ifndef VORN_UCI_H
#define VORN_UCI_H

#include <string>

namespace UCI {
// Runs the command loop. A non-empty args is the only command line: it is
// executed and the loop ends.
void loop(const std::string& args);
}  // namespace UCI

// Front-end state (lives for the whole run).
extern double defaultMoveTime;   // console move time in seconds (White, or both)
extern bool computerStillMoving;  // a search started by "go" or "g" is running
extern int gameType;              // index of the current game type in startBoards
extern const char* StartFEN;      // start board of the current game type

// Text utilities
bool is_whitespace(const std::string& s);  // true also for the empty string
std::string stripExtraWhiteSpace(const std::string& s);
void to_lowercase(std::string& s);
std::string _itoa(int n);
std::string _ftoa(double d);

#endif  // VORN_UCI_H
