// Measuring tools of the command loop: the benchmark and the move-generation
// tree count (perft). Both report on standard error.
#ifndef VORN_BENCHMARK_H
#define VORN_BENCHMARK_H

#include <cstdint>
#include <istream>
#include <ostream>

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
// The same count, which writes a progress line to progress (the root moves
// done, the leaves so far and the leaves per second) after each root move
// that ends intervalMs or more after the start or the last such line.
int64_t verify_move_generation(Position& pos, Depth depth, std::ostream& progress, int64_t intervalMs);
}  // namespace Search

// "divide N": each legal move of the current position in move text with
// the leaf count of the N - 1 plies after it, one per line ("a2a3: 25"),
// then "Total: " and their sum, the perft count of depth N, on standard
// output. The depth must be a number from 1 to MAX_PERFT_DEPTH, else it is
// refused with a message.
void divide(const Position& current, std::istream& is);

// Reads up to five words (hash size, thread count, limit, position source,
// limit type) and runs the count or the searches on the chosen positions.
// A count's depth must be a number from 0 to MAX_PERFT_DEPTH, a search's
// depth one from 1 to MAX_BENCH_DEPTH and a mate one from 1 to
// MAX_BENCH_MATE, else the limit is refused with a message.
void benchmark(const Position& current, std::istream& is);

#endif  // VORN_BENCHMARK_H
