// The static evaluation. A position's score is the sum of its incremental
// material and piece-square score, a side-to-move bonus, per-piece terms
// (mobility, pins against the enemy leaders, threats by enemy swords and
// magician1s, outposts), threats against enemy pieces, space, a bonus for
// the side ahead that trades down and, in the siege games, a captive-safety
// term and a rescaling; the sum is blended by the game phase. The trace is
// the same code with recording switched on.
#include "evaluate.h"

#include <algorithm>
#include <bit>
#include <iomanip>
#include <sstream>

#include "bitboard.h"
#include "bitcount.h"
#include "material.h"
#include "piecevalues.h"
#include "position.h"
#include "search_root.h"
#include "ucioption.h"

thread_local uint64_t Eval::total_nodes_evaluated = 0;

namespace {

constexpr Score S(int mg, int eg) { return pack_score(mg, eg); }

// ---------------------------------------------------------------------------
// Weights and tables

enum WeightIndex { Mobility, Space };
Score Weights[2];
constexpr Score WeightsInternal[4] = {S(252, 344), S(216, 266), S(46, 0), S(0, 0)};

constexpr Score Tempo = S(24, 11);
constexpr Score UndefendedMinorPenalty = S(25, 10);

// By piece type and the number of squares of its mobility area a piece
// reaches; counts beyond a row's last entry score nothing.
// clang-format off
constexpr Score MobilityBonus[PIECE_TYPE_NB][32] = {
    {},
    // Sword
    {S(-30, -25), S(12, 7), S(18, 12), S(25, 18), S(32, 24)},
    // Magician1
    {S(-35, -25), S(12, 7), S(18, 12), S(25, 18), S(35, 24)},
    // Assassin
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(9, 7), S(18, 15), S(26, 22), S(32, 24), S(38, 27)},
    // Archer
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(9, 7), S(18, 15), S(26, 22), S(32, 24), S(38, 27)},
    // Magician
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(5, 7), S(10, 17), S(15, 22), S(20, 27), S(25, 30),
     S(30, 39), S(35, 49), S(40, 59), S(45, 70)},
    // Warrior
    {S(-16, -24), S(-12, -17), S(-9, -10), S(-6, -5), S(-3, 0), S(0, 7), S(3, 13), S(5, 19), S(8, 23),
     S(10, 27), S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35), S(22, 37), S(22, 37),
     S(24, 39), S(24, 39), S(28, 42), S(28, 42), S(28, 42), S(28, 42), S(28, 42)},
    // Magician2
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(5, 7), S(10, 17), S(15, 22), S(20, 27), S(25, 30),
     S(30, 39), S(35, 49), S(40, 59), S(45, 70)},
    // Bondsman
    {S(-16, -24), S(-12, -17), S(-9, -10), S(-6, -5), S(-3, 0), S(0, 7), S(3, 13), S(5, 19), S(8, 23),
     S(10, 27), S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35), S(22, 37), S(22, 37),
     S(24, 39), S(24, 39), S(28, 42), S(28, 42), S(28, 42), S(28, 42), S(28, 42), S(30, 44), S(30, 44),
     S(30, 44), S(30, 44), S(30, 44), S(30, 44), S(30, 44)},
    // Vorn
    {S(-16, -24), S(-12, -17), S(-9, -10), S(-6, -5), S(-3, 0), S(0, 7), S(3, 13), S(5, 19), S(8, 23),
     S(10, 27), S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35), S(22, 37), S(22, 37),
     S(24, 39), S(24, 39), S(28, 42), S(28, 42), S(28, 42), S(28, 42), S(28, 42), S(30, 44), S(30, 44),
     S(30, 44), S(30, 44), S(30, 44), S(30, 44), S(30, 44)},
    // Vorn archer
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(9, 7), S(18, 15), S(26, 22), S(32, 24), S(38, 27)},
    // Vorn sword
    {S(-30, -25), S(12, 7), S(18, 12), S(25, 18), S(32, 24)},
};

// By attacking type and victim type. The vorn sword's row follows the sword
// rule and is copied in by Eval::init.
Score ThreatBonus[PIECE_TYPE_NB][PIECE_TYPE_NB] = {
    {}, {}, {},
    // Assassin
    {S(0, 0), S(15, 25), S(15, 25), S(0, 0), S(24, 49), S(30, 60), S(41, 100), S(41, 100), S(41, 100),
     S(41, 100), S(25, 49), S(15, 39)},
    // Archer
    {S(0, 0), S(15, 25), S(15, 25), S(24, 49), S(0, 0), S(30, 60), S(41, 100), S(41, 100), S(41, 100),
     S(41, 100), S(25, 49), S(15, 39)},
    // Magician
    {S(0, 0), S(0, 0), S(0, 0), S(16, 30), S(16, 30), S(0, 0), S(30, 60), S(0, 0), S(32, 65), S(35, 70),
     S(16, 30), S(0, 0)},
    // Warrior
    {S(0, 0), S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(0, 0), S(17, 42), S(20, 45), S(24, 49),
     S(15, 39), S(10, 20)},
    // Magician2
    {S(0, 0), S(0, 0), S(0, 0), S(15, 39), S(15, 39), S(0, 0), S(15, 39), S(0, 0), S(17, 42), S(16, 41),
     S(15, 49), S(0, 0)},
    // Bondsman
    {S(0, 0), S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(15, 39), S(17, 42), S(0, 0), S(20, 45),
     S(15, 39), S(10, 20)},
    // Vorn
    {S(0, 0), S(7, 25), S(7, 25), S(15, 39), S(15, 39), S(20, 45), S(15, 39), S(17, 42), S(15, 39), S(0, 0),
     S(15, 39), S(10, 20)},
    // Vorn archer
    {S(0, 0), S(15, 25), S(15, 25), S(24, 49), S(24, 49), S(30, 60), S(38, 90), S(38, 90), S(39, 95),
     S(40, 98), S(0, 0), S(15, 25)},
    // Vorn sword: Eval::init
    {},
};

