// Population count of a square set, in portable software: the board code
// runs on machines without a population-count instruction and must give the
// same answers everywhere. A build for a processor that has the instruction
// (make native) uses it; the answers are the same.
#ifndef VORN_BITCOUNT_H
#define VORN_BITCOUNT_H

#include "types.h"

// Number of squares in b. The two 32-bit halves are counted side by side:
// pairs, then nibbles, then bytes, and the bytes are summed by one multiply.
inline int popcount(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#else
  unsigned v = unsigned(b), w = unsigned(b >> 32);
  v -= (v >> 1) & 0x55555555u;
  w -= (w >> 1) & 0x55555555u;
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  v = (v & 0x0F0F0F0Fu) + ((v >> 4) & 0x0F0F0F0Fu);  // each byte at most 8
  w = (w & 0x0F0F0F0Fu) + ((w >> 4) & 0x0F0F0F0Fu);
  return int(((v + w) * 0x01010101u) >> 24);  // each byte at most 16, total at most 64
#endif
}

// The same for sets of at most 15 squares (magic masks, step patterns, the
// squares around one piece): one step fewer, the nibble sums are folded into
// the top nibble, which would overflow at 16.
inline int popcount_max15(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#else
  unsigned v = unsigned(b), w = unsigned(b >> 32);
  v -= (v >> 1) & 0x55555555u;
  w -= (w >> 1) & 0x55555555u;
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  return int(((v + w) * 0x11111111u) >> 28);
#endif
}

#endif  // VORN_BITCOUNT_H
