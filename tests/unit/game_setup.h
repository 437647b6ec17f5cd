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
#include "test_setup.h"

// The default rules of a new game, then the words of rules in order. False
// for an unknown game type or rules word.
inline bool apply_game_rules(const std::string& game, const std::string& rules) {
  int type = -1;
  for (const StartBoard& b : startBoards)
    if (game == b.name)
      type = b.type;
  if (type < 0)
    return false;
  do_promotions = 0;
  do_base_promotions = 1;
  do_demotions = 1;
  do_exchanges = 1;
  sword_can_capture_sliders = 0;
  magician_can_demote_vorn = 1;
  bondsmen_leaders = 1;
  do_siege1_exchanges = 1;
  magician_extended_demotion_sqs = 0;
  magician2_extended_demotion_sqs = 0;
  do_siege1 = game == "rescuegeneral";
  do_siege2 = game == "rescuevorn";

  struct Word {
    const char* name;
    int* target;
    int value;
  };
  const Word words[] = {{"bondsmenleaders", &bondsmen_leaders, 1},
                        {"nobondsmenleaders", &bondsmen_leaders, 0},
                        {"basepromotions", &do_base_promotions, 1},
                        {"nobasepromotions", &do_base_promotions, 0},
                        {"capturepromotions", &do_promotions, 1},
                        {"nopromotions", &do_promotions, 0},
                        {"exchanges", &do_exchanges, 1},
                        {"noexchanges", &do_exchanges, 0},
                        {"swordscapturemounts", &sword_can_capture_sliders, 1},
                        {"noswordscapturemounts", &sword_can_capture_sliders, 0},
                        {"magiciandemotesvorn", &magician_can_demote_vorn, 1},
                        {"nomagiciandemotesvorn", &magician_can_demote_vorn, 0},
                        {"siegeexchanges", &do_siege1_exchanges, 1},
                        {"nosiegeexchanges", &do_siege1_exchanges, 0}};
  std::istringstream is(rules);
  for (std::string w; is >> w;) {
    if (w == "magicianextendeddemotionsqs" || w == "powermagicianextendeddemotionsqs") {
      int n = -1;
      if (!(is >> n) || n < 0 || n > 2)
        return false;
      (w[0] == 'm' ? magician_extended_demotion_sqs : magician2_extended_demotion_sqs) = n;
      continue;
    }
    bool known = false;
    for (const Word& word : words)
      if (w == word.name) {
        *word.target = word.value;
        known = true;
      }
    if (!known)
      return false;
  }
  lowest_vorn_piece_value = magician_can_demote_vorn ? VORN_SWORD : VORN;
  setupMagicianExtendedDemotionBB();
  updateBasePromotablePieces();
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
