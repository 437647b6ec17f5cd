// The benchmark and perft: a list of positions (the built-in ones, the
// current position or a file of FEN texts), each counted to a depth or
// searched with fixed limits, with the totals reported on standard error.
#include "benchmark.h"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "message_level.h"
#include "misc.h"
#include "movegen.h"
#include "notation.h"
#include "numbers.h"
#include "position.h"
#include "search.h"
#include "thread.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

// The built-in positions, made for the magician game (the default type).
// First the start boards of the five game types, as the table of game
// types has them: they carry no siege fields, so outside a siege game the
// two siege boards are plain boards. Then positions from the engine's own
// games of the magician type: two openings, three middle games, four where
// the side to move has a single leader (three in check, one facing
// checking moves) and two endgames, with the counters of those games. In a
// siege game every text gets the standard siege set-up, and one with a
// piece on a tower square is refused there (and skipped).
// clang-format off
const char* const Defaults[] = {
    // basic, magician, powermagician, rescuegeneral, rescuevorn
    "wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1",
    "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1",
    "wfwwa3/wksha3/wn6/aa6/6AA/6NW/3AHSKW/3AWWFW w 0 1",
    "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1",
    "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1",
    // openings
    "1fww4/1ksmaa2/wwwn4/aa4A1/6A1/3ANWWW/4MSK1/3AWWF1 b 9 5",
    "wfww4/1ks1aa2/w1wm4/1an3A1/1a4A1/2A1NWWW/2A1MSK1/4WWF1 w 12 7",
    // middle games
    "1fw5/1k1maa2/wwww1n2/2s3A1/2a3A1/3AWWWW/2AMWSK1/6F1 b 3 12",
    "1f6/1kswm3/1wwn1N2/1aw5/1a1SWW2/3A1W2/2AWM1K1/6F1 w 7 19",
    "1f1k4/2m5/2ww4/1wansW2/4AW2/2A1W3/3MFSK1/8 b 0 25",
    // a single leader in check
    "8/1k6/3m4/3asA2/8/4f3/3SM1K1/8 w 0 33",
    "2A5/8/2F5/2m2W2/1fan3K/5M2/3w4/8 b 0 54",
    "8/8/4fa2/2s1K3/1F6/4S3/2M5/8 b 0 40",
    // a single leader that the bondsman on f6 can check three ways
    "8/1fm5/2w2F2/1wan4/3sA3/2A1W3/3M1SK1/8 b 0 29",
    // endgames
    "8/8/8/4G3/1kfg1F2/5K2/8/8 w 0 83",
    "8/8/3s4/4a3/5f2/1F2S3/2M5/8 w 4 43"};
// clang-format on

// The next word of is, or the default when there is none.
std::string nextWord(std::istream& is, const char* fallback) {
  std::string word;
  return is >> word ? word : std::string(fallback);
}

// The limits of the benchmark's form from its limit word; for a count, its
// depth in plies. False, with the form's message, for a limit that is no
// such number. The time and the node count bound a search by themselves. A
// depth or a mate is refused beyond a bound, as the cost grows about
// twofold with every ply: an unbounded one would tie up the command loop,
// which reads nothing until the benchmark is done. A mate search ends at
// the depth of the mate asked for (a mate in n moves is 2n - 1 plies deep)
// when there is none.
bool readLimits(const std::string& limitType, const std::string& limit, Search::LimitsType& limits,
                int& perftDepth) {
  if (limitType == "perft") {
    perftDepth = read_bounded(limit, 0, MAX_PERFT_DEPTH);
    if (perftDepth < 0)
      std::cout << "Perft depth must be a number from 0 to " << MAX_PERFT_DEPTH << std::endl;
    return perftDepth >= 0;
  }
  if (limitType == "time")
    limits.movetime = int(std::min<int64_t>(int64_t(read_int(limit).value) * 1000, INT_MAX));
  else if (limitType == "nodes")
    limits.nodes = read_int(limit).value;
  else if (limitType == "mate") {
    limits.mate = read_bounded(limit, 1, MAX_BENCH_MATE);
    if (limits.mate < 0) {
      std::cout << "Bench mate must be a number from 1 to " << MAX_BENCH_MATE << std::endl;
      return false;
    }
    limits.depth = 2 * limits.mate - 1;
  } else {
    limits.depth = read_bounded(limit, 1, MAX_BENCH_DEPTH);
    if (limits.depth < 0) {
      std::cout << "Bench depth must be a number from 1 to " << MAX_BENCH_DEPTH << std::endl;
      return false;
    }
  }
  return true;
}

