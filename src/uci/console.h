// The console's commands for a person at a terminal, each reading its
// arguments from the rest of the line, and what they share with the loop.
#ifndef VORN_CONSOLE_H
#define VORN_CONSOLE_H

#include <string>

#include "types.h"

class Position;
struct CommandContext;

// Cuts the last move word off a game text and returns it ("" when the text
// has no move left); with pushRedo it goes on the redo stack, and with the
// stack full the move stays ("" again).
std::string getNextUndoMove(std::string& text, bool pushRedo);
// True, after printing "Game is over" (naming the winner of a siege), when
// a side has lost its leader or the captive has been carried home.
bool reportWin(const Position& pos, Color& winner);

// The console commands, each reading its arguments from the rest of the line.
namespace Console {
void move(CommandContext& ctx);                  // "m", "move"
void think(CommandContext& ctx);                 // "g"
void undo(CommandContext& ctx);                  // "undo", "u"
void redo(CommandContext& ctx);                  // "redo", "r"
void start(CommandContext& ctx);                 // "start [n]"
void end(CommandContext& ctx);                   // "end"
void show_moves(CommandContext& ctx);            // "showmoves"
void hint(CommandContext& ctx);                  // "hint", "h"
void move_time(CommandContext& ctx);             // "mt"
void black_move_time(CommandContext& ctx);       // "mtb"
void skill(CommandContext& ctx);                 // "skill", "s"
void skill_black(CommandContext& ctx);           // "skillb", "sb"
void message_level(CommandContext& ctx);         // "msglevel [n]"
void computer_on_computer(CommandContext& ctx);  // "cc [on|off|1|0]"
void flip(CommandContext& ctx);                  // "flip"
void flip_display(CommandContext& ctx);          // "flipb"
void save(CommandContext& ctx);                  // "save name"
void open(CommandContext& ctx);                  // "open name"
}  // namespace Console

#endif  // VORN_CONSOLE_H
