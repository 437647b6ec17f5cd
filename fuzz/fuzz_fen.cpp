// FEN texts under every game type and rule set: the first three bytes of an
// input choose the game type and the rules (see FuzzEngine::choose_rules),
// the rest up to its first line break is the text. An accepted text is
// taken through what the engine does with a set-up position: its board and
// FEN, its moves made and taken back, and its evaluation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "evaluate.h"
#include "fuzz_engine.h"
#include "movegen.h"
#include "position.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  FuzzEngine::reset();
  FuzzEngine::choose_rules(data[0], data[1], data[2]);
  std::string fen = FuzzEngine::text(data + 3, size - 3);
  fen = fen.substr(0, fen.find('\n'));

  Position pos;
  if (!pos.set(fen, nullptr))
    return 0;
  pos.updateVariablePieceValues();
  pos.recompute_scores();
  (void)pos.pretty(MOVE_NONE, true, false);

  // The text the position writes is one the reader accepts.
  Position again;
  if (!again.set(pos.fen(), nullptr))
    __builtin_trap();

  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    CheckInfo ci(pos);
    StateInfo st;
    pos.do_move(ms.move, st, ci, pos.move_attacks_leader(ms.move, ci));
    (void)MoveList<LEGAL>(pos).size();
    pos.undo_move(ms.move);
  }

  if (do_siege1)
    pos.scoreSiege1CaptiveHolder(WHITE, false);
  else if (do_siege2)
    for (Color c = WHITE; c <= BLACK; ++c) {
      const Square cs = pos.siege2_captive_square(c);
      pos.scoreSiege2CaptiveHolder(cs == NO_SQUARE ? NO_PIECE : pos.piece_on(cs), WHITE, c, false);
    }
  (void)Eval::trace(pos);
  return 0;
}
