// The search's shared records. For now: the limits of one search, filled by
// the front end from the "go" command (or the console's "g") and read by the
// time management and the root search.
#ifndef VORN_SEARCH_H
#define VORN_SEARCH_H

namespace Search {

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
