// The engine options: the store of named, typed values that a client lists
// with "uci" and sets with "setoption", the table of options the engine
// offers, and the reader of the limits a "go" command gives.
#ifndef VORN_UCIOPTION_H
#define VORN_UCIOPTION_H

#include <cstddef>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "search.h"

namespace UCI {

class Option;

// Reads a number as atoi does: leading white space, an optional sign, then
// the digits up to the first other character; 0 when there are no digits.
// Unlike atoi it has no undefined behaviour: a number that does not fit an
// int is clamped to the nearest int and inRange is false.
int checked_atoi(const std::string& s, bool& inRange);
int checked_atoi(const std::string& s);

// Option names compare without regard to case: characters are compared
// after tolower, and a prefix sorts before the longer name.
bool ci_less(char c1, char c2);

struct CaseInsensitiveLess {
  bool operator()(const std::string& s1, const std::string& s2) const;
};

typedef std::map<std::string, Option, CaseInsensitiveLess> OptionsMap;

// One option: a "check", "spin", "string" or "button". Unpublished options
// are not listed by "uci" but can be set and read like the others.
class Option {
 public:
  typedef void (*OnChange)(const Option&);

  // A published button without handler: what looking up a missing name
  // adds to the map. Use find or count to test whether a name exists.
  Option();
  Option(bool published, OnChange f);                            // button
  Option(bool published, bool v, OnChange f);                    // check
  Option(bool published, const char* v, OnChange f);             // string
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
  friend void init(OptionsMap& o);
  friend std::ostream& operator<<(std::ostream& os, const OptionsMap& o);

  bool published;
  std::string defaultValue, currentValue, type;
  int min, max;
  size_t idx;  // options in the map when this one was made: the listing order
  OnChange on_change;
};

// Fills the map with every option of the engine, in listing order.
void init(OptionsMap& o);

// The option lines of the answer to "uci": for each published option in
// creation order, "\noption name " with its name, type, default and bounds.
std::ostream& operator<<(std::ostream& os, const OptionsMap& o);

// Reads the words of a "go" command after "go" into the limits (which the
// caller has cleared). "searchmoves" takes every remaining word, unchecked,
// into searchMoveWords; a limit word takes the next word as its number (a
// missing or malformed number reads as 0, one too large for an int as the
// nearest int); unknown words are skipped.
void read_go_limits(std::istream& is, Search::LimitsType& limits, std::vector<std::string>& searchMoveWords);

}  // namespace UCI

extern UCI::OptionsMap Options;

#endif  // VORN_UCIOPTION_H
