// Moves and scores as text: the move text of the engine protocol and the
// game text (origin, optional capture mark, destination, optional letter of
// the new type), the short algebraic form shown to people and graphical
// clients, the score text of "info" lines, and a readable principal
// variation for logs. Reading goes through the legal-move list, so a text
// is accepted only when it names a move the generator would make.
#ifndef VORN_NOTATION_H
#define VORN_NOTATION_H

#include <cstdint>
#include <string>

#include "types.h"

class Position;

// The notation form with this game's piece letters; every caller passes it.
// Any other form leaves out the type letters and special-move marks.
constexpr int VORN_NOTATION = 9;

// Origin and destination square text, "x" before the destination when a
// position is given, showCapture is set and the destination is occupied,
// and (form 9 with a position) the lower-case letter of the type a
// promotion or demotion produces. The bool is not used.
std::string move_to_uci(Move m, bool, int form = VORN_NOTATION, const Position* pos = nullptr,
                        bool showCapture = false);

// The first legal move whose move text equals text, written without
// position or with it (with or without the capture mark), else MOVE_NONE. A
// five-character text has its last character lowered in place.
Move move_from_uci(const Position& pos, std::string& text, int form = VORN_NOTATION);

// The move made of text's two squares, flagged as the generator flags it
// (in check a move into the enemy base by a piece other than the leader is
// a plain move), without any legality test; MOVE_NONE for unreadable
// squares, a text too short for two squares or an empty origin. It prints
// nothing: reporting a word that is no move is the caller's part.
Move quick_move_from_uci(const Position& pos, std::string& text);

// The type a demotion leaves on its destination; 12 stands for an intact
// tower square of siege mode 1 that the demotion breaches.
PieceType translateSiegeDemotionType(const Position& pos, Move m);

// The short form of m in pos (the position before the move, returned
// unchanged): designator, disambiguation, capture mark, destination,
// special-move mark and check, mate or siege-win mark. With mustBeLegal the
// move must be legal in pos.
std::string move_to_san(Position& pos, Move m, int form = VORN_NOTATION, bool mustBeLegal = true);

// "mate n" or "cs n" (hundredths of a sword), then " lowerbound" or
// " upperbound" when v lies outside (alpha, beta). When shown is not null
// it receives the printed number.
std::string score_to_uci(Value v, Value alpha = -VALUE_INFINITE, Value beta = VALUE_INFINITE,
                         Value* shown = nullptr);

// One readable line of depth, score, time, nodes and the moves of pv (ended
// by MOVE_NONE) in short form, wrapped at 80 columns. pos is returned
// unchanged.
std::string format_readable_pv(Position& pos, int depth, Value v, int64_t msecs, Move pv[]);

#endif  // VORN_NOTATION_H
