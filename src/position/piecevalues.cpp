#include "piecevalues.h"

#include "bitboard.h"
#include "position.h"

// Start-up values are those of the default rules; the variable ones are
// recomputed by updateVariablePieceValues before any search.
// clang-format off
Value PieceValue[2][PIECE_NB] = {
    {VALUE_ZERO, Value(200), Value(250), Value(600), Value(650), Value(1025), Value(1600), Value(1450),
     Value(2100), Value(2300), Value(1150), Value(825)},
    {VALUE_ZERO, Value(205), Value(240), Value(625), Value(700), Value(575), Value(1700), Value(1150),
     Value(2200), Value(2500), Value(1170), Value(835)}};
// clang-format on

Value pieceValues[PIECE_TYPE_NB][2];

int16_t SwordValueMg = 200, SwordValueEg = 205;
int16_t MagicianValueMg = 1025, MagicianValueEg = 575;
int16_t Magician2ValueMg = 1450, Magician2ValueEg = 1150;
int16_t BondsmanValueMg = 2100, BondsmanValueEg = 2200;
int16_t VornArcherValueMg = 1150, VornArcherValueEg = 1170;
int16_t VornSwordValueMg = 825, VornSwordValueEg = 835;
int16_t VornValueMg = 2300, VornValueEg = 2500;

int16_t MagicianValueStandardMg = 1025, MagicianValueStandardEg = 575;
int16_t MagicianValueExtended1SqMg = 1425, MagicianValueExtended1SqEg = 975;
int16_t MagicianValueExtended2SqMg = 2250, MagicianValueExtended2SqEg = 1800;
int16_t Magician2ValueStandardMg = 1450, Magician2ValueStandardEg = 1150;
int16_t Magician2ValueExtended1SqMg = 1850, Magician2ValueExtended1SqEg = 1550;
int16_t Magician2ValueExtended2SqMg = 2250, Magician2ValueExtended2SqEg = 1950;

Score pieceSquareTable[PIECE_NB][SQUARE_NB];