// The vorn sword's threats, by the sword rule: it threatens the mounts only
// where swords capture them.
constexpr Score VornSwordThreatBonus[2][PIECE_TYPE_NB] = {
    {S(0, 0), S(7, 15), S(7, 15), S(24, 49), S(24, 49), S(24, 49), S(0, 0), S(39, 95), S(0, 0), S(0, 0),
     S(24, 49), S(0, 0)},
    {S(0, 0), S(7, 15), S(7, 15), S(24, 49), S(24, 49), S(24, 49), S(38, 90), S(39, 95), S(40, 98),
     S(41, 100), S(24, 49), S(0, 0)},
};

// A piece standing where an enemy sword (by the sword rule) or magician1
// attacks it, by its type.
constexpr Score ThreatenedBySwordPenalty[2][PIECE_TYPE_NB] = {
    {S(0, 0), S(0, 0), S(15, 25), S(40, 50), S(45, 60), S(56, 70), S(0, 0), S(62, 75), S(0, 0), S(0, 0),
     S(56, 70), S(0, 0)},
    {S(0, 0), S(0, 0), S(15, 25), S(40, 50), S(45, 60), S(56, 70), S(56, 70), S(62, 75), S(76, 99),
     S(86, 118), S(84, 116), S(82, 114)},
};

constexpr Score ThreatenedByMagician1Penalty[PIECE_TYPE_NB] = {
    S(0, 0),  S(0, 0),  S(0, 0),  S(30, 35), S(32, 40), S(38, 45),
    S(38, 45), S(40, 47), S(58, 60), S(53, 69), S(52, 68), S(0, 0)};
// clang-format on

// Outpost values by piece type and by the square seen from the owner's side
// (rank 1 first); only ranks 3 to 6 count.
// clang-format off
constexpr int OutpostBonus[8][SQUARE_NB] = {
  {}, {},
  { // Magician1
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 4, 8, 8, 4, 0, 0,   0, 2, 9,15,15, 9, 2, 0,
    0, 6,15,22,22,15, 6, 0},
  { // Assassin
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 6,12,12, 6, 0, 0,   0, 4,12,22,22,12, 4, 0,
    0, 5,16,26,26,16, 5, 0},
  { // Archer
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 4, 8, 8, 4, 0, 0,   0, 4,17,26,26,17, 4, 0,
    0, 8,26,30,30,26, 8, 0},
  { // Magician
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0,10,20,20,10, 0, 0,   0, 6,25,35,35,25, 6, 0,
    0, 8,12,15,15,12, 8, 0},
  { // Warrior
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 5, 5, 5, 5, 0, 0,   0, 5, 6,12,12,12, 5, 0,
    0, 3, 8, 9, 9, 8, 3, 0,   0, 0, 3, 3, 3, 0, 0, 0},
  { // Magician2
    0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0,
    0, 0,10,20,20,10, 0, 0,   0, 6,25,35,35,25, 6, 0,
    0, 8,12,15,15,12, 8, 0},
};
// clang-format on

// The two terms only the trace shows: the pieces around a leader, and the
// pieces near the enemy leader, by type.
// clang-format off
constexpr Score VornRingFriendlyPieceBonus[PIECE_TYPE_NB] = {
    S(0, 0), S(1, 1), S(1, 1), S(1, 1), S(2, 3), S(2, 3), S(3, 5), S(3, 5), S(3, 5), S(3, 5), S(2, 3), S(1, 1)};
constexpr Score VornRingAggressivePieceBonus[PIECE_TYPE_NB] = {
    S(0, 0),  S(1, 1),   S(3, 3),   S(6, 9),   S(6, 9),   S(12, 16),
    S(12, 16), S(14, 18), S(16, 20), S(12, 16), S(10, 14), S(8, 12)};
// clang-format on
constexpr Score vornDefenseMultipleLeaderBonus = S(10, 15);

// The space zone: files c to f of the owner's ranks 2 to 4.
constexpr Bitboard SpaceMask[2] = {0x3C3C3C00ULL, 0x3C3C3C00ULL << 24};

