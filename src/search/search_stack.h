// The search stack: one record per ply of the line being searched, which
// the search and the move picker read.
#ifndef VORN_SEARCH_STACK_H
#define VORN_SEARCH_STACK_H

#include <type_traits>

#include "types.h"

struct SplitNode;

namespace Search {

// The deepest ply the search enters: a node beyond it returns the draw
// value at once.
constexpr int MAX_PLY = 100;

// One record of the search stack. The caller owns an array and passes the
// entry of the current ply; a node reads its parent's entry (ss - 1) and
// prepares the two after it (ss + 1, ss + 2). The record is plain data: the
// root search zeroes the array and a helper thread copies the entries
// around a split node into a stack of its own.
struct Stack {
  SplitNode* sp;       // the split node this ply belongs to, if any
  int ply;             // distance from the root; the root is at ply 1
  Move currentMove;    // the move searched from this ply; MOVE_NULL during a null move
  Move bannedMove;     // the move left out while testing whether another one is singular
  Move killers[2];     // the two latest quiet moves that cut off at this ply
  Depth reduction;     // the reduction of the move searched, non-zero only during its reduced search
  Value eval;          // the static evaluation at this ply, or VALUE_NONE
  Value staticMargin;  // the margin that came with it
  bool noNullMove;     // no null move at this ply
};

static_assert(std::is_trivially_copyable_v<Stack> && std::is_trivially_default_constructible_v<Stack>,
              "the stack is zeroed and copied as plain memory");

// Entries of a search stack, the main one and each helper's copy alike. The
// first entry is the root's parent (it carries MOVE_NULL), so the root sits
// at index 1 with ply 1 and a node at ply p at index p (a helper places its
// split node's entry at index 1, which only lowers the indices). The
// deepest node that runs is at ply MAX_PLY + 1: it resets its own entry and
// those of the next two plies before it returns at the horizon. So the
// last index written is MAX_PLY + 3.
constexpr int STACK_SIZE = MAX_PLY + 4;

}  // namespace Search

#endif  // VORN_SEARCH_STACK_H
