// The number reader: each form takes what its callers have always taken
// (atoi's prefix for commands and settings, a bare word for reach and
// bench limits, plain digits for FEN counters), and no run of digits
// overflows it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "numbers.h"

namespace {

TEST(Numbers, EachFormTakesItsOwnText) {
  constexpr NumberForm L = NumberForm::LEADING, W = NumberForm::WORD, D = NumberForm::DIGITS;
  const struct {
    const char* text;
    NumberForm form;
    int value;
    bool digits, inRange, whole;
  } cases[] = {
      {"42", L, 42, true, true, true},
      {"42", W, 42, true, true, true},
      {"42", D, 42, true, true, true},
      {" \t+42", L, 42, true, true, true},
      {" 42", W, 0, false, true, false},
      {"+42", W, 0, false, true, false},
      {"-42", L, -42, true, true, true},
      {"-42", W, -42, true, true, true},
      {"-42", D, 0, false, true, false},
      {"42x", L, 42, true, true, false},
      {"42x", W, 42, true, true, false},
      {"+-4", L, 0, false, true, false},
      {"++4", L, 0, false, true, false},
      {"-", W, 0, false, true, false},
      {"", L, 0, false, true, false},
      {"0012", D, 12, true, true, true},
      {"2147483647", W, INT_MAX, true, true, true},
      {"2147483648", W, INT_MAX, true, false, true},
      {"-2147483648", W, INT_MIN, true, true, true},
      {"-2147483649", L, INT_MIN, true, false, true},
      {"99999999999999999999999", D, INT_MAX, true, false, true},
      {"-99999999999999999999999x", L, INT_MIN, true, false, false},
  };
  for (const auto& c : cases) {
    const IntReading r = read_int(c.text, c.form);
    EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(r.digits, c.digits) << '"' << c.text << '"';
    EXPECT_EQ(r.inRange, c.inRange) << '"' << c.text << '"';
    EXPECT_EQ(r.whole, c.whole) << '"' << c.text << '"';
  }
}

// Move times are read as strtod reads them, hexadecimal and "inf" included:
// the console then refuses what is out of its range.
TEST(Numbers, RealsReadAsStrtodDoes) {
  EXPECT_EQ(read_real(" 2.5s"), 2.5);
  EXPECT_EQ(read_real("0x10"), 16.0);
  EXPECT_EQ(read_real("1e1"), 10.0);
  EXPECT_EQ(read_real("abc"), 0.0);
  EXPECT_TRUE(std::isinf(read_real("inf")));
  EXPECT_TRUE(std::isnan(read_real("nan")));
}

}  // namespace
