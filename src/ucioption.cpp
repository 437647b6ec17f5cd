/*
 * Turns text from a client into typed engine settings and search limits. Option values are kept as
 * text in a map: a new value is checked against the option's type, stored, and then passed to the
 * option's handler, if it has one, which applies it to the log, hash table, evaluation or threads.
 * Reading an option converts its text on each access. The limits of "go" take a separate path:
 * words are looked up in two tables and written straight into the caller's limits, sharing only
 * the number parser with the options.
 */
#include "ucioption.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <utility>

#include "evaluate.h"
#include "misc.h"
#include "thread.h"
#include "tt.h"
#include "types.h"

UCI::OptionsMap Options;

namespace UCI {

int checked_atoi(const std::string& s, bool& inRange) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    ++i;
  // from_chars skips no white space and accepts no plus sign, so both are stepped over by hand. A
  // plus before a minus stays in place, which makes "+-5" read as 0 and not as -5.
  if (i < s.size() && s[i] == '+' && i + 1 < s.size() && s[i + 1] != '-')
    ++i;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value);
  inRange = ec != std::errc::result_out_of_range;
  // Overflow is reported only after digits were matched, so s[i] exists here. Its sign picks the
  // end of the range: "-3000000000" gives INT_MIN.
  if (!inRange)
    return s[i] == '-' ? INT_MIN : INT_MAX;
  return ec == std::errc() ? value : 0;
}

int checked_atoi(const std::string& s) {
  bool inRange;
  return checked_atoi(s, inRange);
}

namespace {

void on_logger(const Option& o) { start_logger(int(o)); }

void on_hash_size(const Option& o) { TT->set_size(size_t(int(o))); }

void on_clear_hash(const Option&) { TT->clear(); }

void on_eval(const Option&) { Eval::init(); }

void on_threads(const Option&) { Threads.read_uci_options(); }

// The limit words of "go" that read a number into a field of the limits.
struct LimitWord {
  const char* word;
  // A function and not a pointer to member, because such a pointer cannot name an array element
  // like time[WHITE].
  int& (*field)(Search::LimitsType&);
};

constexpr LimitWord NumberWords[] = {
    {"wtime", [](Search::LimitsType& l) -> int& { return l.time[WHITE]; }},
    {"btime", [](Search::LimitsType& l) -> int& { return l.time[BLACK]; }},
    {"winc", [](Search::LimitsType& l) -> int& { return l.inc[WHITE]; }},
    {"binc", [](Search::LimitsType& l) -> int& { return l.inc[BLACK]; }},
    {"movestogo", [](Search::LimitsType& l) -> int& { return l.movestogo; }},
    {"depth", [](Search::LimitsType& l) -> int& { return l.depth; }},
    {"nodes", [](Search::LimitsType& l) -> int& { return l.nodes; }},
    {"movetime", [](Search::LimitsType& l) -> int& { return l.movetime; }},
    {"mate", [](Search::LimitsType& l) -> int& { return l.mate; }},
};

// The limit words that are flags: they set their field.
struct FlagWord {
  const char* word;
  void (*set)(Search::LimitsType&);
};

constexpr FlagWord FlagWords[] = {
    {"infinite", [](Search::LimitsType& l) { l.infinite = 1; }},
    {"ponder", [](Search::LimitsType& l) { l.ponder = 1; }},
};

}  // namespace

bool ci_less(char c1, char c2) {
  // The casts matter where char is signed: tolower is undefined for negative values other than
  // EOF.
  return std::tolower(static_cast<unsigned char>(c1)) < std::tolower(static_cast<unsigned char>(c2));
}

bool CaseInsensitiveLess::operator()(const std::string& s1, const std::string& s2) const {
  // Names that differ only in case are equivalent keys, so "hash" finds the entry added as "Hash".
  return std::lexicographical_compare(s1.begin(), s1.end(), s2.begin(), s2.end(), ci_less);
}

// ---------------------------------------------------------------------------
// Options

Option::Option() : Option(true, nullptr) {}

// The size of the global map is only a provisional number; init replaces it with the position in
// the map being filled.
Option::Option(bool published_, OnChange f)
    : published(published_), type("button"), min(0), max(0), idx(Options.size()), on_change(f) {}

Option::Option(bool published_, bool v, OnChange f)
    : published(published_), defaultValue(v ? "true" : "false"), currentValue(defaultValue), type("check"),
      min(0), max(0), idx(Options.size()), on_change(f) {}

Option::Option(bool published_, const char* v, OnChange f)
    : published(published_), defaultValue(v), currentValue(v), type("string"), min(0), max(0),
      idx(Options.size()), on_change(f) {}

Option::Option(bool published_, int v, int minValue, int maxValue, OnChange f)
    : published(published_), defaultValue(std::to_string(v)), currentValue(defaultValue), type("spin"),
      min(minValue), max(maxValue), idx(Options.size()), on_change(f) {}

Option::operator int() const {
  VORN_ASSERT(type == "check" || type == "spin");
  // A check holds no text but "true" or "false", since its constructor and the assignment from
  // text admit nothing else.
  return type == "spin" ? checked_atoi(currentValue) : currentValue == "true";
}

