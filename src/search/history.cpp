/*
 * Zeroes both quiet-move tables with relaxed stores, one entry at a time.
 */
#include "history.h"

void History::clear() {
  for (auto& row : history)
    for (auto& entry : row)
      entry.store(0, std::memory_order_relaxed);
  // A large leftover gain would otherwise fade by only 1 per update.
  for (auto& row : gainTable)
    for (auto& entry : row)
      entry.store(0, std::memory_order_relaxed);
}