// ---------------------------------------------------------------------------
// Trace state: only the command loop traces.

enum TraceIndex {
  MATERIAL_PST = 12,
  IMBALANCE = 13,
  MOBILITY = 15,
  THREAT = 16,
  VORN_SAFETY = 17,
  SPACE = 18,
  TRADE_BONUS = 19,
  VORN_THREAT = 20,
  CAPTIVE_SAFETY = 21,
  TOTAL = 22,
  TRACE_NB = 25
};

std::stringstream TraceStream;
Score TracedScores[2][TRACE_NB];

// ---------------------------------------------------------------------------
// Evaluation helpers

Score weight_score(Score s, Score w) {
  return pack_score(int(mg_value(s)) * mg_value(w) / 256, int(eg_value(s)) * eg_value(w) / 256);
}

Score weight_option(const char* mgOption, const char* egOption, Score internal) {
  const Score uciWeight = pack_score(int(Options[mgOption]) * 256 / 100, int(Options[egOption]) * 256 / 100);
  return weight_score(uciWeight, internal);
}

struct EvalInfo {
  Material::Entry* mi;
  // By colour and piece type, the squares that colour's pieces of that
  // type attack; index 0 unites the sword, magician1, magician, warrior,
  // bondsman and leader sets.
  Bitboard attackSet[2][PIECE_TYPE_NB];
};

// Where a colour's leaders stand: the primary leader, and under the
// bondsmen-leaders rule the bondsman beside a leader of the vorn's ranks,
// or of two bondsmen the lower-numbered one that is not the primary (with
// more than two no single second leader stands out).
struct Leaders {
  Square primary = NO_SQUARE, secondary = NO_SQUARE;
  bool shared = false;
};

Leaders leaders_of(const Position& pos, Color c) {
  Leaders l;
  l.primary = pos.vorn_square(c);
  l.shared = pos.hasMultipleLeaders(c);
  if (bondsmen_leaders) {
    const int bondsmen = pos.piece_count(c, BONDSMAN);
    if (bondsmen == 1 && pos.hasVornTypePiece(c))
      l.secondary = pos.piece_list(c, BONDSMAN)[0];
    else if (bondsmen == 2 && l.primary != NO_SQUARE)
      l.secondary = lsb(pos.pieces(BONDSMAN, c) & ~square_bb(l.primary));
  }
  return l;
}

constexpr bool isMount(PieceType pt) { return pt == WARRIOR || pt == BONDSMAN || pt == VORN; }

// What the pieces of one colour share while they are scored.
struct ColorContext {
  Bitboard mobilityArea, sliderArea;
  Bitboard sliders, screens, xrayOcc;
  Bitboard blockers;  // pieces and intact tower squares
  Leaders theirLeaders;
};

// The attack set of a piece of type Pt on s.
template <PieceType Pt, Color Us>
Bitboard piece_attacks(const Position& pos, const ColorContext& cc, Square s) {
  Bitboard b;
  if constexpr (Pt == SWORD || Pt == VORN_SWORD)
    b = StepAttacksBB[SWORD][s];
  else if constexpr (Pt == ARCHER || Pt == VORN_ARCHER)
    b = StepAttacksBB[ARCHER][s];
  else if constexpr (Pt == MAGICIAN1 || Pt == MAGICIAN || Pt == MAGICIAN2)
    b = StepAttacksBB[Pt][s];
  else if constexpr (Pt == ASSASSIN)
    b = _attacks_bb_assassin(s, cc.blockers);
  else if constexpr (Pt == WARRIOR)
    b = attacks_bb_warrior(s, cc.blockers);
  else if constexpr (Pt == BONDSMAN)
    b = attacks_bb_bondsman(pos, s, pos.pieces(), false);
  else
    b = attacks_bb_vorn(pos, s, pos.pieces(), false);

  if constexpr (isMount(Pt)) {
    // Our own line movers and screens next to the piece do not stop its
    // reach along the diagonals two steps out.
    if (StepAttacksBB[DIAGONAL1_ROW][s] & (cc.sliders | cc.screens))
      b |= bishop_line_attacks(s, cc.xrayOcc & ~cc.screens) & StepAttacksBB[DIAGONAL2_ROW][s];
  }
  if constexpr (Pt == BONDSMAN || Pt == VORN) {
    // Nor do our assassins, archers and line movers two squares away stop
    // its line move three squares out.
    const Bitboard ring = pos.pieces(ASSASSIN, ARCHER, Us) & StepAttacksBB[RING2_ROW][s];
    if (StepAttacksBB[ORTHOGONAL2_ROW][s] & (ring | cc.sliders))
      b |= rook_line_attacks(s, cc.xrayOcc & ~ring) & StepAttacksBB[BONDSMAN][s];
  }
  return b;
}

