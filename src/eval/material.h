// The material table: per search thread, a small hash table of what
// depends only on the material on the board (the game phase, the weight of
// the space term, the material imbalance, and the endgame function of a
// bare leader against mating material), filled on first use.
#ifndef VORN_MATERIAL_H
#define VORN_MATERIAL_H

#include <cstdint>

#include "endgame.h"
#include "types.h"

class Position;

// A fixed-size table indexed by the low bits of a key, always replacing.
template <class Entry, int Size>
struct HashTable {
  static_assert((Size & (Size - 1)) == 0, "the size is a power of two");
  Entry* operator[](Key key) { return &table[uint32_t(key) & (Size - 1)]; }

 private:
  Entry table[Size] = {};
};

namespace Material {

// Non-sword material of both sides at and above which the game is in its
// middle game, and at and below which it is in its endgame.
constexpr int MidgameLimit = 20181;
constexpr int EndgameLimit = 8598;

struct Entry {
  bool specialized_eval_exists() const { return endgameEval != nullptr; }
  Value evaluate(const Position& pos) const { return (*endgameEval)(pos); }

  Key key;
  unsigned generation;  // of the piece values it was made with
  int16_t imbalance;
  EndgameBase<Value>* endgameEval;
  int spaceFactor;
  Phase gamePhase;
};

using Table = HashTable<Entry, 8192>;

// The entry of pos's material, filled on a miss. The pointer stays valid
// until the same slot is refilled by a later probe.
Entry* probe(const Position& pos, Table& table);

// The game phase alone: 128 in the middle game, 0 in the endgame.
Phase game_phase(const Position& pos);

// The table of the search thread that owns pos; a position of no search
// thread belongs to the command loop, which has a table of its own.
Table& table_of(const Position& pos);

// The search threads own their tables: the thread pool registers, as it
// starts, how the table of the thread that owns a position is found
// (nullptr for a position of no search thread).
using ThreadTableFinder = Table* (*)(const Position& pos);
void set_thread_table_finder(ThreadTableFinder find);

}  // namespace Material

#endif  // VORN_MATERIAL_H
