// The search's shared records. For now: what the evaluation reads of the
// search root, and the limits of one search, filled by the front end from
// the "go" command (or the console's "g") and read by the time management
// and the root search.
#ifndef VORN_SEARCH_H
#define VORN_SEARCH_H

#include "types.h"

class Position;

namespace Search {

// What the evaluation reads of the search root, set when a search starts
// (and by the front end where it evaluates a position as a root): the side
// to move, each side's material without swords, and the sword material
// difference (White minus Black) in sword values.
extern Color RootColor;
extern Value NPM[2];
extern Value PMDiff;

void set_root_globals(const Position& root);

// Times in milliseconds, per colour with White first. Zero means no limit;
// infinite and ponder are flags. Value-initialising the record (limits = {})
// clears every field, so no limit carries over from one search to the next.
struct LimitsType {
  int time[2] = {};
  int inc[2] = {};
  int movestogo = 0;
  int depth = 0;
  int nodes = 0;
  int movetime = 0;
  int mate = 0;
  int infinite = 0;
  int ponder = 0;
};

}  // namespace Search

#endif  // VORN_SEARCH_H