// The pin bonus of our piece of type Pt on s against their leader on l:
// their pieces on its route to the leader.
template <PieceType Pt>
Score pin_bonus(const Position& pos, Square s, Square l, bool shared, bool valueTest, Color them) {
  if (l == NO_SQUARE || !(PseudoAttacks[Pt][l] & s))
    return SCORE_ZERO;
  if (valueTest && shared && PieceValue[0][pos.getVornType(them)] < PieceValue[0][Pt])
    return SCORE_ZERO;
  int n;
  Bitboard route;
  if constexpr (Pt == ASSASSIN) {
    route = AssassinPinnedSquaresBB[l][s];
    n = -2;
  } else
    route = between_bb2(s, l, n);
  Bitboard theirs = route & pos.pieces(them);
  if (!theirs)
    return SCORE_ZERO;
  const int occupied = popcount_max15(route & pos.pieces());
  if (n < 1 ? occupied != 1 : shared && (occupied < 2 || occupied != n))
    return SCORE_ZERO;
  Score bonus = SCORE_ZERO;
  while (theirs)
    bonus += ThreatBonus[Pt][type_of(pos.piece_on(pop_lsb(&theirs)))];
  return bonus;
}

// The outpost value of our piece of type Pt on s, with the support of the
// pieces scored so far; nothing where an enemy archer, assassin, magician1
// or sword (the last not against a warrior, unless swords take mounts)
// attacks the square with its step.
template <PieceType Pt, Color Us>
Score evaluate_outposts(const Position& pos, const EvalInfo& ei, Square s) {
  constexpr Color Them = ~Us;
  int b = OutpostBonus[Pt][square_for_side(Us, s)];
  if (!b)
    return SCORE_ZERO;
  if ((StepAttacksBB[ARCHER][s] & pos.pieces(ARCHER, Them)) ||
      (StepAttacksBB[ASSASSIN][s] & pos.pieces(ASSASSIN, Them)) ||
      (StepAttacksBB[MAGICIAN1][s] & pos.pieces(MAGICIAN1, Them)) ||
      ((Pt != WARRIOR || sword_can_capture_sliders) && (StepAttacksBB[SWORD][s] & pos.pieces(SWORD, Them))))
    return SCORE_ZERO;
  const Bitboard* const ours = ei.attackSet[Us];
  if (!((ours[ASSASSIN] | ours[ARCHER] | ours[MAGICIAN1]) & s)) {
    if (!(ours[SWORD] & s))
      return pack_score(b, b / 2);
    b = b * 3 / 4;
  }
  const int t = b / 2 + (pos.piece_count(Them, Pt) ? b : 2 * b);
  return pack_score(t, t / 2);
}

// Scores every piece of type Pt of colour Us: its mobility into mobility,
// the rest returned. The type's attack set is rebuilt on the way.
template <PieceType Pt, Color Us, bool Trace>
Score evaluate_pieces(const Position& pos, EvalInfo& ei, const ColorContext& cc, Score& mobility) {
  constexpr Color Them = ~Us;
  constexpr bool Leader = Pt == VORN || Pt == VORN_ARCHER || Pt == VORN_SWORD;
  constexpr bool Pins = Pt == ASSASSIN || Pt == WARRIOR || Pt == BONDSMAN || Pt == VORN;
  constexpr bool Outposts = Pt >= MAGICIAN1 && Pt <= MAGICIAN2;
  const Bitboard* const theirs = ei.attackSet[Them];
  const int rule = sword_can_capture_sliders;

  Score score = SCORE_ZERO;
  ei.attackSet[Us][Pt] = 0;
  const Square* const list = pos.piece_list(Us, Pt);
  const int count = Leader ? 1 : pos.piece_count(Us, Pt);
  for (int i = 0; i < count; ++i) {
    const Square s = Leader ? pos.vorn_square(Us) : list[i];
    const Bitboard b = piece_attacks<Pt, Us>(pos, cc, s);
    ei.attackSet[Us][Pt] |= b;

    if constexpr (!Leader) {
      if (Pt != BONDSMAN || !bondsmen_leaders) {
        const Bitboard area = Pt == WARRIOR || Pt == BONDSMAN ? cc.sliderArea : cc.mobilityArea;
        // The step patterns of the minor pieces reach at most 8 squares.
        constexpr bool Small = Pt == SWORD || Pt == MAGICIAN1 || Pt == ASSASSIN || Pt == ARCHER;
        const int n = Small ? popcount_max15(b & area) : std::min(popcount(b & area), 31);
        mobility += MobilityBonus[Pt][n];
      }
    }

    if (Pt != SWORD && (!isMount(Pt) || rule) && (theirs[SWORD] & s))
      score -= ThreatenedBySwordPenalty[rule][Pt];
    else if (Pt != MAGICIAN1 && (theirs[MAGICIAN1] & s))
      score -= ThreatenedByMagician1Penalty[Pt];

    if constexpr (Pins) {
      score += pin_bonus<Pt>(pos, s, cc.theirLeaders.primary, cc.theirLeaders.shared, true, Them);
      score += pin_bonus<Pt>(pos, s, cc.theirLeaders.secondary, cc.theirLeaders.shared, false, Them);
    }

    if constexpr (Outposts)
      score += evaluate_outposts<Pt, Us>(pos, ei, s);
  }
  if constexpr (Trace)
    TracedScores[Us][Pt] += score;
  return score;
}

