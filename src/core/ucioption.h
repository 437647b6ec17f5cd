// The engine options: the store of named, typed values that a client lists
// with "uci" and sets with "setoption", and the table of options the engine
// offers. The store calls no other part of the engine: the handlers through
// which the table, the threads and the evaluation follow a change are
// registered at start-up.
#ifndef VORN_UCIOPTION_H
#define VORN_UCIOPTION_H

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

namespace UCI {

// Option names compare without regard to case: characters are compared
// after tolower, and a prefix sorts before the longer name.
bool ci_less(char c1, char c2);

struct CaseInsensitiveLess {
  bool operator()(const std::string& s1, const std::string& s2) const;
};

class OptionsMap;

// One option: a "check", "spin", "string" or "button". Unpublished options
// are not listed by "uci" but can be set and read like the others.
class Option {
 public:
  typedef void (*OnChange)(const Option&);

  // A published button without handler, which takes no value.
  Option();
  Option(bool published, OnChange f);                                     // button
  Option(bool published, bool v, OnChange f);                             // check
  Option(bool published, const char* v, OnChange f);                      // string
  Option(bool published, int v, int minValue, int maxValue, OnChange f);  // spin

  // Takes a value from a client: an empty value (but for a button), a check
  // value other than "true" or "false", or a spin value out of bounds is
  // ignored; otherwise the value is kept and the handler is called.
  Option& operator=(const std::string& v);

  // The value of a spin, or 1 / 0 for a check.
  operator int() const;
  // The value of a string option.
  operator std::string() const;

 private:
  friend class OptionsMap;
  friend std::ostream& operator<<(std::ostream& os, const OptionsMap& o);

  bool published;
  std::string defaultValue, currentValue, type;
  int min, max;
  size_t idx = 0;  // options in the map when this one was added: the listing order
  OnChange on_change;
};

// The options by name, compared without case. Looking a name up never adds
// it: the engine names only options it offers, and a name from a client is
// tested with find first.
class OptionsMap {
 public:
  using Map = std::map<std::string, Option, CaseInsensitiveLess>;

  // Adds an option after those already in the map, which is its place in
  // the listing.
  void add(const std::string& name, Option option);
  // The handler the option calls after every value it accepts.
  void set_handler(const std::string& name, Option::OnChange f);

  // The option of that name, which the map must hold (asserted; a release
  // build reads a missing one as a button that takes no value).
  Option& operator[](const std::string& name);
  const Option& operator[](const std::string& name) const;

  Map::iterator find(const std::string& name) { return options.find(name); }
  Map::const_iterator begin() const { return options.begin(); }
  Map::iterator end() { return options.end(); }
  Map::const_iterator end() const { return options.end(); }
  size_t count(const std::string& name) const { return options.count(name); }
  size_t size() const { return options.size(); }
  bool empty() const { return options.empty(); }
  void clear() { options.clear(); }

 private:
  Map options;
};

// Fills the map with every option of the engine at its default, in listing
// order, without handlers.
void init(OptionsMap& o);

// The option lines of the answer to "uci": for each published option in
// creation order, "\noption name " with its name, type, default and bounds.
std::ostream& operator<<(std::ostream& os, const OptionsMap& o);

}  // namespace UCI

extern UCI::OptionsMap Options;

#endif  // VORN_UCIOPTION_H
