// The rules of the game as data: the rule switches with the table that the
// rules command, the settings texts, the game files and the listings read;
// the rules of promotion that follow the switches; the game types with
// their start boards; the siege settings of a set-up; the one refresh of
// everything that follows the rules; and a snapshot of them that can be put
// back.
//
// The switches are globals, read directly by the move rules and the
// evaluation. They are written only here: by a row of the table
// (set_rule_switch), by the game type (select_game_type) or by a snapshot
// (RuleSet::restore), and whoever writes them then calls apply_rules, once
// for a whole batch of changes. `bondsmen_leaders` is declared in types.h.
#ifndef VORN_RULES_H
#define VORN_RULES_H

#include <string>

#include "types.h"

class Position;

// ---------------------------------------------------------------------------
// The rule switches (ints used as booleans unless stated)

extern int do_promotions;                    // promotion by capture
extern int do_base_promotions;               // promotion on reaching the enemy base corner
extern int do_demotions;                     // magicians demote instead of capturing
extern int do_exchanges;                     // exchange moves
extern int sword_can_capture_sliders;        // swords may capture the mounts
extern int magician_can_demote_vorn;         // magicians may demote VORN and VORN_ARCHER
extern int do_siege1_exchanges;              // the captive may be handed to a friendly piece
extern int magician_extended_demotion_sqs;   // 0..2: extra reach of the MAGICIAN
extern int magician2_extended_demotion_sqs;  // 0..2: extra reach of the MAGICIAN2
extern int lowest_vorn_piece_value;          // lowest leader type code, set when the loop starts
extern int do_siege1, do_siege2;             // siege mode of the game type

// The table of the switches. One rule switch: its variable, its value in a
// new game, the words that change it, its key in a settings text or game
// file and its line in the rules listing. A switch is on (1) or off (0); a
// reach counts extra demotion squares, 0 to largestValue, and has one
// directive word followed by the number.
struct RuleSwitch {
  int* variable;
  int defaultValue;
  const char* onWord;      // the directive that switches it on or sets the reach; null when none does
  const char* offWord;     // the directive that switches it off; null for a reach
  const char* fileKey;     // null when no text sets it
  const char* label;       // the listing's text before the value
  const char* hint;        // the listing's text after the value: the directive words
  int largestValue;        // 1 for a switch
  const char* outOfRange;  // for a reach: the message for a number beyond its range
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

// ---------------------------------------------------------------------------
// The rules of promotion

// Types that promote on the enemy base, 0-terminated (filled by
// updateBasePromotablePieces).
extern PieceType basePromotablePieces[8];

void updateBasePromotablePieces();

// The type a piece of a base-promotion type takes on the enemy base corner.
PieceType basePromotionType(PieceType pt);
// Whether a piece of type p rises by capturing one of type t (with capture
// promotions on).
bool promotes_by_capture(PieceType p, PieceType t);

// ---------------------------------------------------------------------------
// The game types and their start boards

enum GameType : int {
  BASIC_GAME,
  MAGICIAN_GAME,
  POWERMAGICIAN_GAME,
  RESCUEGENERAL_GAME,  // siege mode 1
  RESCUEVORN_GAME,     // siege mode 2
  GAME_TYPE_NB
};

// An opening record names the squares the opening-move rules watch and a
// start FEN; an unused record has no squares and an empty FEN.
struct OpeningRec {
  Bitboard squares;
  const char* fen;
};

struct StartBoard {
  GameType type;  // equal to its index in startBoards
  const char* name;
  OpeningRec openings[2];
  PieceType openingPieceType;
};

extern const StartBoard startBoards[GAME_TYPE_NB];

extern GameType gameType;     // the current game type
extern const char* StartFEN;  // start board of the current game type

// The game type named name, nullptr when there is none.
const StartBoard* find_start_board(const std::string& name);
// Makes b the current game type, with its siege mode and start board.
void select_game_type(const StartBoard& b);
// A siege mode found on without its game type (as a set-up by hand may
// leave it) chooses the game type and its start board, mode 1 before mode
// 2; the modes stay as they are.
void follow_siege_mode();

// ---------------------------------------------------------------------------
// Siege settings

constexpr Bitboard SIEGE1_TOWER_DEFAULT_BB = (1ULL << SQ_D4) | (1ULL << SQ_E4) | (1ULL << SQ_D5) | (1ULL << SQ_E5);
constexpr Bitboard SIEGE2_TOWER_DEFAULT_BB[2] = {(1ULL << SQ_H5) | (1ULL << SQ_H6),
                                                 (1ULL << SQ_A3) | (1ULL << SQ_A4)};

// The standard win squares of siege mode 1 and drop-off squares of siege
// mode 2, by side.
constexpr Square SIEGE1_WIN_SQUARE_DEFAULT[2] = {SQ_A4, SQ_H5};
constexpr Square SIEGE2_DROPOFF_SQUARE_DEFAULT[2] = {SQ_A1, SQ_H8};

// The tower and win (or drop-off) squares of a siege game: the standard
// ones, or those a FEN's tail names. They belong to the position that was
// set up and travel with its copies (the search threads' positions, a
// query's own position), so that setting one position up never changes
// what another one, or a search running on it, reads.
struct SiegeSettings {
  Bitboard siege1TowerStartBB;     // mode 1: tower squares of the game (intact or breached)
  Bitboard siege2TowerStartBB[2];  // mode 2: tower of each side's captive
  Bitboard siege1WinBB[2];         // mode 1: win squares; mode 2: drop-off squares
  int siege1NWinBBSquares[2];
  Square siege1WinSquare[2];  // lowest square of siege1WinBB

  bool operator==(const SiegeSettings&) const = default;
};

// ---------------------------------------------------------------------------
// What follows the rules

// Brings everything that follows the rules up to date: the evaluation's
// rule-dependent weights, the magicians' demotion patterns and values, the
// variable piece values (which every thread's material table then no
// longer trusts) and the base-promotion types. The magicians are worth
// more while the siege-1 tower of the position followed is whole; without
// a position the tower counts as breached.
void apply_rules(const Position* followed = nullptr);

// The evaluation, a layer above the rules, follows them too (its
// rule-dependent weights): whoever starts the engine registers its refresh
// once, before the first apply_rules, which calls it first.
void set_rules_follower(void (*follow)());

// Fixes lowest_vorn_piece_value for a session of the command loop, from
// the rules in effect when it starts; later changes of the rules leave it.
void fix_lowest_leader_type();

// The rule switches, the siege modes and the game type.
struct RuleSet {
  int switches[RULE_SWITCH_NB];  // by the rows of RuleSwitches
  int siege1, siege2;
  GameType type;

  static RuleSet current();
  // The magician game with every switch at its default.
  static RuleSet new_game();
  // Puts them all back, the start board of the game type with them, and
  // applies the rules (apply_rules, following the position given).
  void restore(const Position* followed = nullptr) const;
};

#endif  // VORN_RULES_H
