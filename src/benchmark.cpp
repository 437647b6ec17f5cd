// The benchmark and perft: a list of positions (the built-in ones, the
// current position or a file of FEN texts), each counted to a depth or
// searched with fixed limits, with the totals reported on standard error.
#include "benchmark.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "misc.h"
#include "movegen.h"
#include "position.h"
#include "search.h"
#include "thread.h"
#include "tt.h"
#include "ucioption.h"

namespace {

// The built-in positions, written in the letters of standard chess.
const char* const Defaults[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26"};

// The next word of is, or the default when there is none.
std::string nextWord(std::istream& is, const char* fallback) {
  std::string word;
  return is >> word ? word : std::string(fallback);
}

// A depth word: a whole decimal number from 0 to MAX_PERFT_DEPTH, else -1.
int readDepth(const std::string& word) {
  int value = -1;
  const char* const last = word.data() + word.size();
  const auto [end, ec] = std::from_chars(word.data(), last, value);
  return ec == std::errc() && end == last && value >= 0 && value <= MAX_PERFT_DEPTH ? value : -1;
}

// The non-empty lines of a position file, up to the first line too long to
// be a position (reported, with nothing read after it). False, with the
// message, when the file cannot be opened.
bool readPositionFile(const std::string& name, std::vector<std::string>& fens) {
  std::ifstream file(name);
  if (!file.is_open()) {
    std::cerr << "Unable to open file " << name << std::endl;
    return false;
  }
  std::string line;
  for (int n = 1;; ++n) {
    const FileLine status = read_file_line(file, line);
    if (status == FileLine::END)
      break;
    if (status == FileLine::TOO_LONG) {
      std::cerr << "Line " << n << " of " << name << " is longer than " << MAX_FILE_LINE_LENGTH
                << " characters: it and the lines after it are not read" << std::endl;
      break;
    }
    if (!line.empty())
      fens.push_back(line);
  }
  return true;
}

// The leaf count of plies plies; the move list of each ply is written into
// moves, right after the list of the ply above it.
int64_t perft(Position& pos, int plies, MoveStack* moves) {
  MoveStack* const last = generate<LEGAL>(pos, moves);
  if (plies == 1)
    return last - moves;
  int64_t count = 0;
  StateInfo st;
  CheckInfo ci(pos);
  for (const MoveStack* it = moves; it != last; ++it) {
    pos.do_move(it->move, st, ci, pos.move_attacks_leader(it->move, ci));
    count += perft(pos, plies - 1, last);
    pos.undo_move(it->move);
  }
  return count;
}

}  // namespace

// The move lists of every ply share one buffer made for the count, so a
// frame of the recursion holds only a state record and the check
// information: even the deepest count allowed needs little of the stack of
// the thread that runs it.
static_assert(MAX_PERFT_DEPTH * (sizeof(StateInfo) + sizeof(CheckInfo)) < 64 * 1024,
              "the records of the deepest count must stay small beside any thread's stack");
int64_t Search::verify_move_generation(Position& pos, Depth depth) {
  const int plies = depth / ONE_PLY;
  if (plies < 1)
    return 1;
  std::vector<MoveStack> moves(size_t(plies) * MAX_MOVES);
  return perft(pos, plies, moves.data());
}

void benchmark(const Position& current, std::istream& is) {
  const std::string hashSize = nextWord(is, "32");
  const std::string threadCount = nextWord(is, "1");
  const std::string limit = nextWord(is, "12");
  const std::string source = nextWord(is, "default");
  const std::string limitType = nextWord(is, "depth");

  const bool perftRun = limitType == "perft";
  // A depth that is no such number is refused before anything changes,
  // rather than starting a count that could never end.
  const int depth = perftRun ? readDepth(limit) : 0;
  if (depth < 0) {
    std::cout << "Perft depth must be a number from 0 to " << MAX_PERFT_DEPTH << std::endl;
    return;
  }

  Search::LimitsType limits{};
  const int limitValue = UCI::checked_atoi(limit);
  if (limitType == "time")
    limits.movetime = int(std::min<int64_t>(int64_t(limitValue) * 1000, INT_MAX));
  else if (limitType == "nodes")
    limits.nodes = limitValue;
  else if (limitType == "mate")
    limits.mate = limitValue;
  else if (!perftRun)
    limits.depth = limitValue;

  // The options keep these values afterwards; invalid ones are ignored
  // there.
  Options["Hash"] = hashSize;
  Options["Threads"] = threadCount;
  TT->clear();

  std::vector<std::string> fens;
  if (source == "default")
    fens.assign(std::begin(Defaults), std::end(Defaults));
  else if (source == "current")
    fens.push_back(current.fen());
  else if (!readPositionFile(source, fens))
    return;

  // Setting up the positions writes the siege settings of each; the game's
  // own come back at the end.
  const SiegeSettings gameSettings = SiegeSettings::current();
  // The searches leave the game, its text and its hint alone.
  Search::benchmarkSearch = !perftRun;
  int64_t total = 0;
  const int64_t start = Time::monotonic_now();
  for (size_t i = 0; i < fens.size(); ++i) {
    Position pos;
    const bool accepted = pos.set(fens[i], nullptr);
    std::cerr << "\nPosition: " << i + 1 << "/" << fens.size() << std::endl;
    // The reader has said what is wrong with a rejected text; the half-built
    // position it leaves is not a position of the game, so it is skipped.
    if (!accepted)
      continue;
    if (perftRun) {
      const int64_t count = Search::verify_move_generation(pos, Depth(depth * ONE_PLY));
      std::cerr << "\nPerft " << depth << " leaf nodes: " << count << std::endl;
      total += count;
    } else {
      // The piece values follow each position's siege state, as for "go".
      pos.updateVariablePieceValues();
      pos.recompute_scores();
      Threads.start_to_get_best_move(pos, limits, std::vector<Move>(), std::make_shared<Search::StateStack>());
      Threads.wait_for_think_finished();
      total += Search::RootPos.nodes_searched();
    }
  }
  Search::benchmarkSearch = false;
  gameSettings.restore();
  current.updateVariablePieceValues();
  const int64_t elapsed = Time::monotonic_now() - start + 1;
  std::cerr << "\n==========================="
            << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << total
            << "\nNodes/second    : " << total * 1000 / elapsed << std::endl;
}
