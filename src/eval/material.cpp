#include "material.h"

#include <memory>

#include "piecevalues.h"
#include "position.h"

namespace {

// The command loop's thread owns the one table there is until the search
// has threads of its own. It is large, so it lives on the heap.
const std::unique_ptr<Material::Table> MainTable = std::make_unique<Material::Table>();

// How the table of a search thread is found, once the threads have started.
Material::ThreadTableFinder ThreadTableOf = nullptr;

// The material of each side without its leader, which must not be
// negative: the leader's value is part of its side's material.
inline bool leaderInMaterial(const Position& pos, Color c) {
  return pos.non_pawn_material(c) - pos.getVornValue(c) >= 0;
}

// A bare leader against mating material: the weak side has nothing but its
// leader (no swords, no magician1s either), and the strong side has at least
// a sword's worth beside its leader, or, while pieces promote on the enemy
// base, any sword or magician1 that can go there.
bool is_KXK(const Position& pos, Color strong) {
  const Color weak = ~strong;
  if (pos.non_pawn_material(weak) != pos.getVornValue(weak) || pos.piece_count(weak, SWORD) ||
      pos.piece_count(weak, MAGICIAN1))
    return false;
  return pos.non_pawn_material(strong) - pos.getVornValue(strong) >= pieceValues[SWORD][0] ||
         (do_base_promotions && pos.piece_count(strong, SWORD) + pos.piece_count(strong, MAGICIAN1) > 0);
}

}  // namespace

namespace Material {

Phase game_phase(const Position& pos) {
  const int npm = pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK);
  if (npm >= MidgameLimit)
    return PHASE_MIDGAME;
  if (npm <= EndgameLimit)
    return PHASE_ENDGAME;
  return Phase((npm - EndgameLimit) * PHASE_MIDGAME / (MidgameLimit - EndgameLimit));
}

Entry* probe(const Position& pos, Table& table) {
  const Key key = pos.material_key();
  Entry* const e = table[key];
  // An entry holds what the piece values and rule switches decided; they
  // change only together with the values, which makes older entries stale.
  if (e->key == key && e->generation == pieceValuesGeneration)
    return e;

  *e = Entry();
  e->key = key;
  e->generation = pieceValuesGeneration;
  e->gamePhase = game_phase(pos);

  // A side without a leader (a set-up can make one, a siege win ends a game
  // with the pieces on the board) has no endgame to be driven into.
  if (pos.vorn_square(WHITE) != NO_SQUARE && pos.vorn_square(BLACK) != NO_SQUARE) {
    VORN_ASSERT(leaderInMaterial(pos, WHITE) && leaderInMaterial(pos, BLACK));
    for (Color strong = WHITE; strong <= BLACK; ++strong)
      if (is_KXK(pos, strong)) {
        e->endgameEval = &EvaluateKXK[strong];
        return e;
      }
  }

  // Space counts in crowded positions, the more the more archers and
  // magicians are on the board.
  const int npm = int16_t(pos.non_pawn_material(WHITE)) + int16_t(pos.non_pawn_material(BLACK));
  if (npm >= 2 * BondsmanValueMg + 15400) {
    const int n = pos.piece_count(WHITE, ARCHER) + pos.piece_count(BLACK, ARCHER) +
                  pos.piece_count(WHITE, MAGICIAN) + pos.piece_count(BLACK, MAGICIAN);
    e->spaceFactor = n * n;
  }
  return e;
}

void set_thread_table_finder(ThreadTableFinder find) { ThreadTableOf = find; }

Table& table_of(const Position& pos) {
  Table* const own = ThreadTableOf ? ThreadTableOf(pos) : nullptr;
  return own ? *own : *MainTable;
}

}  // namespace Material
