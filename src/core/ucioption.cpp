/*
 * Stores each option's value as text, whatever its type, and converts it when it is read. A write
 * through Option's assignment is checked against the type and bounds, then stored, then passed to
 * the handler. The map is sorted by name without case, so each option also carries the number it
 * got in add, and the output operator sorts by that number to restore the order of creation. init
 * must run before code such as Eval::init looks options up by name.
 */
#include "ucioption.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "misc.h"
#include "numbers.h"
#include "types.h"

UCI::OptionsMap Options;

namespace UCI {

// tolower is undefined for negative values other than EOF, so a char that may be signed is cast to
// unsigned char first.
bool ci_less(char c1, char c2) {
  return std::tolower(static_cast<unsigned char>(c1)) < std::tolower(static_cast<unsigned char>(c2));
}

// Two names are the same key when neither sorts before the other, so "hash" finds "Hash".
bool CaseInsensitiveLess::operator()(const std::string& s1, const std::string& s2) const {
  return std::lexicographical_compare(s1.begin(), s1.end(), s2.begin(), s2.end(), ci_less);
}

// ---------------------------------------------------------------------------
// Options

Option::Option() : Option(true, nullptr) {}

Option::Option(bool published_, OnChange f)
    : published(published_), type("button"), min(0), max(0), on_change(f) {}

// currentValue can copy defaultValue because the class declares defaultValue first; members are
// initialised in declaration order.
Option::Option(bool published_, bool v, OnChange f)
    : published(published_),
      defaultValue(v ? "true" : "false"),
      currentValue(defaultValue),
      type("check"),
      min(0),
      max(0),
      on_change(f) {}

Option::Option(bool published_, const char* v, OnChange f)
    : published(published_), defaultValue(v), currentValue(v), type("string"), min(0), max(0), on_change(f) {}

Option::Option(bool published_, int v, int minValue, int maxValue, OnChange f)
    : published(published_),
      defaultValue(std::to_string(v)),
      currentValue(defaultValue),
      type("spin"),
      min(minValue),
      max(maxValue),
      on_change(f) {}

Option::operator int() const {
  VORN_ASSERT(type == "check" || type == "spin");
  return type == "spin" ? read_int(currentValue).value : currentValue == "true";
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
    // Both bounds are allowed. The number serves only for this test: the text itself is stored and
    // parsed again on each read.
    const int n = read_int(v).value;
    if (n < min || n > max)
      return *this;
  }
  if (type != "button")
    currentValue = v;
  // Called after the store, so the handler reads the new value; it also runs when the value is
  // unchanged.
  if (on_change)
    on_change(*this);
  return *this;
}

// ---------------------------------------------------------------------------
// The map

void OptionsMap::add(const std::string& name, Option option) {
  // Taken before the insertion, so the first option gets 0.
  option.idx = options.size();
  options[name] = option;
}

// Registering a handler does not call it for the current value.
void OptionsMap::set_handler(const std::string& name, Option::OnChange f) { (*this)[name].on_change = f; }

Option& OptionsMap::operator[](const std::string& name) { return const_cast<Option&>(std::as_const(*this)[name]); }

const Option& OptionsMap::operator[](const std::string& name) const {
  const auto it = options.find(name);
  const bool offered = it != options.end();
  VORN_ASSERT(offered);
  static const Option none;
  return offered ? it->second : none;
}

// The options in listing order, each numbered by the map it goes into.
void init(OptionsMap& o) {
  // The cap matches the upper bound of "Threads", since the constructor does not check a default
  // against its bounds.
  const int cpus = std::min(cpu_count(), 64);

  const auto add = [&o](const char* name, Option option) { o.add(name, option); };
  add("Use Debug Log", Option(false, false, nullptr));
  add("Use Search Log", Option(false, false, nullptr));
  add("Search Log Filename", Option(false, "SearchLog.txt", nullptr));
  add("Book File", Option(true, "book.bin", nullptr));
  add("Best Book Move", Option(true, false, nullptr));
  add("Contempt Factor", Option(true, 0, -50, 50, nullptr));
  // A percentage: Eval::init turns 100 into 100 * 256 / 100 = 256, which weight_score divides out
  // again, leaving the built-in weight unchanged.
  add("Mobility (Middle Game)", Option(false, 100, 0, 200, nullptr));
  add("Mobility (Endgame)", Option(false, 100, 0, 200, nullptr));
  add("Space", Option(false, 100, 0, 200, nullptr));
  // With 8 processors the default is 7, with 7 or fewer it is 4.
  add("Min Split Depth", Option(false, cpus > 7 ? 7 : 4, 4, 7, nullptr));
  add("Max Threads per Split Point", Option(false, 5, 4, 8, nullptr));
  add("Threads", Option(false, cpus, 1, 64, nullptr));
  add("Use Sleeping Threads", Option(false, true, nullptr));
  add("Hash", Option(true, 32, 4, 8192, nullptr));
  add("Clear Hash", Option(true, nullptr));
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
  // Map iteration yields alphabetical order, so the listing order has to be restored here.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return a.second->idx < b.second->idx; });

  for (const auto& [name, option] : listed) {
    os << "\noption name " << *name << " type " << option->type;
    // The default is listed even after the current value has changed.
    if (option->type != "button")
      os << " default " << option->defaultValue;
    if (option->type == "spin")
      os << " min " << option->min << " max " << option->max;
  }
  return os;
}

}  // namespace UCI