namespace {

#define S(mg, eg) pack_score(mg, eg)

// The positional bonuses, from white's side. Each table lists rank 1 first
// (a1 ... h1), then rank 2 and so on up to rank 8, so entry s is square s.

// Swords.
// clang-format off
constexpr Score SwordPSQT[SQUARE_NB] = {
    S(-39, -30), S(-10, -12), S(-1, -10), S(-2, -10), S(-3, -10), S(-4, -10), S(-10, -12), S(-40, -30),
    S(-27, -8), S(3, 0), S(5, 2), S(15, 4), S(14, 4), S(4, 2), S(2, 0), S(-28, -8),
    S(-27, -8), S(5, 2), S(10, 4), S(37, 6), S(36, 6), S(9, 4), S(4, 2), S(-27, -8),
    S(-27, -8), S(10, 4), S(18, 8), S(59, 16), S(58, 16), S(17, 8), S(9, 4), S(-25, -8),
    S(-27, -8), S(11, 4), S(19, 8), S(37, 16), S(36, 16), S(18, 8), S(9, 4), S(-24, -8),
    S(-27, -8), S(5, 2), S(12, 4), S(17, 6), S(15, 6), S(10, 4), S(4, 2), S(-23, -8),
    S(-27, -8), S(-2, 0), S(4, 2), S(14, 4), S(14, 4), S(4, 2), S(-2, 0), S(-22, -8),
    S(-39, -30), S(-9, -12), S(0, -10), S(-1, -10), S(-2, -10), S(-3, -10), S(-10, -12), S(-40, -30),
};

// Magician1s, assassins, archers, magicians and magician2s.
constexpr Score MagicianPSQT[SQUARE_NB] = {
    S(-134, -104), S(-106, -79), S(-79, -55), S(-66, -42), S(-67, -42), S(-80, -55), S(-107, -79), S(-135, -104),
    S(-92, -79), S(-14, -30), S(-7, -30), S(-7, -17), S(-8, -17), S(-10, -30), S(-15, -30), S(-93, -79),
    S(-52, -55), S(-4, -20), S(3, -6), S(13, 5), S(13, 5), S(1, -6), S(-5, -20), S(-53, -55),
    S(-24, -42), S(0, -17), S(28, 5), S(41, 18), S(41, 18), S(27, 5), S(1, -17), S(-25, -42),
    S(-10, -42), S(14, -17), S(43, 5), S(56, 18), S(55, 18), S(41, 5), S(13, -17), S(-11, -42),
    S(-10, -55), S(15, -20), S(44, -6), S(57, 5), S(56, 5), S(42, -6), S(14, -20), S(-11, -55),
    S(-52, -79), S(8, -30), S(2, -30), S(14, -17), S(13, -17), S(1, -30), S(7, -30), S(-53, -79),
    S(-192, -104), S(-66, -79), S(-38, -55), S(-24, -42), S(-25, -42), S(-39, -55), S(-67, -79), S(-193, -104),
};

// Warriors.
constexpr Score WarriorPSQT[SQUARE_NB] = {
    S(-134, -104), S(-106, -79), S(-79, -55), S(-65, -42), S(-66, -42), S(-80, -55), S(-107, -79), S(-135, -104),
    S(-92, -79), S(-14, -20), S(-9, -30), S(-7, -17), S(-8, -17), S(-10, -30), S(-15, -20), S(-93, -79),
    S(-52, -55), S(-4, -2), S(2, -6), S(14, 5), S(13, 5), S(1, -6), S(-5, -2), S(-53, -55),
    S(-24, -42), S(2, 0), S(28, 5), S(42, 18), S(41, 18), S(27, 5), S(1, 0), S(-25, -42),
    S(-11, -42), S(14, 0), S(42, 5), S(56, 18), S(55, 18), S(41, 5), S(13, 0), S(-11, -42),
    S(-8, -55), S(16, -2), S(46, -6), S(60, 5), S(59, 5), S(45, -6), S(15, -2), S(-11, -55),
    S(-15, -79), S(13, -20), S(44, -30), S(58, -17), S(57, -17), S(43, -30), S(12, -20), S(-53, -79),
    S(-63, -104), S(-6, -79), S(0, -55), S(1, -42), S(-2, -42), S(-1, -55), S(-7, -79), S(-193, -104),
};

// Bondsmen.
constexpr Score BondsmanPSQT[SQUARE_NB] = {
    S(-9, -80), S(9, -54), S(6, -42), S(4, -30), S(3, -30), S(5, -42), S(8, -54), S(-10, -80),
    S(9, -54), S(12, -30), S(15, -18), S(14, -6), S(13, -6), S(12, -18), S(11, -30), S(8, -54),
    S(10, -42), S(13, -18), S(16, -6), S(15, 6), S(14, 6), S(13, -6), S(12, -18), S(9, -42),
    S(11, -30), S(12, -6), S(17, 6), S(16, 18), S(15, 18), S(14, 6), S(13, -6), S(10, -30),
    S(12, -30), S(13, -6), S(18, 6), S(17, 18), S(16, 18), S(15, 6), S(14, -6), S(11, -30),
    S(6, -42), S(7, -18), S(8, -6), S(12, 6), S(11, 6), S(10, -6), S(8, -18), S(7, -42),
    S(4, -54), S(5, -30), S(6, -18), S(10, -6), S(9, -6), S(8, -18), S(6, -30), S(2, -54),
    S(-9, -80), S(2, -54), S(4, -42), S(6, -30), S(5, -30), S(6, -42), S(4, -54), S(-10, -80),
};

// The leader in each of its ranks: vorn, vorn archer and vorn sword.
constexpr Score VornPSQT[SQUARE_NB] = {
    S(-15, -80), S(-5, -54), S(-2, -42), S(3, -30), S(1, -30), S(4, -42), S(5, -54), S(-10, -80),
    S(-6, -54), S(-3, -30), S(2, -18), S(5, -6), S(7, -6), S(8, -18), S(10, -30), S(-2, -54),
    S(-8, -42), S(-5, -18), S(-1, -6), S(3, 6), S(5, 6), S(6, -6), S(8, -18), S(1, -42),
    S(-10, -30), S(-6, -6), S(-3, 6), S(1, 18), S(2, 18), S(4, 6), S(5, -6), S(2, -30),
    S(-12, -30), S(-7, -6), S(-4, 6), S(-2, 18), S(-1, 18), S(2, 6), S(0, -6), S(-1, -30),
    S(-14, -42), S(-9, -18), S(-6, -6), S(-3, 6), S(-2, 6), S(-1, -6), S(-2, -18), S(0, -42),
    S(-16, -54), S(-11, -30), S(-8, -18), S(-6, -6), S(-5, -6), S(-4, -18), S(-3, -30), S(-5, -54),
    S(-30, -80), S(-13, -54), S(-10, -42), S(-9, -30), S(-8, -30), S(-7, -42), S(-10, -54), S(-20, -80),
};
#undef S
// clang-format on

struct PsqTables {
  Score v[PIECE_TYPE_NB][SQUARE_NB];
};

// Spreads the five tables over the piece types that share them; the empty
// type and the unused codes 12-15 stay zero.
constexpr PsqTables build_psqt() {
  PsqTables t{};
  for (int s = 0; s < SQUARE_NB; ++s) {
    t.v[SWORD][s] = SwordPSQT[s];
    t.v[MAGICIAN1][s] = t.v[ASSASSIN][s] = t.v[ARCHER][s] = t.v[MAGICIAN][s] = t.v[MAGICIAN2][s] = MagicianPSQT[s];
    t.v[WARRIOR][s] = WarriorPSQT[s];
    t.v[BONDSMAN][s] = BondsmanPSQT[s];
    t.v[VORN][s] = t.v[VORN_ARCHER][s] = t.v[VORN_SWORD][s] = VornPSQT[s];
  }
  return t;
}

constexpr PsqTables PsqtData = build_psqt();

// Writes a value pair into the white entry of PieceValue and rebuilds that
// type's rows of the combined table.
void set_piece_value(PieceType pt, int mg, int eg) {
  PieceValue[0][pt] = Value(mg);
  PieceValue[1][pt] = Value(eg);
  Zobrist::setPST(pt, Value(mg), Value(eg));
}

}  // namespace

