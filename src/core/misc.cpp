/*
 * Supplies the banner text, assertion reports, debugging counters, bounded line reading, a timed
 * wait and small string helpers. The dbg_ recorders add to file-local totals that dbg_print later
 * writes to standard error. The line reader leaves its outcome in the stream's state bits, so
 * repeated calls stop by themselves.
 */
#include "misc.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

const std::string Version = VORN_VERSION;

namespace {

const std::string AuthorCredit = "the vorn developers";

// The module of an assertion is its source file's name without directory
// and extension.
std::string module_name(const char* file) {
  std::string path(file);
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos)
    path.erase(0, slash + 1);
  // The directory goes first, so a dot in a folder name is not taken for the extension's:
  // "src/core/misc.cpp" becomes "misc".
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos)
    path.erase(dot);
  return path;
}

// Element 0 counts the calls; element 1 holds the hits or the sum of the values.
int64_t hits[2], means[2];

}  // namespace

void assertion_failed(const char* condition, const char* function, const char* file) {
  // abort need not flush open streams, so pending output is written first.
  std::cout.flush();
  std::cerr << "Assertion failed: " << condition << ", function " << function << ", module " << module_name(file)
            << std::endl;
  std::abort();
}

std::string engine_info(bool to_uci) {
  return "Vorn " + Version + (to_uci ? "\nid author " : " by ") + AuthorCredit;
}

void dbg_hit_on(bool b) {
  ++hits[0];
  if (b)
    ++hits[1];
}

void dbg_hit_on_c(bool c, bool b) {
  if (c)
    dbg_hit_on(b);
}

void dbg_mean_of(int v) {
  ++means[0];
  means[1] += v;
}

void dbg_print() {
  // With nothing recorded the line is skipped, which also avoids dividing by zero; 2 hits in 3
  // print 66.
  if (hits[0])
    std::cerr << "Total " << hits[0] << " Hits " << hits[1] << " hit rate (%) " << 100 * hits[1] / hits[0]
              << std::endl;
  if (means[0])
    std::cerr << "Total " << means[0] << " Mean " << double(means[1]) / means[0] << std::endl;
}

int cpu_count() { return 1; }

FileLine read_file_line(std::istream& in, std::string& line, size_t maxLength) {
  line.clear();
  std::streambuf* const buf = in.rdbuf();
  if (!buf || !in.good())
    return FileLine::END;
  for (int c = buf->sbumpc();; c = buf->sbumpc()) {
    if (c == std::char_traits<char>::eof()) {
      // Reading the buffer directly sets no state bits; eofbit set here makes the next call return
      // END.
      in.setstate(std::ios::eofbit);
      return line.empty() ? FileLine::END : FileLine::READ;
    }
    if (c == '\n')
      return FileLine::READ;
    // The newline test comes first, so a line of exactly maxLength characters still passes.
    if (line.size() == maxLength) {
      line.clear();
      in.setstate(std::ios::failbit);
      return FileLine::TOO_LONG;
    }
    line += char(c);
  }
}

void timed_wait(std::condition_variable& sleepCondition, std::unique_lock<std::mutex>& lock, int msec) {
  // On the monotonic clock: a change of the system time neither cuts the
  // wait short nor stretches it.
  sleepCondition.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(msec));
}

// ---------------------------------------------------------------------------
// Text utilities

bool is_whitespace(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c))
      return false;
  return true;
}

std::string stripExtraWhiteSpace(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool inRun = false;
  for (unsigned char c : s) {
    const bool space = std::isspace(c);
    // The first whitespace character of a run is kept as it is, so a leading one survives; a
    // trailing one is dropped after the loop.
    if (!space || !inRun)
      out += char(c);
    inRun = space;
  }
  if (!out.empty() && std::isspace((unsigned char)out.back()))
    out.pop_back();
  return out;
}

void to_lowercase(std::string& s) {
  for (char& c : s)
    c = char(std::tolower((unsigned char)c));
}

std::string _itoa(int n) {
  std::ostringstream ss;
  ss << n;
  return ss.str();
}

std::string _ftoa(double d) {
  std::ostringstream ss;
  ss << d;
  return ss.str();
}
