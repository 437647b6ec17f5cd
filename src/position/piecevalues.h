// Piece values and piece-square tables. Every piece type has a middle-game
// and an end-game value and every piece on every square a positional bonus;
// the combined table pieceSquareTable (value plus bonus, by piece code) is
// what the position sums incrementally into its psq score. Several values
// follow the rule settings, so they are refreshed between searches and are
// read-only during one.
#ifndef VORN_PIECEVALUES_H
#define VORN_PIECEVALUES_H

#include <cstdint>

#include "types.h"

// [0] middle-game, [1] end-game value by piece code; the black entries
// (16 + type) mirror the white ones.
extern Value PieceValue[2][PIECE_NB];

// By piece type, middle-game then end-game value; kept for the sword, the
// bondsman and the three leader ranks.
extern Value pieceValues[PIECE_TYPE_NB][2];

// The variable values currently in force.
extern int16_t SwordValueMg, SwordValueEg;
extern int16_t MagicianValueMg, MagicianValueEg;
extern int16_t Magician2ValueMg, Magician2ValueEg;
extern int16_t BondsmanValueMg, BondsmanValueEg;
extern int16_t VornArcherValueMg, VornArcherValueEg;
extern int16_t VornSwordValueMg, VornSwordValueEg;
extern int16_t VornValueMg, VornValueEg;

// Candidate magician values by demotion reach (standard, one and two
// squares further); setupMagicianExtendedDemotionBB picks one pair of each.
// The standard values are higher while the siege-1 tower stands untouched:
// these are those higher values.
constexpr int16_t MagicianValueTowerMg = 1225, MagicianValueTowerEg = 775;
constexpr int16_t Magician2ValueTowerMg = 1750, Magician2ValueTowerEg = 1450;
extern int16_t MagicianValueStandardMg, MagicianValueStandardEg;
extern int16_t MagicianValueExtended1SqMg, MagicianValueExtended1SqEg;
extern int16_t MagicianValueExtended2SqMg, MagicianValueExtended2SqEg;
extern int16_t Magician2ValueStandardMg, Magician2ValueStandardEg;
extern int16_t Magician2ValueExtended1SqMg, Magician2ValueExtended1SqEg;
extern int16_t Magician2ValueExtended2SqMg, Magician2ValueExtended2SqEg;

// Positional bonus by piece type and square, from white's side (a1 = 0).
extern const Score (&PSQT)[PIECE_TYPE_NB][SQUARE_NB];

// Value plus positional bonus by piece code and square; black rows are the
// negated, vertically mirrored white rows.
extern Score pieceSquareTable[PIECE_NB][SQUARE_NB];

// Recomputes the variable values from the rule settings and rebuilds what
// depends on them. siege1TowerUntouched: siege mode 1 is on and no tower
// square has been breached yet, which makes the magicians worth more.
void updateVariablePieceValues(bool siege1TowerUntouched);

// Copies the demotion patterns chosen by the two reach settings into the
// magicians' step rows and selects the matching magician values.
void setupMagicianExtendedDemotionBB();

// Counts the refreshes of the piece values: what was decided with older
// values (the material table's entries) is stale.
extern unsigned pieceValuesGeneration;

namespace Zobrist {
// Rebuilds the pieceSquareTable rows of one piece type, both colours.
void setPST(PieceType pt, Value mg, Value eg);
}  // namespace Zobrist

#endif  // VORN_PIECEVALUES_H
