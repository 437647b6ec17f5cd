// The specialised endgame evaluation: a side reduced to its bare leader
// against a side with material enough to win.
#ifndef VORN_ENDGAME_H
#define VORN_ENDGAME_H

#include "types.h"

class Position;

enum EndgameType { KXK };

// An evaluation function for one kind of endgame, by its winning side.
template <typename T>
struct EndgameBase {
  EndgameBase(Color c) : winningSide(c), weakerSide(~c) {}
  virtual ~EndgameBase() = default;
  Color color() const { return winningSide; }
  // The score of pos for its side to move.
  virtual T operator()(const Position& pos) const = 0;

  const Color winningSide, weakerSide;
};

template <EndgameType E>
struct Endgame : public EndgameBase<Value> {
  explicit Endgame(Color c) : EndgameBase<Value>(c) {}
  Value operator()(const Position& pos) const override;
};

// The bare-leader function of each winning side, shared by all threads.
extern Endgame<KXK> EvaluateKXK[2];

namespace EndGames {

// By the square of the lone leader: edges and corners high, the centre low.
extern const int MateTable[SQUARE_NB];
// By the distance between the two leaders.
extern const int DistanceBonus[8];
// The types whose distance to the lone leader counts, 0-terminated.
extern const PieceType KxK_MatePieceTypes[6];
// The order in which promotable pieces are driven to the enemy base.
extern int baseMatePriority[PIECE_TYPE_NB];

void init();

}  // namespace EndGames

#endif  // VORN_ENDGAME_H
