#include "rules.h"

#include "piecevalues.h"
#include "position.h"

// ---------------------------------------------------------------------------
// The rule switches

constexpr RuleSwitch RuleSwitches[RULE_SWITCH_NB] = {
    {&bondsmen_leaders, 1, "bondsmenleaders", "nobondsmenleaders", "bondsmenLeaders",
     "bondsmen leaders are: ", "\t..[bondsmenleaders/nobondsmenleaders]", 1, nullptr},
    {&do_base_promotions, 1, "basepromotions", "nobasepromotions", "basePromotions",
     "Enemy base promotions are: ", "\t..[basepromotions/nobasepromotions]", 1, nullptr},
    // The listing has always named the off word "nocapturepromotions",
    // which is no directive.
    {&do_promotions, 0, "capturepromotions", "nopromotions", "capturePromotions",
     "Capture promotions are: ", "\t..[capturepromotions/nocapturepromotions]", 1, nullptr},
    {&do_exchanges, 1, "exchanges", "noexchanges", "exchanges",
     "Exchanges moves are: ", "\t\t..[exchanges/noexchanges]", 1, nullptr},
    {&sword_can_capture_sliders, 0, "swordscapturemounts", "noswordscapturemounts", "swordsCaptureMounts",
     "Swords capture mounts is: ", "\t..[swordscapturemounts/noswordscapturemounts]", 1, nullptr},
    {&magician_can_demote_vorn, 1, "magiciandemotesvorn", "nomagiciandemotesvorn", "magicianDemotesVorn",
     "Magician demotes Vorn is: ", "\t..[magiciandemotesvorn/nomagiciandemotesvorn]", 1, nullptr},
    {&magician_extended_demotion_sqs, 0, "magicianextendeddemotionsqs", nullptr, "magicianExtendedDemotionSqs",
     "# Magician extended demotions squares is: ", " ..[magicianextendeddemotionsqs  0-2]", 2,
     "? magician extended demotion squares must be in range [0-2]\n"},
    {&magician2_extended_demotion_sqs, 0, "powermagicianextendeddemotionsqs", nullptr,
     "powerMagicianExtendedDemotionSqs",
     "# Power magician extended demotions squares is: ", " ..[powermagicianextendeddemotionsqs  0-2]", 2,
     "? power magician extended demotion squares must be in range [0-2]\n"},
    {&do_siege1_exchanges, 1, "siegeexchanges", "nosiegeexchanges", "siegeExchanges",
     "siege exchanges are: ", "\t..[siegeexchanges/nosiegeexchanges]", 1, nullptr},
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
// The rules of promotion

PieceType basePromotablePieces[8];

// Swords, assassins and archers become warriors on the enemy base, a
// magician becomes a magician2, the two lower leader ranks become the vorn.
PieceType basePromotionType(PieceType pt) {
  VORN_ASSERT(isBasePromotionPieceType(pt));
  switch (pt) {
    case SWORD:
    case ASSASSIN:
    case ARCHER:
      return WARRIOR;
    case MAGICIAN:
      return MAGICIAN2;
    case VORN_ARCHER:
    case VORN_SWORD:
      return VORN;
    default:
      return pt;
  }
}

// Capture promotions: a sword rank rises by taking an archer (or, when
// swords may take them, a mounted piece); the assassin and the archer ranks
// rise by taking a mounted piece.
bool promotes_by_capture(PieceType p, PieceType t) {
  if ((p == SWORD || p == VORN_SWORD) && t == ARCHER)
    return true;
  if ((p == ASSASSIN || p == ARCHER || p == VORN_ARCHER) && isMountPieceType(t))
    return true;
  return sword_can_capture_sliders && (p == SWORD || p == VORN_SWORD) && isMountPieceType(t);
}

// The types that promote on reaching the enemy base corner.
void updateBasePromotablePieces() {
  const PieceType types[] = {SWORD, ASSASSIN, ARCHER, MAGICIAN, VORN_ARCHER, VORN_SWORD};
  int n = 0;
  for (PieceType pt : types)
    basePromotablePieces[n++] = pt;
  while (n < 8)
    basePromotablePieces[n++] = NO_TYPE;
}

// ---------------------------------------------------------------------------
// The game type

namespace {
// The squares the pieces of the basic start board stand on.
constexpr Bitboard START_SQUARES_BB = 0x1F1F0303C0C0F8F8ULL;
}  // namespace

const StartBoard startBoards[GAME_TYPE_NB] = {
    {BASIC_GAME,
     "basic",
     {{START_SQUARES_BB, "wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1"}, {0, ""}},
     BONDSMAN},
    {MAGICIAN_GAME,
     "magician",
     {{START_SQUARES_BB, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1"}, {0, ""}},
     NO_TYPE},
    {POWERMAGICIAN_GAME,
     "powermagician",
     {{START_SQUARES_BB, "wfwwa3/wksha3/wn6/aa6/6AA/6NW/3AHSKW/3AWWFW w 0 1"}, {0, ""}},
     NO_TYPE},
    {RESCUEGENERAL_GAME,
     "rescuegeneral",
     {{START_SQUARES_BB, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1"},
      {START_SQUARES_BB, "wfwma3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AMWFW w 0 1"}},
     NO_TYPE},
    {RESCUEVORN_GAME,
     "rescuevorn",
     {{START_SQUARES_BB, "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1"}, {0, ""}},
     NO_TYPE}};

int do_siege1 = 0;
int do_siege2 = 0;
GameType gameType = MAGICIAN_GAME;
const char* StartFEN = startBoards[MAGICIAN_GAME].openings[0].fen;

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
  do_siege1 = b.type == RESCUEGENERAL_GAME;
  do_siege2 = b.type == RESCUEVORN_GAME;
  StartFEN = b.openings[0].fen;
}

void follow_siege_mode() {
  if (do_siege1 || do_siege2) {
    gameType = do_siege1 ? RESCUEGENERAL_GAME : RESCUEVORN_GAME;
    StartFEN = startBoards[gameType].openings[0].fen;
  }
}

// ---------------------------------------------------------------------------
// What follows the rules

int lowest_vorn_piece_value = VORN;

void fix_lowest_leader_type() { lowest_vorn_piece_value = magician_can_demote_vorn ? VORN_SWORD : VORN; }

namespace {
void (*RulesFollower)() = nullptr;
}  // namespace

void set_rules_follower(void (*follow)()) { RulesFollower = follow; }

void apply_rules(const Position* followed) {
  if (RulesFollower)
    RulesFollower();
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
  RuleSet rules{{}, 0, 0, MAGICIAN_GAME};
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