const Score (&PSQT)[PIECE_TYPE_NB][SQUARE_NB] = PsqtData.v;

namespace Zobrist {

// White squares hold value plus bonus; a black piece on the mirrored square
// counts the same against white, so the psq sum is always white minus black.
void setPST(PieceType pt, Value mg, Value eg) {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    pieceSquareTable[pt][s] = pack_score(mg, eg) + PSQT[pt][s];
    pieceSquareTable[piece_of(BLACK, pt)][square_for_side(BLACK, s)] = -pieceSquareTable[pt][s];
  }
}

}  // namespace Zobrist

// A reach setting outside 1..2 means the standard pattern.
void setupMagicianExtendedDemotionBB() {
  const int reach1 = magician_extended_demotion_sqs == 1 || magician_extended_demotion_sqs == 2
                         ? magician_extended_demotion_sqs
                         : 0;
  const int reach2 = magician2_extended_demotion_sqs == 1 || magician2_extended_demotion_sqs == 2
                         ? magician2_extended_demotion_sqs
                         : 0;

  MagicianValueMg = reach1 == 2   ? MagicianValueExtended2SqMg
                    : reach1 == 1 ? MagicianValueExtended1SqMg
                                  : MagicianValueStandardMg;
  MagicianValueEg = reach1 == 2   ? MagicianValueExtended2SqEg
                    : reach1 == 1 ? MagicianValueExtended1SqEg
                                  : MagicianValueStandardEg;
  Magician2ValueMg = reach2 == 2   ? Magician2ValueExtended2SqMg
                     : reach2 == 1 ? Magician2ValueExtended1SqMg
                                   : Magician2ValueStandardMg;
  Magician2ValueEg = reach2 == 2   ? Magician2ValueExtended2SqEg
                     : reach2 == 1 ? Magician2ValueExtended1SqEg
                                   : Magician2ValueStandardEg;

  Bitboards::copyStepAttacksBB(MAGICIAN, DEMOTION_RANGE_ROW + reach1);
  Bitboards::copyStepAttacksBB(MAGICIAN2, DEMOTION_RANGE_ROW + reach2);
}

