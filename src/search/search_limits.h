// The limits of one search, filled by the front end from the "go" command
// (or the console's "g") and read by the time management and the root
// search.
#ifndef VORN_SEARCH_LIMITS_H
#define VORN_SEARCH_LIMITS_H

#include <atomic>

namespace Search {

// An int flag that one thread clears while others poll it (the ponder flag
// of a running search, cleared by "ponderhit"): read and written whole,
// copied by value like the int it stands for.
class SharedFlag {
 public:
  SharedFlag(int v = 0) : value(v) {}
  SharedFlag(const SharedFlag& other) : value(int(other)) {}
  SharedFlag& operator=(const SharedFlag& other) { return *this = int(other); }
  SharedFlag& operator=(int v) {
    value.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator int() const { return value.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> value;
};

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
  SharedFlag ponder = 0;
  // The move comes from the search alone: neither the book nor the opening
  // rule plays it (the benchmark, whose counts must repeat).
  bool searchOnly = false;
};

}  // namespace Search

#endif  // VORN_SEARCH_LIMITS_H
