// The move picker: hands the search one pseudo-legal move at a time, the
// most promising first, and generates each category of moves only when the
// one before it is used up, so that a cutoff by the table move or a good
// capture costs no quiet-move generation. The search still tests each move
// for leaving its leader safe.
#ifndef VORN_MOVEPICK_H
#define VORN_MOVEPICK_H

#include "movegen.h"
#include "position.h"
#include "search_stack.h"
#include "types.h"

class History;

class MoveManager {
 public:
  // The main search (d > 0): the table move, good captures, killers, quiet
  // moves by history, then the captures that lose material; in check the
  // table move and the evasions.
  MoveManager(Position& pos, Move ttm, Depth d, const History& h, Search::Stack* ss, Value beta);
  // The quiescence search (d <= 0): captures, with quiet checks near the
  // horizon, quiet moves when quietsToo is set, and far below the horizon
  // only recaptures onto recaptureTarget (and siege-1 winning moves).
  MoveManager(Position& pos, Move ttm, Depth d, const History& h, Square recaptureTarget, bool quietsToo);
  // ProbCut: the captures whose exchange gains more than a piece of type
  // capturedPieceType is worth.
  MoveManager(Position& pos, Move ttm, const History& h, PieceType capturedPieceType);

  MoveManager(const MoveManager&) = delete;
  MoveManager& operator=(const MoveManager&) = delete;

  // The next move, MOVE_NONE when there are no more. The picker of a split
  // node is shared by its participants, who call this with the node's lock
  // held.
  Move get_next_move();

  // Insertion sort by descending score; equal scores keep their order.
  static void sort(MoveStack* first, MoveStack* last);

  // The buffer: the table move's slot, then the generated moves, with the
  // captures deferred as losing stored from the last entry downward. While
  // captures are picked, the slot, every capture and every deferred one may
  // be in the buffer at once, so it holds twice the longest list and one.
  static constexpr int BUFFER_SIZE = 2 * MAX_MOVES + 1;

 private:
  void generate_next_moves();
  void rate_captures();
  void rate_noncaptures();
  void rate_evasions();
  // A killer is a quiet move; one that is in the capture list of this node
  // was returned (or deferred) with the captures already.
  bool in_capture_list(Move m) const;
  void use_tt_move(Move ttm);

  Position& pos;
  const History& H;
  Search::Stack* ss;
  Depth depth;
  Move ttMove;
  MoveStack killers[2];
  Value captureThreshold;
  Square recaptureTarget;
  bool quietsToo;
  bool towerPenalised;
  int phase;
  MoveStack *cur, *lastMove, *lastNonCapture, *badCaptureEnd;
  MoveStack *captureBegin, *captureEnd;  // the capture list of phase 1
  MoveStack moves[BUFFER_SIZE];
};

#endif  // VORN_MOVEPICK_H
