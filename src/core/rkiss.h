// RKISS: a small, fast 64-bit pseudo-random generator. Its exact sequence
// matters: the hash keys and the line-lookup magics are drawn from it, so a
// change here changes every key the engine computes.
#ifndef VORN_RKISS_H
#define VORN_RKISS_H

#include <cstdint>

class RKISS {
 public:
  explicit RKISS(int seed = 73) {
    a = 0xF1EA5EEDULL;
    b = c = d = 0xD4E12C77ULL;
    for (int i = 0; i < seed; ++i)
      next64();
  }

  uint64_t next64() {
    const uint64_t e = a - rotl(b, 7);
    a = b ^ rotl(c, 13);
    b = c + rotl(d, 37);
    c = d + e;
    return d = e + a;
  }

  // A smaller result type takes the low bits of the 64-bit step.
  template <typename T>
  T rand() {
    return T(next64());
  }

  uint64_t state(int word) const { return word == 0 ? a : word == 1 ? b : word == 2 ? c : d; }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t a, b, c, d;
};

#endif  // VORN_RKISS_H
