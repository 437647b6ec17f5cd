// What the unit tests share: the engine tables every test needs, built once
// per process (geometry, hash keys with the piece-square table, the piece
// values of the current rules, the base-promotion types and the siege score
// tables); a capture of standard output; and a guard that restores the rule
// switches a test changes.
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
#include "uci.h"
#include "ucioption.h"

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    Bitboards::init();
    Zobrist::init();
    updateVariablePieceValues(false);
    updateBasePromotablePieces();
    Position pos;
    pos.clear();
    pos.initSiege(false);
    if (Options.empty())
      UCI::init_options(Options);
    Eval::init();
    EndGames::init();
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

// Saves every rule switch and puts them back (with the piece values and
// demotion patterns refreshed) when the test ends.
class RuleGuard {
 public:
  RuleGuard()
      : switches_{do_promotions,
                  do_base_promotions,
                  do_demotions,
                  do_exchanges,
                  sword_can_capture_sliders,
                  magician_can_demote_vorn,
                  do_siege1_exchanges,
                  magician_extended_demotion_sqs,
                  magician2_extended_demotion_sqs,
                  lowest_vorn_piece_value,
                  do_siege1,
                  do_siege2,
                  bondsmen_leaders} {}

  ~RuleGuard() {
    int* const targets[] = {&do_promotions,
                            &do_base_promotions,
                            &do_demotions,
                            &do_exchanges,
                            &sword_can_capture_sliders,
                            &magician_can_demote_vorn,
                            &do_siege1_exchanges,
                            &magician_extended_demotion_sqs,
                            &magician2_extended_demotion_sqs,
                            &lowest_vorn_piece_value,
                            &do_siege1,
                            &do_siege2,
                            &bondsmen_leaders};
    for (int i = 0; i < 13; ++i)
      *targets[i] = switches_[i];
    updateVariablePieceValues(false);
  }
  RuleGuard(const RuleGuard&) = delete;
  RuleGuard& operator=(const RuleGuard&) = delete;

 private:
  int switches_[13];
};

#endif  // VORN_TEST_SETUP_H
