#include "rule_settings.h"

#include "evaluate.h"
#include "piecevalues.h"
#include "position.h"

// ---------------------------------------------------------------------------
// The rule switches

constexpr RuleSwitch RuleSwitches[RULE_SWITCH_NB] = {
    {&bondsmen_leaders, 1, "bondsmenleaders", "nobondsmenleaders", "bondsmenLeaders", "bondsmen leaders are: ",
     "\t..[bondsmenleaders/nobondsmenleaders]", 1, nullptr},
    {&do_base_promotions, 1, "basepromotions", "nobasepromotions", "basePromotions", "Enemy base promotions are: ",
     "\t..[basepromotions/nobasepromotions]", 1, nullptr},
    // The listing has always named the off word "nocapturepromotions",
    // which is no directive.
    {&do_promotions, 0, "capturepromotions", "nopromotions", "capturePromotions", "Capture promotions are: ",
     "\t..[capturepromotions/nocapturepromotions]", 1, nullptr},
    {&do_exchanges, 1, "exchanges", "noexchanges", "exchanges", "Exchanges moves are: ", "\t\t..[exchanges/noexchanges]",
     1, nullptr},
    {&sword_can_capture_sliders, 0, "swordscapturemounts", "noswordscapturemounts", "swordsCaptureMounts",
     "Swords capture mounts is: ", "\t..[swordscapturemounts/noswordscapturemounts]", 1, nullptr},
    {&magician_can_demote_vorn, 1, "magiciandemotesvorn", "nomagiciandemotesvorn", "magicianDemotesVorn",
     "Magician demotes Vorn is: ", "\t..[magiciandemotesvorn/nomagiciandemotesvorn]", 1, nullptr},
    {&magician_extended_demotion_sqs, 0, "magicianextendeddemotionsqs", nullptr, "magicianExtendedDemotionSqs",
     "# Magician extended demotions squares is: ", " ..[magicianextendeddemotionsqs  0-2]", 2,
     "? magician extended demotion squares must be in range [0-2]\n"},
    {&magician2_extended_demotion_sqs, 0, "powermagicianextendeddemotionsqs", nullptr,
     "powerMagicianExtendedDemotionSqs", "# Power magician extended demotions squares is: ",
     " ..[powermagicianextendeddemotionsqs  0-2]", 2,
     "? power magician extended demotion squares must be in range [0-2]\n"},
    {&do_siege1_exchanges, 1, "siegeexchanges", "nosiegeexchanges", "siegeExchanges", "siege exchanges are: ",
     "\t..[siegeexchanges/nosiegeexchanges]", 1, nullptr},
    {&do_demotions, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr},
};

namespace {

// The value a switch starts with, from its row.
constexpr int default_of(const int* variable) {
  for (const RuleSwitch& s : RuleSwitches)
    if (s.variable == variable)
      return s.defaultValue;
  return 0;
}

}  // namespace

// Each switch starts at the default of its row, fixed when the program is
// built, before any start-up code reads it.
constinit int bondsmen_leaders = default_of(&bondsmen_leaders);
constinit int do_base_promotions = default_of(&do_base_promotions);
constinit int do_promotions = default_of(&do_promotions);
constinit int do_exchanges = default_of(&do_exchanges);
constinit int sword_can_capture_sliders = default_of(&sword_can_capture_sliders);
constinit int magician_can_demote_vorn = default_of(&magician_can_demote_vorn);
constinit int magician_extended_demotion_sqs = default_of(&magician_extended_demotion_sqs);
constinit int magician2_extended_demotion_sqs = default_of(&magician2_extended_demotion_sqs);
constinit int do_siege1_exchanges = default_of(&do_siege1_exchanges);
constinit int do_demotions = default_of(&do_demotions);

const RuleSwitch* find_rule_directive(const std::string& word) {
  for (const RuleSwitch& s : RuleSwitches)
    if ((s.onWord && word == s.onWord) || (s.offWord && word == s.offWord))
      return &s;
  return nullptr;
}

// The rules read every switch as on or off, and a demotion reach beyond its
// largest has no pattern.
bool set_rule_switch(const RuleSwitch& s, int value) {
  if (s.largestValue == 1)
    *s.variable = value != 0;
  else if (value >= 0 && value <= s.largestValue)
    *s.variable = value;
  else
    return false;
  return true;
}

// ---------------------------------------------------------------------------
// The game type

int do_siege1 = 0;
int do_siege2 = 0;
int gameType = 1;
const char* StartFEN = startBoards[1].openings[0].fen;

const StartBoard* find_start_board(const std::string& name) {
  for (const StartBoard& b : startBoards)
    if (name == b.name)
      return &b;
  return nullptr;
}

// The start board follows the game type, so that "position startpos", a
// game text on "startpos moves" and the reset after a client's search all
// use the board of the game being played.
void select_game_type(const StartBoard& b) {
  gameType = b.type;
  do_siege1 = b.type == 3;
  do_siege2 = b.type == 4;
  StartFEN = b.openings[0].fen;
}

void follow_siege_mode() {
  if (do_siege1 || do_siege2) {
    gameType = do_siege1 ? 3 : 4;
    StartFEN = startBoards[gameType].openings[0].fen;
  }
}

// ---------------------------------------------------------------------------
// What follows the rules

int lowest_vorn_piece_value = VORN;

void fix_lowest_leader_type() { lowest_vorn_piece_value = magician_can_demote_vorn ? VORN_SWORD : VORN; }

void apply_rules(const Position* followed) {
  Eval::init();
  // The piece values also select the magicians' demotion patterns.
  if (followed)
    followed->updateVariablePieceValues();
  else
    updateVariablePieceValues(false);
  updateBasePromotablePieces();
}

// ---------------------------------------------------------------------------
// Snapshots

RuleSet RuleSet::current() {
  RuleSet rules{{}, do_siege1, do_siege2, gameType};
  for (int i = 0; i < RULE_SWITCH_NB; ++i)
    rules.switches[i] = *RuleSwitches[i].variable;
  return rules;
}

RuleSet RuleSet::new_game() {
  RuleSet rules{{}, 0, 0, 1};
  for (int i = 0; i < RULE_SWITCH_NB; ++i)
    rules.switches[i] = RuleSwitches[i].defaultValue;
  return rules;
}

void RuleSet::restore(const Position* followed) const {
  for (int i = 0; i < RULE_SWITCH_NB; ++i)
    *RuleSwitches[i].variable = switches[i];
  do_siege1 = siege1;
  do_siege2 = siege2;
  gameType = type;
  StartFEN = startBoards[type].openings[0].fen;
  apply_rules(followed);
}