// The non-empty lines of a position file, up to the first line too long to
// be a position (reported, with nothing read after it). False, with the
// message, when the file cannot be opened. Only a regular file is read: a
// folder holds no lines, a FIFO could keep the command loop waiting for
// ever, and a device could feed it endless bytes.
bool readPositionFile(const std::string& name, std::vector<std::string>& fens) {
  const int fd = open_regular_file(name, O_RDONLY);
  if (fd < 0) {
    std::cerr << "Unable to open file " << name << std::endl;
    return false;
  }
  FileDescriptorBuf buffer(fd);
  std::istream file(&buffer);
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

// What a count does after each of its root moves: nothing, below the root
// and for a count that reports nothing.
struct NoReport {
  void operator()(Move, int64_t, int, int) const {}
};

// The leaf count of plies plies; the move list of each ply is written into
// moves, right after the list of the ply above it. After each root move,
// done gets the move, its own leaf count and how many of how many root
// moves are counted. Only a count that reports nothing counts its last ply
// in bulk, without making the moves.
template <class RootMoveDone = NoReport>
int64_t perft(Position& pos, int plies, MoveStack* moves, RootMoveDone done = {}) {
  MoveStack* const last = generate<LEGAL>(pos, moves);
  if constexpr (std::is_same_v<RootMoveDone, NoReport>)
    if (plies == 1)
      return last - moves;
  const int rootMoves = int(last - moves);
  int64_t count = 0;
  StateInfo st;
  CheckInfo ci(pos);
  for (const MoveStack* it = moves; it != last; ++it) {
    int64_t leaves = 1;
    if (plies > 1) {
      pos.do_move(it->move, st, ci, pos.move_attacks_leader(it->move, ci));
      leaves = perft(pos, plies - 1, last);
      pos.undo_move(it->move);
    }
    count += leaves;
    done(it->move, leaves, int(it - moves) + 1, rootMoves);
  }
  return count;
}

// The move lists of every ply share one buffer made for the count, so a
// frame of the recursion holds only a state record and the check
// information: even the deepest count allowed needs little of the stack of
// the thread that runs it.
static_assert(MAX_PERFT_DEPTH * (sizeof(StateInfo) + sizeof(CheckInfo)) < 64 * 1024,
              "the records of the deepest count must stay small beside any thread's stack");
std::vector<MoveStack> perft_buffer(int plies) { return std::vector<MoveStack>(size_t(plies) * MAX_MOVES); }

// The interval of a long count's progress lines.
constexpr int64_t PerftProgressIntervalMs = 1000;

}  // namespace

int64_t Search::verify_move_generation(Position& pos, Depth depth) {
  const int plies = depth / ONE_PLY;
  if (plies < 1)
    return 1;
  std::vector<MoveStack> moves = perft_buffer(plies);
  return perft(pos, plies, moves.data());
}

