/*
 * A single digit scanner, read_int, builds a saturating 64-bit magnitude and reports separately
 * whether digits were found, fitted an int and ended the text; read_bounded folds those flags into
 * one answer, while read_real relies on strtod alone.
 */
#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

IntReading read_int(const std::string& text, NumberForm form) {
  size_t i = 0;
  if (form == NumberForm::LEADING)
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
      ++i;
  bool negative = false;
  if (i < text.size() && form != NumberForm::DIGITS &&
      (text[i] == '-' || (text[i] == '+' && form == NumberForm::LEADING))) {
    negative = text[i] == '-';
    ++i;
  }

  // The magnitude stops growing just past the largest one an int can
  // take with either sign, so that no run of digits overflows it.
  constexpr int64_t BEYOND_INT = int64_t(INT_MAX) + 2;
  const size_t firstDigit = i;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), BEYOND_INT);

  IntReading reading;
  reading.digits = i > firstDigit;
  // An empty text or a lone sign keeps the defaults, where inRange is true, so a caller must also
  // test digits or whole.
  if (!reading.digits)
    return reading;
  // A magnitude of 2147483648 is still exact here: negated it is INT_MIN and in range, otherwise
  // it is out of range and clamps to INT_MAX.
  const int64_t value = negative ? -magnitude : magnitude;
  reading.inRange = value >= INT_MIN && value <= INT_MAX;
  reading.value = int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
  reading.whole = i == text.size();
  return reading;
}

int read_bounded(const std::string& word, int low, int high) {
  const IntReading reading = read_int(word, NumberForm::WORD);
  return reading.whole && reading.inRange && reading.value >= low && reading.value <= high ? reading.value : -1;
}

double read_real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
