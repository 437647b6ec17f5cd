// Numbers read from words: of commands, option values, settings, FEN texts
// and the book tool's arguments. One reader takes them all, and each caller
// names the form it accepts, so that every command keeps accepting what it
// always has.
#ifndef VORN_NUMBERS_H
#define VORN_NUMBERS_H

#include <string>

// The forms of a whole number.
enum class NumberForm {
  LEADING,  // as atoi reads: white space, an optional '+' or '-', then digits
  WORD,     // an optional '-', then digits, with nothing before them
  DIGITS,   // digits only
};

// What stands at the start of a text.
struct IntReading {
  int value = 0;        // the number, clamped to the range of int; 0 when there are no digits
  bool digits = false;  // the form has its digits
  bool inRange = true;  // the number fits an int
  bool whole = false;   // the number is the whole text, nothing after its digits
};

// Reads the number of the given form at the start of text: the digits run
// to the first character that is no digit, however many there are.
IntReading read_int(const std::string& text, NumberForm form = NumberForm::LEADING);

// A whole WORD-form number from low to high (low is not negative), else -1.
int read_bounded(const std::string& word, int low, int high);

// A real number as strtod reads it from the start of text (white space, a
// sign, decimals, an exponent, hexadecimal, "inf" and "nan"); 0 when the
// text does not start with one.
double read_real(const std::string& text);

#endif  // VORN_NUMBERS_H
