// Population count of a square set. The board code runs on machines with
// and without a population-count instruction and must give the same answers
// everywhere: the count is done in portable software unless the processor
// running the engine has the instruction, which start-up finds out. A build
// for a processor known to have it (make native) uses it outright.
#ifndef VORN_BITCOUNT_H
#define VORN_BITCOUNT_H

#include "types.h"

// The first steps of the software counts: the two 32-bit halves of b
// counted side by side, by pairs and then by nibbles, so that each nibble of
// the result holds the number of squares among its four bits.
struct NibbleCounts {
  unsigned low, high;
};
inline NibbleCounts nibble_counts(Bitboard b) {
  unsigned v = unsigned(b), w = unsigned(b >> 32);
  v -= (v >> 1) & 0x55555555u;
  w -= (w >> 1) & 0x55555555u;
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
  return {v, w};
}

// Number of squares in b: the nibbles are summed into bytes, and the bytes
// by one multiply.
inline int popcount_software(Bitboard b) {
  const NibbleCounts n = nibble_counts(b);
  const unsigned v = (n.low & 0x0F0F0F0Fu) + ((n.low >> 4) & 0x0F0F0F0Fu);  // each byte at most 8
  const unsigned w = (n.high & 0x0F0F0F0Fu) + ((n.high >> 4) & 0x0F0F0F0Fu);
  return int(((v + w) * 0x01010101u) >> 24);  // each byte at most 16, total at most 64
}

// The same for sets of at most 15 squares (magic masks, step patterns, the
// squares around one piece): one step fewer, the nibble sums are folded into
// the top nibble, which would overflow at 16.
inline int popcount_max15_software(Bitboard b) {
  const NibbleCounts n = nibble_counts(b);
  return int(((n.low + n.high) * 0x11111111u) >> 28);
}

#if !defined(__POPCNT__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORN_POPCOUNT_AT_RUN_TIME 1
// The processor running the engine has the instruction. Set before main
// runs; a count made before that takes the software path, which gives the
// same answer.
extern const bool HasPopcountInstruction;

// The instruction itself, for a build that may not assume it.
inline int popcount_instruction(Bitboard b) {
  Bitboard n;
  asm("popcntq %1, %0" : "=r"(n) : "rm"(b) : "cc");
  return int(n);
}
#endif

// The count by the fastest means at hand: the instruction where the build
// or the processor has it, else the given software count.
template <int (*SoftwareCount)(Bitboard)>
inline int count_squares(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#else
#ifdef VORN_POPCOUNT_AT_RUN_TIME
  if (HasPopcountInstruction)
    return popcount_instruction(b);
#endif
  return SoftwareCount(b);
#endif
}

inline int popcount(Bitboard b) { return count_squares<popcount_software>(b); }
inline int popcount_max15(Bitboard b) { return count_squares<popcount_max15_software>(b); }

#endif  // VORN_BITCOUNT_H