// The sword gains when it may take the mounted pieces; bondsmen are worth
// more when they can lead; the leader ranks follow the bondsman and sword
// values; the magicians follow their demotion reach, and while a siege-1
// tower is still whole a magician (the only piece that can breach it) is
// worth more.
unsigned pieceValuesGeneration = 0;

void updateVariablePieceValues(bool siege1TowerUntouched) {
  ++pieceValuesGeneration;
  // Step 1. Sword, bondsman, vorn and the candidate magician values
  if (sword_can_capture_sliders) {
    SwordValueMg = 275;
    SwordValueEg = 275;
  } else {
    SwordValueMg = 200;
    SwordValueEg = 205;
  }
  if (bondsmen_leaders) {
    BondsmanValueMg = 2100;
    BondsmanValueEg = 2200;
  } else {
    BondsmanValueMg = 1800;
    BondsmanValueEg = 1900;
  }
  VornValueMg = int16_t(BondsmanValueMg + 200);
  VornValueEg = int16_t(BondsmanValueMg + 400);

  MagicianValueStandardMg = siege1TowerUntouched ? MagicianValueTowerMg : 1025;
  MagicianValueStandardEg = siege1TowerUntouched ? MagicianValueTowerEg : 575;
  MagicianValueExtended1SqMg = 1425;
  MagicianValueExtended1SqEg = 975;
  MagicianValueExtended2SqMg = 2250;
  MagicianValueExtended2SqEg = 1800;
  Magician2ValueStandardMg = siege1TowerUntouched ? Magician2ValueTowerMg : 1450;
  Magician2ValueStandardEg = siege1TowerUntouched ? Magician2ValueTowerEg : 1150;
  Magician2ValueExtended1SqMg = 1850;
  Magician2ValueExtended1SqEg = 1550;
  Magician2ValueExtended2SqMg = 2250;
  Magician2ValueExtended2SqEg = 1950;

  // Step 2. The magician values and demotion patterns of the chosen reach
  setupMagicianExtendedDemotionBB();

  // Step 3. The lower leader ranks
  VornSwordValueMg = int16_t(SwordValueMg + VornValueMg - 1675);
  VornSwordValueEg = int16_t(SwordValueMg + VornValueMg - 1665);
  VornArcherValueMg = int16_t(VornValueMg - 1150);
  VornArcherValueEg = int16_t(VornValueMg - 1130);

  // Step 4. The per-type copies
  const auto store = [](PieceType pt, int mg, int eg) {
    pieceValues[pt][0] = Value(mg);
    pieceValues[pt][1] = Value(eg);
  };
  store(SWORD, SwordValueMg, SwordValueEg);
  store(BONDSMAN, BondsmanValueMg, BondsmanValueEg);
  store(VORN, VornValueMg, VornValueEg);
  store(VORN_ARCHER, VornArcherValueMg, VornArcherValueEg);
  store(VORN_SWORD, VornSwordValueMg, VornSwordValueEg);

  // Step 5. PieceValue and the combined table
  set_piece_value(SWORD, SwordValueMg, SwordValueEg);
  set_piece_value(BONDSMAN, BondsmanValueMg, BondsmanValueEg);
  set_piece_value(MAGICIAN, MagicianValueMg, MagicianValueEg);
  set_piece_value(MAGICIAN2, Magician2ValueMg, Magician2ValueEg);
  set_piece_value(VORN_SWORD, VornSwordValueMg, VornSwordValueEg);
  set_piece_value(VORN_ARCHER, VornArcherValueMg, VornArcherValueEg);
  set_piece_value(VORN, VornValueMg, VornValueEg);

  // Step 6. Black mirrors white
  for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt) {
    PieceValue[0][piece_of(BLACK, pt)] = PieceValue[0][pt];
    PieceValue[1][piece_of(BLACK, pt)] = PieceValue[1][pt];
  }

  // Step 7. The exchange evaluation's capture order follows the values.
  setSEECaptureOrder();
}