// A count of one ply is over at once; a deeper one tells, once a root move
// is done and the interval has passed since the start or the last line,
// how far it is and how fast it goes, so that a count of minutes is seen
// to be under way and its end can be foreseen.
int64_t Search::verify_move_generation(Position& pos, Depth depth, std::ostream& progress, int64_t intervalMs) {
  const int plies = depth / ONE_PLY;
  if (plies < 2)
    return verify_move_generation(pos, depth);
  std::vector<MoveStack> moves = perft_buffer(plies);
  const int64_t start = Time::monotonic_now();
  int64_t lastReport = start, leavesSoFar = 0;
  return perft(pos, plies, moves.data(), [&](Move, int64_t leaves, int done, int rootMoves) {
    leavesSoFar += leaves;
    const int64_t now = Time::monotonic_now();
    if (now - lastReport < intervalMs)
      return;
    lastReport = now;
    progress << "Perft progress: " << done << "/" << rootMoves << " root moves, " << leavesSoFar << " leaves, "
             << leavesSoFar * 1000 / std::max<int64_t>(now - start, 1) << " leaves/second" << std::endl;
  });
}

void divide(const Position& current, std::istream& is) {
  std::string word;
  is >> word;
  const int depth = read_bounded(word, 1, MAX_PERFT_DEPTH);
  if (depth < 0) {
    std::cout << "Divide depth must be a number from 1 to " << MAX_PERFT_DEPTH << std::endl;
    return;
  }
  // A fresh position from the current one's text, as perft counts.
  Position pos;
  if (!pos.set(current.fen(), nullptr))
    return;
  std::vector<MoveStack> moves = perft_buffer(depth);
  const int64_t total = perft(pos, depth, moves.data(), [&](Move m, int64_t leaves, int, int) {
    // The breach of a tower square demotes no piece: its letter is a blank,
    // which the list leaves out.
    std::string text = move_to_uci(m, false, VORN_NOTATION, &pos);
    if (text.back() == ' ')
      text.pop_back();
    std::cout << text << ": " << leaves << std::endl;
  });
  std::cout << "Total: " << total << std::endl;
}

void benchmark(const Position& current, std::istream& is) {
  const std::string hashSize = nextWord(is, "32");
  const std::string threadCount = nextWord(is, "1");
  const std::string limit = nextWord(is, "12");
  const std::string source = nextWord(is, "default");
  const std::string limitType = nextWord(is, "depth");

  // A limit that is refused changes nothing.
  Search::LimitsType limits{};
  int depth = 0;
  if (!readLimits(limitType, limit, limits, depth))
    return;
  const bool perftRun = limitType == "perft";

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

  // The searches leave the game, its text and its hint alone: their hooks
  // only count the nodes and, at the message levels that show it, print
  // the answer. Their moves come from the search alone, so that the count
  // repeats. The hooks are called only during the searches below, while
  // total lives.
  int64_t total = 0;
  limits.searchOnly = true;
  Search::SearchHooks hooks;
  hooks.on_bestmove = [&total](const Position& root, const Search::SearchResult& result) {
    if (MessageLevel & OUTPUT_BESTMOVE)
      sync_cout << bestmove_line(result.best, result.ponder) << sync_endl;
    total += root.nodes_searched();
  };
  const int64_t start = Time::monotonic_now();
  for (size_t i = 0; i < fens.size(); ++i) {
    Position pos;
    std::string notes;
    const bool accepted = pos.set(fens[i], nullptr, &notes);
    std::cout << notes << std::flush;
    std::cerr << "\nPosition: " << i + 1 << "/" << fens.size() << std::endl;
    // The reader has said what is wrong with a rejected text; the half-built
    // position it leaves is not a position of the game, so it is skipped.
    if (!accepted)
      continue;
    if (perftRun) {
      const int64_t count =
          Search::verify_move_generation(pos, Depth(depth * ONE_PLY), std::cerr, PerftProgressIntervalMs);
      std::cerr << "\nPerft " << depth << " leaf nodes: " << count << std::endl;
      total += count;
    } else {
      start_search(pos, limits, std::vector<Move>(), std::make_shared<Search::StateStack>(), hooks);
      Threads.wait_for_think_finished();
    }
  }
  current.updateVariablePieceValues();
  const int64_t elapsed = Time::monotonic_now() - start + 1;
  std::cerr << "\n==========================="
            << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << total
            << "\nNodes/second    : " << total * 1000 / elapsed << std::endl;
}
