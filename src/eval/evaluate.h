// The static evaluation: one score of a position for its side to move, a
// hand-tuned sum of terms blended by the game phase, and the same
// computation with every term recorded for the trace that "eval" prints.
#ifndef VORN_EVALUATE_H
#define VORN_EVALUATE_H

#include <cstdint>
#include <string>

#include "types.h"

class Position;

// Every static value lies strictly inside the mate range, so that no
// evaluation reads as a mate (a multiple of 8, like every evaluation).
constexpr Value VALUE_EVAL_MAX = Value(VALUE_MATE_LIMIT - 4);

namespace Eval {

// The weights of the mobility and space terms from their options, and the
// threat row of the vorn sword from the sword rule. Run at start-up, when
// one of the three weight options changes and when the rules change.
void init();

// The static value of pos for its side to move; margin receives the side
// to move's uncertainty margin, which is always 0.
Value evaluate(const Position& pos, Value& margin);

// The evaluation of pos broken down by term, as "eval" prints it (without a
// final line end).
std::string trace(const Position& pos);

// Evaluations made so far by this thread (a statistics counter).
extern thread_local uint64_t total_nodes_evaluated;

}  // namespace Eval

#endif  // VORN_EVALUATE_H
