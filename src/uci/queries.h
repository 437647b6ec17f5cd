// Client queries: one-line answers for a graphical client, each set up on
// a position of its own, and the diagnostics of the console.
#ifndef VORN_QUERIES_H
#define VORN_QUERIES_H

#include <string>

#include "types.h"

class Position;
struct CommandContext;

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

#endif  // VORN_QUERIES_H
