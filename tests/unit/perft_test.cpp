// Perft regression: the leaf counts of the legal-move trees of the
// positions in tests/perft.tsv, each under its game type and rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark.h"
#include "game_setup.h"
#include "movegen.h"

namespace {

struct PerftRow {
  int line;
  std::string game, rules, fen;
  int depth;
  int64_t count;
  std::string comment;
};

std::vector<PerftRow> read_perft_table() {
  std::vector<PerftRow> rows;
  std::ifstream file(VORN_TEST_DATA_DIR "/perft.tsv");
  std::string line;
  for (int n = 1; std::getline(file, line); ++n) {
    if (line.empty() || line[0] == '#' || line.rfind("game\t", 0) == 0)
      continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');)
      f.push_back(cell);
    if (f.size() < 5)
      continue;
    rows.push_back({n, f[0], f[1], f[2], std::stoi(f[3]), std::stoll(f[4]), f.size() > 5 ? f[5] : ""});
  }
  return rows;
}

// Rows whose trees are too large for a debug build under the sanitizers run
// only in optimised builds.
#ifdef NDEBUG
constexpr int64_t MAX_LEAVES = 1LL << 62;
#else
constexpr int64_t MAX_LEAVES = 200000;
#endif

TEST(PerftTable, CountsMatchTheTable) {
  const std::vector<PerftRow> rows = read_perft_table();
  ASSERT_GT(rows.size(), 100u);
  for (const PerftRow& row : rows) {
    if (row.count > MAX_LEAVES)
      continue;
    RuleGuard guard;
    Position pos;
    ASSERT_TRUE(setup_game(pos, row.game, row.rules, row.fen)) << "line " << row.line;
    EXPECT_EQ(Search::verify_move_generation(pos, Depth(row.depth * ONE_PLY)), row.count)
        << "line " << row.line << ": " << row.game << " [" << row.rules << "] " << row.fen << " depth "
        << row.depth << " (" << row.comment << ")";
  }
}

// A count that reports after every root move (no interval) gives the same
// total as a silent one and writes one line per root move, in order, the
// last with all of them done and every leaf counted; with an interval
// longer than the count it writes nothing.
TEST(PerftProgress, ReportsEachRootMoveAndKeepsTheCount) {
  RuleGuard guard;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", ""));
  const int64_t silent = Search::verify_move_generation(pos, Depth(3 * ONE_PLY));
  std::ostringstream progress;
  EXPECT_EQ(Search::verify_move_generation(pos, Depth(3 * ONE_PLY), progress, 0), silent);
  std::vector<std::string> lines;
  std::istringstream in(progress.str());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("Perft progress: " + std::to_string(i + 1) + "/25 root moves, ", 0), 0u) << lines[i];
  EXPECT_EQ(lines.back().rfind("Perft progress: 25/25 root moves, " + std::to_string(silent) + " leaves, ", 0), 0u)
      << lines.back();
  EXPECT_NE(lines.back().find(" leaves/second"), std::string::npos) << lines.back();

  std::ostringstream quiet;
  EXPECT_EQ(Search::verify_move_generation(pos, Depth(3 * ONE_PLY), quiet, 3600 * 1000), silent);
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