// Every piece of colour Us, the leader last.
template <Color Us, bool Trace>
Score evaluate_pieces_of_color(const Position& pos, EvalInfo& ei, Score& mobility) {
  constexpr Color Them = ~Us;
  ColorContext cc;
  cc.blockers = pos.pieces() | pos.towers();
  cc.mobilityArea = ~pos.pieces(Us) & ~ei.attackSet[Them][SWORD];
  cc.sliderArea = ~pos.pieces(Us);
  if (do_siege1) {
    cc.mobilityArea &= ~pos.siege1_tower_bb();
    cc.sliderArea &= ~pos.siege1_tower_bb();
  }
  if (sword_can_capture_sliders)
    cc.sliderArea = cc.mobilityArea;
  cc.sliders = pos.pieces(WARRIOR, BONDSMAN, Us) | pos.pieces(VORN, Us);
  cc.screens = pos.pieces(ARCHER, Us) | (sword_can_capture_sliders ? pos.pieces(SWORD, Us) : 0);
  cc.xrayOcc = pos.pieces() & ~cc.sliders;
  cc.theirLeaders = leaders_of(pos, Them);

  // One statement per type: the outposts of a type read the attack sets of
  // the types scored before it, so the order is part of the evaluation.
  Score score = evaluate_pieces<SWORD, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<MAGICIAN1, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<ASSASSIN, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<ARCHER, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<MAGICIAN, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<WARRIOR, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<MAGICIAN2, Us, Trace>(pos, ei, cc, mobility);
  score += evaluate_pieces<BONDSMAN, Us, Trace>(pos, ei, cc, mobility);

  const PieceType leader = pos.getVornType(Us);
  switch (leader) {
    case VORN:
      score += evaluate_pieces<VORN, Us, Trace>(pos, ei, cc, mobility);
      break;
    case VORN_ARCHER:
      score += evaluate_pieces<VORN_ARCHER, Us, Trace>(pos, ei, cc, mobility);
      break;
    case VORN_SWORD:
      score += evaluate_pieces<VORN_SWORD, Us, Trace>(pos, ei, cc, mobility);
      break;
    case BONDSMAN:
      break;  // scored with the bondsmen
    default:
      VORN_ASSERT(false);
  }

  const Bitboard* const a = ei.attackSet[Us];
  ei.attackSet[Us][NO_TYPE] = a[SWORD] | a[MAGICIAN1] | a[MAGICIAN] | a[WARRIOR] | a[BONDSMAN] | a[leader];
  return score;
}

// Threats of Us against their pieces: undefended minor pieces, and their
// weak pieces that our pieces attack.
template <Color Us>
Score evaluate_threats(const Position& pos, const EvalInfo& ei) {
  constexpr Color Them = ~Us;
  const Bitboard* const ours = ei.attackSet[Us];
  const Bitboard* const theirs = ei.attackSet[Them];
  Score bonus = SCORE_ZERO;

  const Bitboard undefended = (pos.pieces(ASSASSIN, ARCHER, Them) | pos.pieces(MAGICIAN, Them)) & ~theirs[NO_TYPE];
  if (undefended)
    bonus += more_than_one(undefended) ? UndefendedMinorPenalty * 2 : UndefendedMinorPenalty;

  const Bitboard defended = theirs[ASSASSIN] | (sword_can_capture_sliders ? theirs[SWORD] : theirs[ARCHER]);
  const Bitboard weak = pos.pieces(Them) & ours[NO_TYPE] & ~defended;
  if (!weak)
    return bonus;

  // Without the sword rule, a type that enemy swords cover is threatened
  // only by the mounts.
  Bitboard swordCovered = 0;
  if (!sword_can_capture_sliders)
    swordCovered = theirs[SWORD] & pos.pieces();
  const PieceType ourLeader = pos.getVornType(Us);
  const PieceType theirLeader = pos.getVornType(Them);
  const unsigned victimTypes = (2u << theirLeader) - 1;
  for (PieceType a = ASSASSIN; a <= ourLeader; ++a) {
    // Each type of weak piece the attackers of type a reach counts once.
    unsigned types = 0;
    for (Bitboard b = ours[a] & weak; b;)
      types |= 1u << type_of(pos.piece_on(pop_lsb(&b)));
    types &= victimTypes;
    const bool mount = isMount(a);
    while (types) {
      const PieceType v = PieceType(std::countr_zero(types));
      types &= types - 1;
      if (mount || !(swordCovered & pos.pieces(v)))
        bonus += ThreatBonus[a][v];
    }
  }
  return bonus;
}

