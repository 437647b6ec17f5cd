// The console's message level and the output switches it selects, one bit
// each. The board display, the set-ups, the console commands and the
// console's searches read the switches; the console sets them.
#ifndef VORN_MESSAGE_LEVEL_H
#define VORN_MESSAGE_LEVEL_H

// The output switches of the message level.
enum MessageBit : int {
  MESSAGE_BASE = 0x01,       // set at every level; switches nothing
  SHOW_LEGAL_MOVES = 0x02,   // the board display lists the legal moves
  OUTPUT_BESTMOVE = 0x04,    // a console search prints its "bestmove" line
  OUTPUT_INFO = 0x08,        // a console search prints its "info" lines
  ECHO_GAME_TEXT = 0x10,     // the board display shows the FEN; set-ups and moves echo the game text
  SHOW_SEARCH_STATS = 0x20,  // statistics and score of a computer move
};

constexpr int MESSAGE_LEVEL_MAX = 2;
// The output switches of each message level.
constexpr int OutputLevelFlags[MESSAGE_LEVEL_MAX + 1] = {
    MESSAGE_BASE | OUTPUT_BESTMOVE,
    MESSAGE_BASE | OUTPUT_BESTMOVE | OUTPUT_INFO,
    MESSAGE_BASE | SHOW_LEGAL_MOVES | OUTPUT_BESTMOVE | OUTPUT_INFO | ECHO_GAME_TEXT | SHOW_SEARCH_STATS,
};
static_assert(OutputLevelFlags[0] == 5 && OutputLevelFlags[1] == 13 && OutputLevelFlags[2] == 63);

inline int msgLevel = 0;      // console message level 0..MESSAGE_LEVEL_MAX
inline int MessageLevel = 0;  // output switches of the message level (a set of MessageBit)

#endif  // VORN_MESSAGE_LEVEL_H
