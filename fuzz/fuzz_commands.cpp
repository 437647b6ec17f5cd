// The command loop fed a whole session: every line of an input is one
// command line, set-ups, moves, listings, options, queries, game files and
// console commands alike. A few commands are tamed so that a session stays
// short and inside the scratch folder (see tame): searches go to a small
// depth, tree counts and benchmarks to small limits, one search thread and
// a small table, file names lose their folders, and "quit" only stops a
// search. Each line waits for the search of the line before to answer, so a
// session runs the same way every time.
#include <algorithm>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz_engine.h"
#include "misc.h"
#include "thread.h"
#include "uci.h"

namespace {

constexpr int MAX_SEARCH_DEPTH = 3;
constexpr int MAX_COUNT_DEPTH = 2;
constexpr int MAX_HASH_MB = 8;
constexpr size_t MAX_SESSION_LINES = 200;

// A word the engine would read as a number larger than cap (it reads the
// leading digits of a word) becomes cap.
std::string capped(const std::string& w, int cap) {
  const size_t first = w[0] == '+' ? 1 : 0;
  const size_t end = std::min(w.find_first_not_of("0123456789", first), w.size());
  const std::string number = w.substr(first, end - first);
  const bool large = number.size() > 6 || (!number.empty() && std::stoi(number) > cap);
  return large ? std::to_string(cap) : w;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream is(line);
  std::vector<std::string> words;
  for (std::string w; is >> w;)
    words.push_back(w);
  return words;
}

std::string joined(const std::vector<std::string>& words, size_t from) {
  std::string s;
  for (size_t i = from; i < words.size(); ++i)
    s += " " + words[i];
  return s;
}

// The line as the session runs it.
std::string tame(const std::string& line) {
  std::vector<std::string> w = words_of(line);
  if (w.empty())
    return line;
  const std::string& cmd = w[0];

  if (cmd == "quit")
    return "stop";
  if (cmd == "go" || cmd == "g") {
    // A depth the line names, within bounds, else one from its length;
    // the moves to search stay. Clocks, "infinite" and "ponder" go.
    int depth = int(line.size() % MAX_SEARCH_DEPTH) + 1;
    std::string moves;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "depth" && i + 1 < w.size() && std::isdigit((unsigned char)w[i + 1][0]))
        depth = std::max(1, std::stoi(capped(w[i + 1], MAX_SEARCH_DEPTH)));
      if (w[i] == "searchmoves") {
        moves = " searchmoves" + joined(w, i + 1);
        break;
      }
    }
    return cmd + (cmd == "g" ? " 1" : "") + " depth " + std::to_string(depth) + moves;
  }
  if (cmd == "perft" && w.size() > 1)
    return "perft " + capped(w[1], MAX_COUNT_DEPTH) + joined(w, 2);
  if (cmd == "bench") {
    // hash, threads, limit, source, limit type: counts and searches to a
    // small depth or node count; a time or mate limit would run for long.
    const std::string limit = w.size() > 3 ? capped(w[3], MAX_COUNT_DEPTH) : "1";
    std::string source = w.size() > 4 ? w[4] : "current";
    for (char& c : source)
      if (c == '/')
        c = '_';
    const std::string type = w.size() > 5 && (w[5] == "perft" || w[5] == "nodes") ? w[5] : "depth";
    return "bench 4 1 " + limit + " " + source + " " + type + joined(w, 6);
  }
  if (cmd == "setmem" && w.size() > 1)
    return "setmem " + capped(w[1], MAX_HASH_MB) + joined(w, 2);
  if (cmd == "setoption") {
    const std::string rest = line.substr(line.find("setoption") + 9);
    if (rest.find("Threads") != std::string::npos || rest.find("threads") != std::string::npos)
      return "isready";
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
      std::string word = i > 0 && w[i - 1] == "value" && rest.find("Hash") != std::string::npos
                             ? capped(w[i], MAX_HASH_MB)
                             : w[i];
      for (char& c : word)
        if (c == '/')
          c = '_';
      out += (i ? " " : "") + word;
    }
    return out;
  }
  if (cmd == "save" || cmd == "open") {
    std::string out = line;
    for (char& c : out)
      if (c == '/')
        c = '_';
    return out;
  }
  return line;
}

// Hands the loop one tamed line at a time, each once the search of the
// line before has answered.
class SessionBuffer : public std::streambuf {
 public:
  explicit SessionBuffer(const std::string& input) {
    std::istringstream is(input);
    for (std::string line; lines.size() < MAX_SESSION_LINES && std::getline(is, line);)
      lines.push_back(tame(line) + "\n");
  }

 protected:
  int_type underflow() override {
    if (next == lines.size())
      return traits_type::eof();
    Threads.wait_for_think_finished();
    std::string& line = lines[next++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(line[0]);
  }

 private:
  std::vector<std::string> lines;
  size_t next = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine::reset();
  SessionBuffer session(FuzzEngine::text(data, size));
  std::streambuf* const console = std::cin.rdbuf(&session);
  UCI::loop("");
  // A debug log switched on by the session wraps the session's buffer; it
  // gives it back before the buffer goes.
  start_logger(false);
  std::cin.rdbuf(console);
  std::cin.clear();
  return 0;
}
