// Test helper, also used by the micro-benchmarks: puts a game type and a
// list of rules words into effect (the switches, siege mode, demotion
// patterns and piece values) and sets up a position, as a game of that type
// with those rules would have it. In a test, use it inside a RuleGuard.
#ifndef VORN_TEST_GAME_SETUP_H
#define VORN_TEST_GAME_SETUP_H

#include <sstream>
#include <string>

#include "bitboard.h"
#include "piecevalues.h"
#include "position.h"
#include "rules.h"
#include "test_setup.h"

// The default rules of a new game, then the words of rules in order. False
// for an unknown game type or rules word.
inline bool apply_game_rules(const std::string& game, const std::string& rules) {
  const StartBoard* board = find_start_board(game);
  if (!board)
    return false;
  RuleSet::new_game().restore();
  select_game_type(*board);

  std::istringstream is(rules);
  for (std::string w; is >> w;) {
    const RuleSwitch* row = find_rule_directive(w);
    if (!row)
      return false;
    int value = w == row->onWord;
    if ((row->outOfRange && !(is >> value)) || !set_rule_switch(*row, value))
      return false;
  }
  apply_rules();
  return true;
}

// Sets pos up for the game type and rules; an empty fen is the game type's
// start board.
inline bool setup_game(Position& pos, const std::string& game, const std::string& rules, const std::string& fen) {
  init_engine_tables();
  if (!apply_game_rules(game, rules))
    return false;
  std::string text = fen;
  if (text.empty())
    for (const StartBoard& b : startBoards)
      if (game == b.name)
        text = b.openings[0].fen;
  // The piece values depend on the rules and, in siege mode 1, on the
  // tower: set up, refresh the values, and set up again with them.
  bool ok = pos.set(text, nullptr);
  pos.updateVariablePieceValues();
  ok = ok && pos.set(text, nullptr);
  return ok;
}

#endif  // VORN_TEST_GAME_SETUP_H