// Safe squares of Us in the centre of its own half, those behind its swords
// counted twice.
template <Color Us>
int evaluate_space(const Position& pos, const EvalInfo& ei) {
  constexpr Color Them = ~Us;
  const Bitboard swords = pos.pieces(SWORD, Us);
  const Bitboard safe = SpaceMask[Us] & ~swords & ~ei.attackSet[Them][SWORD] &
                        (ei.attackSet[Us][NO_TYPE] | ~ei.attackSet[Them][NO_TYPE]);
  Bitboard behind = Us == WHITE ? swords >> 8 : swords << 8;
  behind |= Us == WHITE ? behind >> 8 : behind << 8;
  behind |= Us == WHITE ? behind >> 8 : behind << 8;
  return popcount(safe) + popcount(behind & safe);
}

// The side ahead gains by trading pieces since the search root.
template <Color Us>
Score evaluate_trade_bonus(const Position& pos) {
  constexpr Color Them = ~Us;
  const int psqMg = pos.psq_score().mg;
  const int adv = Us == WHITE ? psqMg - Search::PMDiff : Search::PMDiff - psqMg;
  if (adv <= 0)
    return SCORE_ZERO;
  VORN_ASSERT(pos.non_pawn_material(Them) - pos.getVornValue(Them) >= 0 &&
              pos.non_pawn_material(Us) - pos.getVornValue(Us) >= 0);
  const int r = Search::NPM[Them] - pos.non_pawn_material(Them);
  if (r <= 0)
    return SCORE_ZERO;
  int bonus = r >= 1600 ? 70 : r >= 650 ? 60 : r >= 600 ? 55 : 50;
  bonus += adv >= 1480 ? 60 : adv >= 1180 ? 50 : 0;
  const Move first = pos.line_move(0);
  if (Search::RootColor == Us &&
      (type_of(first) == PROMOTION || type_of(first) == DEMOTION || pos.line_move_captured(0)))
    bonus += 15;
  // The siege rescaling keeps 40 % of it.
  if (do_siege1)
    bonus = int(bonus / 0.4);
  return pack_score(bonus, bonus);
}

// The enemy pieces attacking the holder of c's captive, at 50 each.
Score captive_safety(const Position& pos, Color c) {
  const Square cs = do_siege1 ? pos.siege1_captive_square() : pos.siege2_captive_square(c);
  if (cs == NO_SQUARE || pos.piece_on(cs) == NO_PIECE || color_of(pos.piece_on(cs)) != c)
    return SCORE_ZERO;
  Bitboard attackers = pos._attackers_to(cs, pos.pieces(), pos.pieces(), ~c);
  if (isMount(type_of(pos.piece_on(cs))) && !sword_can_capture_sliders)
    attackers &= ~pos.pieces(SWORD, VORN_SWORD);
  return popcount(attackers) * S(-50, -50);
}

// The two terms only the trace shows.
Score vorn_safety(const Position& pos, const EvalInfo& ei, Color c) {
  const Square s = pos.vorn_square(c);
  Score bonus = SCORE_ZERO;
  for (Bitboard b = StepAttacksBB[ARCHER][s] & pos.pieces(c); b;)
    bonus += VornRingFriendlyPieceBonus[type_of(pos.piece_on(pop_lsb(&b)))];
  const Bitboard* const theirs = ei.attackSet[~c];
  const Bitboard attacked = theirs[MAGICIAN1] | theirs[MAGICIAN] | theirs[WARRIOR] | theirs[BONDSMAN] |
                            theirs[pos.getVornType(~c)];
  Bitboard flight = ei.attackSet[c][pos.getVornType(c)] & ~pos.pieces(c) & ~attacked;
  if (do_siege1)
    flight &= ~pos.siege1_tower_bb();
  const int m = popcount(flight);
  bonus += pack_score(2 * m, 3 * m);
  if (pos.hasMultipleLeaders(c))
    bonus += vornDefenseMultipleLeaderBonus;
  return bonus;
}

Score vorn_threat(const Position& pos, Color c) {
  Score bonus = SCORE_ZERO;
  for (Bitboard b = PseudoAttacks[WARRIOR][pos.vorn_square(~c)] & pos.pieces(c); b;)
    bonus += VornRingAggressivePieceBonus[type_of(pos.piece_on(pop_lsb(&b)))];
  return bonus;
}

// Blends the two halves by the game phase; every value is a multiple of 8.
Value interpolate(int mg, int eg, Phase ph) {
  VORN_ASSERT(ph >= PHASE_ENDGAME && ph <= PHASE_MIDGAME);
  const int r = (mg * int(ph) + eg * (PHASE_MIDGAME - ph)) / PHASE_MIDGAME;
  return Value((r + 4) & ~7);
}

inline Value clamp_value(int v) { return Value(std::clamp(v, -int(VALUE_EVAL_MAX), int(VALUE_EVAL_MAX))); }

double to_swords(int v) { return double(v) / SwordValueMg; }