Option::operator std::string() const {
  VORN_ASSERT(type == "string");
  return currentValue;
}

Option& Option::operator=(const std::string& v) {
  if (type != "button" && v.empty())
    return *this;
  if (type == "check" && v != "true" && v != "false")
    return *this;
  if (type == "spin") {
    // An overflowing number arrives clamped, so it still fails the bounds: "99999999999" for
    // "Hash" becomes INT_MAX, which is above 8192, and the old value stays.
    const int n = checked_atoi(v);
    if (n < min || n > max)
      return *this;
  }
  // The value must be stored before the handler runs, because handlers read it back from the
  // option. The handler also runs when the new value equals the old one.
  if (type != "button")
    currentValue = v;
  if (on_change)
    on_change(*this);
  return *this;
}

// The options in listing order. Each is numbered by the map it goes into, so
// that a map other than Options gets the same order.
void init(OptionsMap& o) {
  // The cap equals the upper bound of "Threads", whose default is this number; the constructor
  // does not check a default against its bounds.
  const int cpus = std::min(cpu_count(), 64);

  const auto add = [&o](const char* name, Option option) {
    // The size is read before the insertion below, so the first option gets 0 and the second 1.
    option.idx = o.size();
    // This is the plain copy assignment, not the one from text, so filling the map calls no
    // handler.
    o[name] = option;
  };
  add("Use Debug Log", Option(false, false, on_logger));
  add("Use Search Log", Option(false, false, nullptr));
  add("Search Log Filename", Option(false, "SearchLog.txt", nullptr));
  add("Book File", Option(true, "book.bin", nullptr));
  add("Best Book Move", Option(true, false, nullptr));
  add("Contempt Factor", Option(true, 0, -50, 50, nullptr));
  add("Mobility (Middle Game)", Option(false, 100, 0, 200, on_eval));
  add("Mobility (Endgame)", Option(false, 100, 0, 200, on_eval));
  add("Space", Option(false, 100, 0, 200, on_eval));
  add("Min Split Depth", Option(false, cpus > 7 ? 7 : 4, 4, 7, on_threads));
  add("Max Threads per Split Point", Option(false, 5, 4, 8, on_threads));
  add("Threads", Option(false, cpus, 1, 64, on_threads));
  add("Use Sleeping Threads", Option(false, true, nullptr));
  add("Hash", Option(true, 32, 4, 8192, on_hash_size));
  add("Clear Hash", Option(true, on_clear_hash));
  add("Ponder", Option(true, true, nullptr));
  add("OwnBook", Option(true, true, nullptr));
  add("MultiPV", Option(true, 1, 1, 500, nullptr));
  add("Skill Level", Option(true, 20, 0, 20, nullptr));
  add("Emergency Move Horizon", Option(false, 40, 0, 50, nullptr));
  add("Emergency Base Time", Option(false, 200, 0, 30000, nullptr));
  add("Emergency Move Time", Option(false, 70, 0, 5000, nullptr));
  add("Minimum Thinking Time", Option(false, 20, 0, 5000, nullptr));
  add("Slow Mover", Option(false, 100, 10, 1000, nullptr));
  add("UCI_AnalyseMode", Option(false, false, nullptr));
}

std::ostream& operator<<(std::ostream& os, const OptionsMap& o) {
  std::vector<std::pair<const std::string*, const Option*>> listed;
  for (const auto& [name, option] : o)
    if (option.published)
      listed.emplace_back(&name, &option);
  // The map iterates by name, so listing order has to be restored through idx. Pointers are
  // sorted, which copies no option.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return a.second->idx < b.second->idx; });

  for (const auto& [name, option] : listed) {
    os << "\noption name " << *name << " type " << option->type;
    // The default is printed, not the current value: "Hash" is listed with default 32 even after
    // it was set to 64.
    if (option->type != "button")
      os << " default " << option->defaultValue;
    if (option->type == "spin")
      os << " min " << option->min << " max " << option->max;
  }
  return os;
}

// ---------------------------------------------------------------------------
// The limits of "go"

void read_go_limits(std::istream& is, Search::LimitsType& limits, std::vector<std::string>& searchMoveWords) {
  std::string token;
  while (is >> token) {
    if (token == "searchmoves") {
      // This drains the stream, so other limits must come earlier: in "searchmoves e2e4 depth 5"
      // the words "depth" and "5" are stored as moves too.
      while (is >> token)
        searchMoveWords.push_back(token);
      return;
    }
    for (const LimitWord& w : NumberWords)
      if (token == w.word) {
        // The number has its own string, so token still holds the limit word for the comparisons
        // that follow. The next word is consumed whatever it is: "depth infinite" sets depth to 0
        // and leaves the infinite flag untouched.
        std::string number;
        is >> number;
        // A number too large for an int is taken as the nearest int: a
        // clock beyond it is as good as endless, not empty.
        w.field(limits) = checked_atoi(number);
      }
    for (const FlagWord& w : FlagWords)
      if (token == w.word)
        w.set(limits);
  }
}

}  // namespace UCI
