// What the unit tests share: the engine started once per process, as the
// engine starts itself (its threads end with the test program, see
// test_setup.cpp; any other program stops them itself); a capture of standard output; and a guard that
// restores the rules a test changes.
#ifndef VORN_TEST_SETUP_H
#define VORN_TEST_SETUP_H

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "bitboard.h"
#include "endgame.h"
#include "evaluate.h"
#include "piecevalues.h"
#include "position.h"
#include "rules.h"
#include "uci.h"
#include "ucioption.h"

inline bool engineStarted = false;

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    UCI::start_engine();
    engineStarted = true;
  });
}

// Collects what is printed on std::cout while it lives.
class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

  std::string str() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// Sets a rule switch or setting for one test and puts the old value back.
template <typename T>
class ValueGuard {
 public:
  ValueGuard(T& v, T value) : v_(v), old_(v) { v_ = value; }
  ~ValueGuard() { v_ = old_; }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;

 private:
  T& v_;
  T old_;
};

// Saves the rules with the game type and puts them back (applied) when the
// test ends.
class RuleGuard {
 public:
  RuleGuard() = default;
  ~RuleGuard() { saved_.restore(); }
  RuleGuard(const RuleGuard&) = delete;
  RuleGuard& operator=(const RuleGuard&) = delete;

 private:
  const RuleSet saved_ = RuleSet::current();
};

#endif  // VORN_TEST_SETUP_H
