/*
 * Asks the processor once, before main, whether it supports popcnt.
 */
#include "bitcount.h"

#ifdef VORN_POPCOUNT_AT_RUN_TIME
const bool HasPopcountInstruction = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif
