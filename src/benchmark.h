// Measuring tools of the command loop: the benchmark and the move-generation
// tree count (perft). Both report on standard error.
#ifndef VORN_BENCHMARK_H
#define VORN_BENCHMARK_H

#include <cstdint>
#include <istream>

#include "types.h"

class Position;

// The deepest tree count "perft" and the benchmark accept: deeper ones
// would never finish.
constexpr int MAX_PERFT_DEPTH = 64;

// The deepest search of the benchmark, and its longest mate in moves,
// which it searches to 2 * MAX_BENCH_MATE - 1 plies. On one core the
// built-in positions take about a minute to depth 16, and every ply more
// about twice as long again.
constexpr int MAX_BENCH_DEPTH = 20;
constexpr int MAX_BENCH_MATE = (MAX_BENCH_DEPTH + 1) / 2;

namespace Search {
// The number of leaves of the legal-move tree of pos to the given depth in
// half-plies (one ply is 2); the last ply is counted, not made.
int64_t verify_move_generation(Position& pos, Depth depth);
}  // namespace Search

// Reads up to five words (hash size, thread count, limit, position source,
// limit type) and runs the count or the searches on the chosen positions.
// A count's depth must be a number from 0 to MAX_PERFT_DEPTH, a search's
// depth one from 1 to MAX_BENCH_DEPTH and a mate one from 1 to
// MAX_BENCH_MATE, else the limit is refused with a message.
void benchmark(const Position& current, std::istream& is);

#endif  // VORN_BENCHMARK_H
