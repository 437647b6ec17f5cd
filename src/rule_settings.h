// The rules as settings: the table of rule switches that the rules
// command, the settings texts, the game files and the listings read; the
// game type with its start board; the one refresh of everything that
// follows the rules; and a snapshot of them that can be put back.
//
// The switches themselves are the globals of position.h, read directly by
// the move rules and the evaluation. They are written only here: by a row
// of the table (set_rule_switch), by the game type (select_game_type) or by
// a snapshot (RuleSet::restore), and whoever writes them then calls
// apply_rules, once for a whole batch of changes.
#ifndef VORN_RULE_SETTINGS_H
#define VORN_RULE_SETTINGS_H

#include <string>

class Position;
struct StartBoard;

// One rule switch: its variable, its value in a new game, the words that
// change it, its key in a settings text or game file and its line in the
// rules listing. A switch is on (1) or off (0); a reach counts extra
// demotion squares, 0 to largestValue, and has one directive word followed
// by the number.
struct RuleSwitch {
  int* variable;
  int defaultValue;
  const char* onWord;     // the directive that switches it on or sets the reach; null when none does
  const char* offWord;    // the directive that switches it off; null for a reach
  const char* fileKey;    // null when no text sets it
  const char* label;      // the listing's text before the value
  const char* hint;       // the listing's text after the value: the directive words
  int largestValue;       // 1 for a switch
  const char* outOfRange; // for a reach: the message for a number beyond its range
};

// In the order of the rules listing and of a game file's rules block, then
// do_demotions, which no command changes.
constexpr int RULE_SWITCH_NB = 10;
extern const RuleSwitch RuleSwitches[RULE_SWITCH_NB];

// The row that the directive word names (its on or its off word), nullptr
// when it names none.
const RuleSwitch* find_rule_directive(const std::string& word);
// Stores value in the switch: any non-zero value turns a switch on; a
// reach takes only 0..largestValue, and any other value leaves it as it
// was (false).
bool set_rule_switch(const RuleSwitch& s, int value);

// The game type and its start board.
extern int gameType;          // index of the current game type in startBoards
extern const char* StartFEN;  // start board of the current game type

// The game type named name, nullptr when there is none.
const StartBoard* find_start_board(const std::string& name);
// Makes b the current game type, with its siege mode and start board.
void select_game_type(const StartBoard& b);
// A siege mode found on without its game type (as a set-up by hand may
// leave it) chooses the game type and its start board, mode 1 before mode
// 2; the modes stay as they are.
void follow_siege_mode();

// Brings everything that follows the rules up to date: the evaluation's
// rule-dependent weights, the magicians' demotion patterns and values, the
// variable piece values (which every thread's material table then no
// longer trusts) and the base-promotion types. The magicians are worth
// more while the siege-1 tower of the position followed is whole; without
// a position the tower counts as breached.
void apply_rules(const Position* followed = nullptr);

// Fixes lowest_vorn_piece_value for a session of the command loop, from
// the rules in effect when it starts; later changes of the rules leave it.
void fix_lowest_leader_type();

// The rule switches, the siege modes and the game type.
struct RuleSet {
  int switches[RULE_SWITCH_NB];  // by the rows of RuleSwitches
  int siege1, siege2;
  int type;

  static RuleSet current();
  // The magician game with every switch at its default.
  static RuleSet new_game();
  // Puts them all back, the start board of the game type with them, and
  // applies the rules (apply_rules, following the position given).
  void restore(const Position* followed = nullptr) const;
};

#endif  // VORN_RULE_SETTINGS_H