template <bool Trace>
Value evaluate_position(const Position& pos, Value& margin) {
  ++Eval::total_nodes_evaluated;
  margin = VALUE_ZERO;
  const Color us = pos.side_to_move();

  // A side without a leader has lost: nothing else is asked of it.
  const bool whiteLeads = pos.vorn_square(WHITE) != NO_SQUARE, blackLeads = pos.vorn_square(BLACK) != NO_SQUARE;
  if (!whiteLeads || !blackLeads) {
    const Value v = whiteLeads == blackLeads ? VALUE_ZERO : whiteLeads ? VALUE_EVAL_MAX : -VALUE_EVAL_MAX;
    return us == WHITE ? v : -v;
  }

  EvalInfo ei;
  ei.mi = Material::probe(pos, Material::table_of(pos));

  // A specialised endgame function replaces everything else.
  if (ei.mi->specialized_eval_exists()) {
    const Value v = clamp_value(ei.mi->evaluate(pos));
    if constexpr (Trace)
      TraceStream << "Total evaluation: " << to_swords(v) << "(" << int(to_swords(v) * 100) << ") (v=" << v << ")";
    return v;
  }

  for (Bitboard& b : ei.attackSet[WHITE])
    b = 0;
  for (Bitboard& b : ei.attackSet[BLACK])
    b = 0;
  for (Bitboard b = pos.pieces(SWORD, WHITE); b;)
    ei.attackSet[WHITE][SWORD] |= StepAttacksBB[SWORD][pop_lsb(&b)];
  for (Bitboard b = pos.pieces(MAGICIAN1, WHITE); b;)
    ei.attackSet[WHITE][MAGICIAN1] |= StepAttacksBB[MAGICIAN1][pop_lsb(&b)];

  const Score tempo = us == WHITE ? Tempo : -Tempo;
  const Score imbalance = pack_score(ei.mi->imbalance, ei.mi->imbalance);
  // The terms are small; their sum over a crowded board, like the material
  // itself, need not fit a packed half.
  ScoreSum score = pos.psq_score();
  score += tempo;
  score += imbalance;

  Score mobility[2] = {SCORE_ZERO, SCORE_ZERO};
  const Score blackPieces = evaluate_pieces_of_color<BLACK, Trace>(pos, ei, mobility[BLACK]);
  const Score whitePieces = evaluate_pieces_of_color<WHITE, Trace>(pos, ei, mobility[WHITE]);
  score += whitePieces;
  score -= blackPieces;

  // The weights are applied to each side's term, so that the two rows of
  // the trace add up to what enters the score.
  const Score weightedMobility[2] = {weight_score(mobility[WHITE], Weights[Mobility]),
                                     weight_score(mobility[BLACK], Weights[Mobility])};
  score += weightedMobility[WHITE];
  score -= weightedMobility[BLACK];

  const Score threats[2] = {evaluate_threats<WHITE>(pos, ei), evaluate_threats<BLACK>(pos, ei)};
  score += threats[WHITE];
  score -= threats[BLACK];

  Score space[2] = {SCORE_ZERO, SCORE_ZERO};
  if (ei.mi->spaceFactor || Trace) {
    const int factor = ei.mi->spaceFactor;
    space[WHITE] = weight_score(pack_score(factor * evaluate_space<WHITE>(pos, ei), 0), Weights[Space]);
    space[BLACK] = weight_score(pack_score(factor * evaluate_space<BLACK>(pos, ei), 0), Weights[Space]);
    score += space[WHITE];
    score -= space[BLACK];
  }

  const Score trade[2] = {evaluate_trade_bonus<WHITE>(pos), evaluate_trade_bonus<BLACK>(pos)};
  score += trade[WHITE];
  score -= trade[BLACK];

  Score captive[2] = {SCORE_ZERO, SCORE_ZERO};
  if (do_siege1 || do_siege2) {
    captive[WHITE] = captive_safety(pos, WHITE);
    captive[BLACK] = captive_safety(pos, BLACK);
    // The material stays whole; the positional terms count for 40 %, and
    // the siege score is added.
    const int material = pos.non_pawn_material(WHITE) - pos.non_pawn_material(BLACK) +
                         SwordValueMg * (pos.piece_count(WHITE, SWORD) - pos.piece_count(BLACK, SWORD)) +
                         250 * (pos.piece_count(WHITE, MAGICIAN1) - pos.piece_count(BLACK, MAGICIAN1));
    ScoreSum positional = score;
    positional += captive[WHITE];
    positional -= captive[BLACK];
    score.mg = int(0.4 * (positional.mg - material)) + mg_value(pos.psq_siege_score()) + material;
    score.eg = int(0.4 * (positional.eg - material)) + eg_value(pos.psq_siege_score()) + material;
  }

  const Phase phase = ei.mi->gamePhase;
  const Value v = interpolate(clamp_value(score.mg), clamp_value(score.eg), phase);

  if constexpr (Trace) {
    const ScoreSum material = pos.psq_score() + tempo;
    TracedScores[WHITE][MATERIAL_PST] = pack_score(clamp_value(material.mg), clamp_value(material.eg));
    TracedScores[WHITE][IMBALANCE] = imbalance;
    for (Color c = WHITE; c <= BLACK; ++c) {
      TracedScores[c][MOBILITY] = weightedMobility[c];
      TracedScores[c][THREAT] = threats[c];
      TracedScores[c][SPACE] = space[c];
      TracedScores[c][TRADE_BONUS] = trade[c];
      TracedScores[c][CAPTIVE_SAFETY] = captive[c];
      TracedScores[c][VORN_SAFETY] = vorn_safety(pos, ei, c);
      TracedScores[c][VORN_THREAT] = vorn_threat(pos, c);
    }
    TracedScores[WHITE][TOTAL] = pack_score(clamp_value(score.mg), clamp_value(score.eg));

    TraceStream << "\nUncertainty margin: White: " << to_swords(0) << ", Black: " << to_swords(0)
                << "\nScaling: " << std::noshowpos << std::setw(6) << int(phase) * 100.0 / 128 << "% MG, "
                << std::setw(6) << (1 - int(phase) / 128.0) * 100 << "% * " << std::setw(6) << 100.0 << "% EG.\n"
                << "Total evaluation: " << to_swords(v) << "(" << int(to_swords(v) * 100) << ") (v=" << v << ")";
  }
  return us == WHITE ? v : -v;
}

