// Micro-benchmarks of the hot paths the search leans on: the static
// evaluation, the legal-move list and the perft tree count. The positions
// come from random legal play with fixed seeds, so every run measures the
// same work. Build and run with `make benchmark`; arguments go to the
// benchmark library, e.g. `build-benchmark/vorn_benchmark
// --benchmark_filter=Evaluate`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "types.h"

// The engine's header of its measuring tools declares the bench command as
// a global function named benchmark, which clashes with the library's
// namespace. Only the tree count is wanted from it, so the command's name
// is changed while the header is read (what it includes is read above,
// untouched).
#define benchmark engine_bench_command
#include "benchmark.h"
#undef benchmark

#include "evaluate.h"
#include "game_setup.h"
#include "movegen.h"
#include "position.h"
#include "rkiss.h"
#include "search.h"
#include "search_root.h"
#include "thread.h"

namespace {

// Positions per game type: enough that the set is not one opening seen over
// and over, few enough that building it takes well under a second. Together
// they are some 15 MB of positions per game type, far more than a core's
// caches hold, so each evaluation and each list also fetches its position
// from memory, which the one position a search works on never needs: the
// figures understate the speed within a search.
constexpr size_t POSITIONS_PER_GAME = 3000;
// Random games drift into bare boards; a cap on their length keeps the set
// weighted towards the middle game the search spends its time in.
constexpr int MAX_GAME_PLIES = 160;
constexpr int PERFT_PLIES = 3;

// One game type: its start board (set up under its rules) and its positions,
// each set up from its FEN text so that it owns its state record and
// refers to nothing of the game it came from.
struct GameSet {
  const StartBoard* board;
  Position start;
  std::vector<Position> positions;
};

std::vector<GameSet> Games;

void fail(const std::string& message) {
  std::cerr << "vorn_benchmark: " << message << std::endl;
  std::exit(1);
}

// Puts the rules of a new game of the given type into effect and sets up its
// start board, with the set-up the tests use (which applies the rules,
// the evaluation's weights and the piece values with them, so that every
// material entry is stale). The rule switches, siege settings, piece
// values and the evaluation's rule-dependent weights are process-wide, so every benchmark calls this before it
// measures, and no two game types are ever measured under each other's settings.
void enter_game(GameSet& game) {
  if (!setup_game(game.start, game.board->name, "", ""))
    fail(std::string("the start board of ") + game.board->name + " is refused");
}

// Random legal games from the start board until the set is full. Every
// position that has a legal move is kept, in check or not: the evaluation
// takes both, and the evasions belong to what the generator is measured on.
// The piece values stay those of the start board, as they stay those of
// the root during a search. Each position goes through its FEN text, which
// must read back to the same text with the same siege settings: a copy of
// the played position would still point into the game's state records.
void build_positions(GameSet& game, int seed) {
  enter_game(game);
  RKISS rng(seed);
  game.positions.reserve(POSITIONS_PER_GAME);
  std::vector<StateInfo> states(MAX_GAME_PLIES);
  while (game.positions.size() < POSITIONS_PER_GAME) {
    Position pos(game.start);
    for (int ply = 0; ply < MAX_GAME_PLIES && game.positions.size() < POSITIONS_PER_GAME; ++ply) {
      const MoveList<LEGAL> moves(pos);
      if (moves.size() == 0)
        break;
      const std::string fen = pos.fen();
      Position& kept = game.positions.emplace_back();
      if (!kept.set(fen, nullptr) || kept.fen() != fen || !(kept.siege_settings() == pos.siege_settings()))
        fail(std::string("a position of ") + game.board->name + " does not read back: " + fen);
      const Move m = moves.begin()[rng.rand<uint32_t>() % moves.size()].move;
      CheckInfo ci(pos);
      pos.do_move(m, states[ply], ci, pos.move_attacks_leader(m, ci));
    }
  }
}

// Each position is evaluated as the root of a search of its own, as the
// eval command does it: the root values cost a few loads beside the
// evaluation.
int64_t evaluate_all(const std::vector<Position>& positions) {
  for (const Position& pos : positions) {
    Search::set_root_globals(pos);
    Value margin;
    const Value v = Eval::evaluate(pos, margin);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(margin);
  }
  return int64_t(positions.size());
}

int64_t generate_all(const std::vector<Position>& positions) {
  int64_t count = 0;
  for (const Position& pos : positions) {
    const MoveList<LEGAL> moves(pos);
    benchmark::DoNotOptimize(moves);
    count += int64_t(moves.size());
  }
  return count;
}

size_t total_positions() {
  size_t n = 0;
  for (const GameSet& game : Games)
    n += game.positions.size();
  return n;
}

// A benchmark over the positions of one game type.
template <int64_t (*Work)(const std::vector<Position>&)>
void over_game(benchmark::State& state, GameSet* game) {
  enter_game(*game);
  int64_t items = 0;
  for (auto _ : state)
    items += Work(game->positions);
  state.SetItemsProcessed(items);
  state.SetLabel(std::to_string(game->positions.size()) + " positions");
}

// The same over every game type in turn. Switching the rules is not part of
// the work measured; the stale material entries it leaves behind, refilled
// on first use, are, as they are after a change of rules in a game. The
// positions of all game types take five times the memory of one, so this
// rate is lower than the mean of the others, not an average of them.
template <int64_t (*Work)(const std::vector<Position>&)>
void over_all_games(benchmark::State& state) {
  int64_t items = 0;
  for (auto _ : state)
    for (GameSet& game : Games) {
      state.PauseTiming();
      enter_game(game);
      state.ResumeTiming();
      items += Work(game.positions);
    }
  state.SetItemsProcessed(items);
  state.SetLabel(std::to_string(total_positions()) + " positions");
}

// The leaves of the tree of the start board, per second.
void perft(benchmark::State& state, GameSet* game) {
  enter_game(*game);
  Position pos(game->start);
  int64_t leaves = 0;
  for (auto _ : state) {
    const int64_t n = Search::verify_move_generation(pos, Depth(PERFT_PLIES * ONE_PLY));
    benchmark::DoNotOptimize(n);
    leaves += n;
  }
  state.SetItemsProcessed(leaves);
  state.SetLabel("depth " + std::to_string(PERFT_PLIES));
}

void register_benchmarks() {
  for (GameSet& game : Games)
    benchmark::RegisterBenchmark((std::string("Evaluate/") + game.board->name).c_str(), over_game<evaluate_all>,
                                 &game)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Evaluate/all", over_all_games<evaluate_all>)->Unit(benchmark::kMicrosecond);

  for (GameSet& game : Games)
    benchmark::RegisterBenchmark((std::string("LegalMoves/") + game.board->name).c_str(), over_game<generate_all>,
                                 &game)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("LegalMoves/all", over_all_games<generate_all>)->Unit(benchmark::kMicrosecond);

  for (GameSet& game : Games)
    benchmark::RegisterBenchmark(
        (std::string("Perft") + std::to_string(PERFT_PLIES) + "/" + game.board->name).c_str(), perft, &game)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;

  init_engine_tables();
  // The benchmarks keep pointers into the sets, so the vector is sized once.
  Games.resize(GAME_TYPE_NB);
  for (int i = 0; i < GAME_TYPE_NB; ++i) {
    Games[i].board = &startBoards[i];
    build_positions(Games[i], 1000 + i);
  }
  register_benchmarks();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Threads.exit();
  return 0;
}
