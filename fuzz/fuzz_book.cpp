// Opening books made from the input: the first byte chooses the game type
// (bits 0-2), its second start board (bit 3) and the heaviest move instead
// of a weighted one (bit 4); a second byte other than 0 makes one move of
// that start board first, the legal move of its number. The rest of the
// input is the book file, which is probed for the position, twice (the
// second probe finds the book open), and listed.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "book.h"
#include "fuzz_engine.h"
#include "movegen.h"
#include "position.h"
#include "uci.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  FuzzEngine::reset();
  const StartBoard& board = startBoards[(data[0] & 7) % GAME_TYPE_NB];
  select_game_type(board);
  const char* fen = (data[0] & 8) && board.openings[1].fen[0] ? board.openings[1].fen : board.openings[0].fen;
  const bool pickBest = data[0] & 16;

  Position pos;
  if (!pos.set(fen, nullptr))
    __builtin_trap();
  StateInfo st;
  const MoveList<LEGAL> firstMoves(pos);
  if (data[1] && firstMoves.size()) {
    const Move m = firstMoves.begin()[(data[1] - 1) % firstMoves.size()].move;
    CheckInfo ci(pos);
    pos.do_move(m, st, ci, pos.move_attacks_leader(m, ci));
  }

  const std::string name = "book.bin";
  {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 2), std::streamsize(size - 2));
  }
  PolyglotBook book(1);
  for (int probe = 0; probe < 2; ++probe) {
    const Move m = book.probe(pos, name, pickBest);
    if (m != MOVE_NONE && !MoveList<LEGAL>(pos).contains(m))
      __builtin_trap();
  }
  for (const BookEntry& e : book.entries(pos, name))
    (void)book_move_to_move(pos, e.move);
  return 0;
}