// One row of the trace table: each side's two halves and their difference,
// in swords; the rows formed as White minus Black show the difference only.
void trace_row(const char* name, int idx) {
  const Score w = TracedScores[WHITE][idx], b = TracedScores[BLACK][idx];
  TraceStream << std::setw(20) << name;
  if (idx == MATERIAL_PST || idx == IMBALANCE || idx == TOTAL) {
    TraceStream << " |   ---   --- |   ---   --- | " << std::setw(6) << to_swords(mg_value(w)) << " "
                << std::setw(6) << to_swords(eg_value(w)) << " \n";
    return;
  }
  TraceStream << " | " << std::noshowpos << std::setw(5) << to_swords(mg_value(w)) << " " << std::setw(5)
              << to_swords(eg_value(w)) << " | " << std::setw(5) << to_swords(mg_value(b)) << " " << std::setw(5)
              << to_swords(eg_value(b)) << " | " << std::showpos << std::setw(6) << to_swords(mg_value(w - b))
              << " " << std::setw(6) << to_swords(eg_value(w - b)) << " \n";
}

}  // namespace

namespace Eval {

void init() {
  for (PieceType v = NO_TYPE; v < PIECE_TYPE_NB; ++v)
    ThreatBonus[VORN_SWORD][v] = VornSwordThreatBonus[sword_can_capture_sliders ? 1 : 0][v];
  Weights[Mobility] = weight_option("Mobility (Middle Game)", "Mobility (Endgame)", WeightsInternal[0]);
  Weights[Space] = weight_option("Space", "Space", WeightsInternal[2]);
}

Value evaluate(const Position& pos, Value& margin) { return evaluate_position<false>(pos, margin); }

std::string trace(const Position& pos) {
  if (pos.checkers())
    return "no trace evaluate on check...";
  if (pos.vorn_square(WHITE) == NO_SQUARE || pos.vorn_square(BLACK) == NO_SQUARE)
    return "no trace evaluate without a leader on each side...";

  // The position is evaluated as the root of a search: its own material
  // and an empty move line.
  Position root(pos);
  root.start_move_line();
  Search::set_root_globals(root);

  TraceStream.str("");
  TraceStream << std::showpoint << std::showpos << std::fixed << std::setprecision(2);
  for (Color c = WHITE; c <= BLACK; ++c)
    for (Score& s : TracedScores[c])
      s = SCORE_ZERO;

  Value margin;
  evaluate_position<true>(root, margin);

  const std::string closing = TraceStream.str();
  TraceStream.str("");
  TraceStream << "Scores material...White(" << root.non_pawn_material(WHITE) << ") Black("
              << root.non_pawn_material(BLACK) << ")\n"
              << std::setw(21) << "Eval term "
              << "|    White    |    Black    |     Total     \n"
              << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
              << "---------------------+-------------+-------------+---------------\n";
  static constexpr struct {
    const char* name;
    int idx;
  } Rows[] = {{"Material, PST, Tempo", MATERIAL_PST},
              {"Material imbalance", IMBALANCE},
              {"Swords", SWORD},
              {"Archers", ARCHER},
              {"Assassins", ASSASSIN},
              {"Magician1", MAGICIAN1},
              {"Magician", MAGICIAN},
              {"Magician2", MAGICIAN2},
              {"Warriors", WARRIOR},
              {"Bondsmen", BONDSMAN},
              {"Vorn", VORN},
              {"Vorn Archer", VORN_ARCHER},
              {"Vorn Sword", VORN_SWORD},
              {"Mobility", MOBILITY},
              {"Vorn safety", VORN_SAFETY},
              {"Vorn threat", VORN_THREAT},
              {"Threats", THREAT},
              {"Trade bonus", TRADE_BONUS},
              {"Captive safety", CAPTIVE_SAFETY},
              {"Space", SPACE}};
  for (const auto& row : Rows)
    trace_row(row.name, row.idx);
  TraceStream << "---------------------+-------------+-------------+---------------\n";
  trace_row("Total", TOTAL);
  TraceStream << closing;
  return TraceStream.str();
}

}  // namespace Eval
