// The game state: pieces by square, type and colour, piece lists, side to
// move, siege state, and the chain of state records that holds what make
// and unmake keep incrementally. The class is declared here with its
// members grouped by concern; the implementation is split by the same
// concerns over position.cpp (state, keys, copying, consistency),
// position_fen.cpp, position_display.cpp, position_rules.cpp (the moves
// that change piece types), position_move.cpp (make and unmake),
// position_siege.cpp, position_end.cpp (game end and draws),
// position_opening.cpp (the first move of each side),
// position_attacks.cpp (attacks and checks), position_legal.cpp (move
// legality) and position_see.cpp (static exchange evaluation).
#ifndef VORN_POSITION_H
#define VORN_POSITION_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "bitboard.h"
#include "rules.h"
#include "types.h"

struct Thread;
class Position;

// ---------------------------------------------------------------------------
// Siege tables

// Fixed tables of the siege rules and scores, filled once at start-up.
extern Bitboard siege1BoardHalf[2];      // white: ranks 1-4, black: ranks 5-8
extern Bitboard siegeSwordSquaresBB[2];  // [0]: squares with file + rank even
extern int siege1CaptiveValue;
extern int siege1PieceWeightOnCaptivePickup[PIECE_TYPE_NB];
extern Score siege1CaptivePickupValue[24];
extern const int SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS;
extern Score SIEGE1_TOWER_SQUARE_KNOCKOUT_BONUS_SCORE;
extern bool debugSiegeChecks;  // the captive-state checks print why they fail

// ---------------------------------------------------------------------------
// Move legality: debug switches and statistics counters (one set per
// thread, each counting the tests its own thread made)

extern bool debug_PL_Legal;  // pl_move_is_legal answers through the full cross-check
extern bool debug_demotion;  // a demotion whose victim has no lower type is reported
extern thread_local int pseudoLegalMoveCount;
extern thread_local int failedPseudoLegalMoves;
extern thread_local int failedPseudoLegalNormal;
extern thread_local int failedPseudoLegalDemotions;
extern thread_local int failedPseudoLegalPromotions;
extern thread_local int failedPseudoLegalExchanges;
extern thread_local int failedPseudoLegalSiege1;

// ---------------------------------------------------------------------------
// Static exchange evaluation: the order in which a side offers its pieces
// to an exchange, and a statistics counter

// Row 0: the piece types in their own order (0, 1, ..., 11); row 1: the
// order of a side with several leaders, cheapest first but the magicians
// right after the five cheapest types. Entries 12-15 are 0.
extern int SeePieceTypeOrder[2][16];
// Exchange evaluations that played a sequence of captures: a statistic,
// counted by each thread in its own counter, as one shared by every search
// thread would move its cache line between the cores at every exchange
// (64 bits, so a long analysis never wraps it).
extern thread_local int64_t seeCnt;

struct PieceValueType {
  int type;
  int value;
};

// Rebuilds row 1 of SeePieceTypeOrder from the current piece values.
void setSEECaptureOrder();

// ---------------------------------------------------------------------------
// Diagnostics switches and the consistency check's message

extern bool debugVornCount;    // pos_validate: more than one vorn-type piece per side
extern bool debugVornCapture;  // pos_validate: the side not to move's leader en prise
// Message left by the last failed pos_validate of this thread: each set-up
// reads the one it caused.
extern thread_local std::string posErrMsg;

// ---------------------------------------------------------------------------
// Hash keys

namespace Zobrist {
extern Key psq[PIECE_NB][SQUARE_NB];  // piece on square; by piece and count for material
extern Key side;
extern Key exclusion;
extern Key siege1CaptiveSquare[SQUARE_NB + 1];
extern Key siege2CaptiveSquare[SQUARE_NB + 1];
extern Key siegeTowers[SQUARE_NB + 1];

// Draws every key, copies the white piece values to black and builds the
// combined piece-square table.
void init();
}  // namespace Zobrist

// ---------------------------------------------------------------------------
// The state record of one ply. The fields up to and including `key` are
// copied by do_move; the rest are set afresh for every move.

struct StateInfo {
  Key materialKey;
  Value npMaterial[2];
  int halfmoveClock;
  int pliesSinceNull;
  ScoreSum psq;
  Score psqSiege;
  Key key;
  Bitboard checkersBB;
  PieceType capturedPieceType;
  PieceType originalPt;
  bool isSiege1Exchange;
  int siege2_color;
  int16_t isSiege2EnemyTransferKill;
  bool isSuccessfulDropoff;
  // What undo_move needs beyond the fields above to restore the position
  // exactly: the piece-list slots of the pieces taken off the board (the
  // captured or changed target, and the mover when it was promoted,
  // exchanged or walked into a tower), and the captive state before the
  // move (siege mode 1 in entry 0; mode 2 by the captive's colour).
  int capturedSlot;
  int moverSlot;
  Square prevCaptiveSquare[2];
  Square prevLastCaptiveSquare[2];
  bool prevCaptiveAlive[2];
  bool prevCaptiveReleased[2];
  StateInfo* previous;
};

// The fields do_move copies into the new record.
constexpr size_t StateCopySize = offsetof(StateInfo, key) + sizeof(Key);

// ---------------------------------------------------------------------------
// What the side to move needs to know about checks, built once per node.

struct CheckInfo {
  explicit CheckInfo(const Position& pos);

  Bitboard dcCandidates;                 // our pieces whose move may uncover an attack on their leader
  Bitboard pinned;                       // our pieces that shield our own leader
  Bitboard checkSquares[PIECE_TYPE_NB];  // squares from which a piece of that type attacks their leader
  // Their single leader is attacked already (only a set-up position can
  // show this): every move of ours then leaves or puts it in check.
  bool leaderAttacked;
};

// Siege win threats, used by the quiet-checks generator.
struct Siege1CheckInfo {
  explicit Siege1CheckInfo(const Position& pos);

  bool valid;
  Bitboard checkSquares[PIECE_TYPE_NB];
  Bitboard dcCandidates;
};

struct Siege2CheckInfo {
  explicit Siege2CheckInfo(const Position& pos);

  bool valid;
  Bitboard checkSquares[PIECE_TYPE_NB];
  Bitboard dcCandidates;
};

// ---------------------------------------------------------------------------

class Position {
 public:
  Position() = default;
  Position(const Position& pos) { *this = pos; }
  Position& operator=(const Position& pos);
  // A copy that still shares the source's state records; only for a copy
  // that is read and discarded at once.
  void bitwiseCopy(const Position& pos);

  // --- FEN text and set-up ---------------------------------------------
  // Replaces the position by the one the text describes, with the siege
  // settings of its tail; nothing outside the position changes. The reader
  // prints nothing: why a text is refused, and the option groups of its
  // tail that it skips, are appended to notes (when given) as lines, each
  // ending in a line break, for the caller to show. After a text that is
  // refused the position must be set again before use.
  bool set(const std::string& fenText, Thread* th, std::string* notes = nullptr);
  std::string fen(int letters = 9) const;
  static bool getSquaresFromString(std::istream& ss, const std::string& optionName, Bitboard& target,
                                   std::string& notes);
  static std::string getSquaresAsString(Bitboard b);

  // --- Board display ---------------------------------------------------
  // The board as text: the move m (unless MOVE_NONE) in short form, the
  // grid with tower marks, the side to move and the siege status; unless
  // statusOnly also the check, the FEN and the legal moves as the message
  // level asks.
  std::string pretty(Move m = MOVE_NONE, bool showLegalMoves = false, bool statusOnly = false) const;
  void displayBoardOnly() const;
  void displaySiege1Info() const;
  // The three-character glyph of the piece on m's origin (blanks if none).
  std::string move_piece(Move m) const;
  void displayMove(Move m) const;
  // 0: captive in the untouched tower; 1: tower breached, captive not yet
  // carried; 2: captive carried.
  int siege1StateNumber() const;

  // --- State and keys --------------------------------------------------
  void clear();
  void put_piece(Piece piece, Square s);

  Color side_to_move() const { return sideToMove; }
  Piece piece_on(Square s) const { return board[s]; }
  bool is_empty(Square s) const { return board[s] == NO_PIECE; }
  Bitboard pieces() const { return byTypeBB[NO_TYPE]; }
  Bitboard pieces(PieceType pt) const { return byTypeBB[pt]; }
  // The type sets, by piece type (index 0: every piece).
  const Bitboard* type_sets() const { return byTypeBB; }
  Bitboard pieces(PieceType pt1, PieceType pt2) const { return byTypeBB[pt1] | byTypeBB[pt2]; }
  Bitboard pieces(Color c) const { return byColorBB[c]; }
  Bitboard pieces(PieceType pt, Color c) const { return byTypeBB[pt] & byColorBB[c]; }
  Bitboard pieces(PieceType pt1, PieceType pt2, Color c) const {
    return (byTypeBB[pt1] | byTypeBB[pt2]) & byColorBB[c];
  }
  int piece_count(Color c, PieceType pt) const { return pieceCount[c][pt]; }
  const Square* piece_list(Color c, PieceType pt) const { return pieceList[c][pt]; }
  bool pieceOn(Square s, Color c, PieceType pt) const;
  int list_index(Square s) const { return index[s]; }

  Bitboard checkers() const { return st->checkersBB; }
  Key key() const { return st->key; }
  // The key after m as a plain move (the origin's piece to the destination,
  // taking what stands there): exact for plain moves, a guess for the
  // others. The search warms the table's cache line with it before making
  // the move.
  Key key_after(Move m) const {
    const Square from = from_square(m), to = to_square(m);
    const Piece pc = board[from], captured = board[to];
    Key k = st->key ^ Zobrist::side ^ Zobrist::psq[pc][from] ^ Zobrist::psq[pc][to];
    if (captured != NO_PIECE)
      k ^= Zobrist::psq[captured][to];
    return k;
  }
  Key material_key() const { return st->materialKey; }
  const ScoreSum& psq_score() const { return st->psq; }
  Score psq_siege_score() const { return st->psqSiege; }
  Value non_pawn_material(Color c) const { return st->npMaterial[c]; }
  const StateInfo* state() const { return st; }

  // The move line: the moves made since the last set-up or the start of a
  // search, each with whether it captured. It belongs to the position (a
  // search thread's copy has its own), and the first MOVE_LINE_SIZE moves
  // are kept.
  static constexpr int MOVE_LINE_SIZE = 200;
  // The most pieces a side may have in a set-up: far more than an army.
  static constexpr int MAX_SIDE_PIECES = 20;
  int line_length() const { return ml_ix; }
  Move line_move(int ply) const { return ply < std::min(ml_ix, MOVE_LINE_SIZE) ? ML[ply] : MOVE_NONE; }
  bool line_move_captured(int ply) const { return ply < std::min(ml_ix, MOVE_LINE_SIZE) && MoveIsCapture[ply]; }
  void start_move_line() { ml_ix = 0; }
  int start_ply() const { return startPly; }
  // The nodes made on this position (a copy starts at 0). Only the owning
  // thread counts, but the timer reads the counts of every search thread's
  // position, so the count is a relaxed atomic.
  int64_t nodes_searched() const {
    return std::atomic_ref<int64_t>(const_cast<int64_t&>(nodes)).load(std::memory_order_relaxed);
  }
  void set_nodes_searched(int64_t n) { std::atomic_ref<int64_t>(nodes).store(n, std::memory_order_relaxed); }
  Thread* this_thread() const { return ownerThread; }
  void set_this_thread(Thread* th) { ownerThread = th; }

  Key compute_key() const;
  Key compute_material_key() const;
  ScoreSum compute_psq_score() const;
  Value compute_non_pawn_material(Color c) const;
  void recompute_non_pawn_material(Color c) { st->npMaterial[c] = compute_non_pawn_material(c); }
  // Recomputes every derived quantity of the current record from the board:
  // keys, material, scores and checkers (for a board built piece by piece).
  void compute_state();
  // The scores of the current state from the board, with the piece values
  // now in force: after the values change (a search refreshes them), the
  // incremental scores would otherwise go on from the old ones.
  void recompute_scores() {
    st->psq = compute_psq_score();
    st->psqSiege = compute_psq_siege_score();
    recompute_non_pawn_material(WHITE);
    recompute_non_pawn_material(BLACK);
  }

  // Leaders: VORN, else VORN_ARCHER, else VORN_SWORD, else (under the
  // bondsmen-leaders rule) a BONDSMAN.
  Square vorn_square(Color c) const;
  PieceType getVornType(Color c) const;
  bool hasMultipleLeaders(Color c) const;
  int getLeaderPieceCount(Color c, int& others) const;
  bool hasVornTypePiece(Color c) const {
    return pieceCount[c][VORN] + pieceCount[c][VORN_ARCHER] + pieceCount[c][VORN_SWORD] > 0;
  }

  void flip();
  bool pos_validate(bool lastMoveDemotedBondsman = false) const;

  void setInitialCheckers();

  // Diagnostics
  void traceMoveStack(const char* title = nullptr) const;
  void displayPieceLists(bool all) const;
  void displayPL(PieceType pt, Color c, bool all) const;
  bool compareIntegrity(const Position& other, Move m) const;
  bool collectAndComparePieceBB(PieceType pt, Color c, bool& mismatch) const;
  bool boardIntact(Move m) const;
  void pushMoveStack(Move m);
  void popMoveStack();

  // --- Promotion, demotion and exchange rules --------------------------
  bool is_promotion_move(Square from, Square to) const;
  PieceType promotionType(Piece piece, Square to, Piece capturedPiece) const;
  bool is_demotion_move(Square from, Square to) const;
  PieceType demotionType(Piece piece) const;
  bool is_exchange_move(Square from, Square to) const;
  // Whether from-to is an exchange the generator makes: the exchange rule,
  // with a vorn sword exchanging with an archer only.
  bool formsExchange(Square from, Square to) const {
    return is_exchange_move(from, to) && (type_of(board[from]) != VORN_SWORD || type_of(board[to]) == ARCHER);
  }
  PieceType exchangeType(Piece piece, Piece targetPiece, PieceType& newMoverType) const;
  PieceType colorHasBasePromotablePieces(Color c) const;
  // The move type and siege kind of a from-to pair, as the move reader
  // classifies it.
  Move classify_move(Square from, Square to) const;
  void updateVariablePieceValues() const;

  // --- Siege modes -----------------------------------------------------
  // Intact tower squares of the active siege mode: they block like pieces.
  Bitboard towers() const {
    return do_siege1 ? siege1TowerBB : do_siege2 ? siege2TowerBB[WHITE] | siege2TowerBB[BLACK] : 0;
  }
  Square siege1_captive_square() const { return siege1CaptiveSquare; }
  Square siege1_last_captive_square() const { return siege1LastCaptiveSquare; }
  Bitboard siege1_tower_bb() const { return siege1TowerBB; }
  Bitboard siege1_tower_pickup_bb() const { return siege1TowerPickupBB; }
  Square siege2_captive_square(Color c) const { return siege2CaptiveSquare[c]; }
  Square siege2_last_captive_square(Color c) const { return siege2LastCaptiveSquare[c]; }
  Bitboard siege2_tower_start_bb(Color c) const { return siege2TowerBB[c]; }
  Bitboard siege2_tower_pickup_bb(Color c) const { return siege2TowerPickupBB[c]; }
  bool siege2_captive_alive(Color c) const { return siege2CaptiveAlive[c]; }
  bool siege2_captive_released(Color c) const { return siege2CaptiveReleased[c]; }
  const SiegeSettings& siege_settings() const { return siegeSettings; }
  // Mode 1: each side's win squares; mode 2: its drop-off squares.
  Bitboard siege1_win_bb(Color c) const { return siegeSettings.siege1WinBB[c]; }

  // The standard siege set-up of the active mode (the position's siege
  // settings and fields); with tablesDone false the siege score tables are
  // filled first, once, at start-up.
  void initSiege(bool tablesDone);
  // The siege kind a from-to pair of the given move type carries.
  SiegeType siegeTypeOf(Square from, Square to, MoveType mt) const;
  // A captive hand-over: with siege exchanges on, the holder of the
  // captive passes it to a friendly piece and nothing moves. It is neither
  // a capture nor an exchange.
  bool is_captive_handover(Move m) const {
    const Piece target = board[to_square(m)];
    return siege_type_of(m) == CAPTIVE_TRANSFER && type_of(m) != EXCHANGE && (do_siege1 || do_siege2) &&
           do_siege1_exchanges && target != NO_PIECE && color_of(target) == sideToMove;
  }
  bool isSiege1Win(Color& winner) const;
  bool isSiegeWin(Color& winner) const { return isSiege1Win(winner); }
  bool gameIsOver(Color& winner) const;
  bool isSiege1WinMove(Move m) const;
  bool isSiege1WinImminent(Color& c) const;
  bool enemyIsOneMoveFromSiege1Win() const;
  bool isSingleLeaderWalksIntoTower(Move m) const;
  bool isStandardSiege1TowerConfiguration() const;
  int siege1NTowerCornersIntact() const;
  int siege2NTowerCornersIntact() const;
  bool siege2TowerUntouched(Color c) const;

  Score compute_psq_siege_score() const;
  int scoreSiege1CaptiveHolder(Piece holder, Color c, bool trace) const;
  int scoreSiege1CaptiveHolder(Color c, bool trace) const;
  int scoreSiege2CaptiveHolder(Piece holder, Color perspective, Color captiveColor, bool trace) const;
  static int getSiege1CaptiveValue(Piece piece);

  bool verifySiege1Type(Move m) const;

  // --- Game end and draw rules ------------------------------------------
  // Either side has no leader left.
  bool noVorns() const;
  // Drawn by material or a siege deadlock, by the fifty-move rule, or (with
  // CheckRepetition) by a repetition since the last irreversible or null
  // move: the first one with ThreeFold false, the second with it true. The
  // reason of a draw goes to *reason when reason is given.
  template <bool CheckRepetition, bool ThreeFold>
  bool is_draw(std::string* reason = nullptr) const;
  // As is_draw, but never a draw for a position in which a side has no leader.
  template <bool CheckRepetition, bool ThreeFold>
  bool is_draw_gui(std::string* reason = nullptr) const;
  bool isDrawWithBasePromotionRule() const;
  // The middle-game value of the type of c's leader.
  Value getVornValue(Color c) const;

  // --- Opening moves ----------------------------------------------------
  // The first move of each side is not searched but drawn at random from
  // the safe opening moves of the game type, with a random safe answer.
  // The lists of safe moves hold at most this many.
  static constexpr int MAX_OPENING_MOVES = 300;
  // m neither moves the leader, nor walks a piece other than a magician into
  // an intact tower square, nor goes to a square the other side attacks, nor
  // loses material in the exchanges on its destination.
  bool isSafeOpeningMove(Move m) const;
  // m has the origin and destination of one of the fixed openings of siege
  // mode 2 (its move type and siege kind aside).
  bool isSiege2OpeningMove(Move m) const;
  // Writes the safe opening moves of the side to move for the game type
  // (fen: the text of the opening record in use) and returns their number;
  // moves of excludedType are left out, and moves must have room for
  // MAX_OPENING_MOVES.
  int findSafeOpeningMoves(Move* moves, PieceType excludedType, int type, const char* fen) const;
  // When the position is one of startBoard's opening boards with White to
  // move, or such a board after one white move: a random safe opening move,
  // and in reply a random safe answer to it (reply is left alone when there
  // is none). Else MOVE_NONE. With checkPosition false the position is
  // taken to be an opening board. The position is left as it was.
  Move openingMoveWithinFirst2Moves(Move& reply, const StartBoard& startBoard, bool checkPosition);
  // The same for the one opening record rec of startBoard.
  Move _openingMoveWithinFirst2Moves(Move& reply, const StartBoard& startBoard, const OpeningRec& rec,
                                     bool checkPosition);

  // --- Piece attacks ---------------------------------------------------
  Bitboard _attacks_from(Piece pc, Square s, const Bitboard& occ, bool flag) const;
  Bitboard __attacks_from(Piece pc, Square s, const Bitboard& occ, bool flag) const;
  Bitboard attackers_to(Square s, const Bitboard& occ) const;
  Bitboard _attackers_to(Square s, const Bitboard& occ, const Bitboard& candidates, Color c) const;
  Bitboard __attackers_to(Square s, const Bitboard& occ, const Bitboard& candidates, Color c) const;
  Bitboard sliding_attackers_to(Square s, const Bitboard& occ, bool ignoreTowers) const;
  Bitboard is_sliding_attacker_to(Square s, const Bitboard& occ, Color c, bool ignoreTowers) const;
  Square getSingleBondsmanSq(Color c, Square s) const;
  Bitboard magician_transfer_attacks_from(Piece pc, Square s) const;

  // --- Checks and threats to the leader ---------------------------------
  Piece piece_moved(Move m) const { return board[from_square(m)]; }
  template <bool FindPinned>
  Bitboard discovered_checkers() const;
  Bitboard pinned_pieces() const { return discovered_checkers<true>(); }
  Bitboard discovered_check_candidates() const { return discovered_checkers<false>(); }
  template <bool FindPinned>
  Bitboard siege1_discovered_checkers() const;
  bool move_attacks_leader(Move m, CheckInfo& ci) const;
  bool piece_moves(Move m) const;
  // The pieces of colour them able to capture a leader of type leader: all
  // but the magicians, and not the swords against a mount unless the rule
  // lets them.
  Bitboard capable_attackers(Color them, PieceType leader) const {
    Bitboard b = pieces(them) & ~(pieces(MAGICIAN1, MAGICIAN) | pieces(MAGICIAN2));
    if (!sword_can_capture_sliders && isMountPieceType(leader))
      b &= ~pieces(SWORD, VORN_SWORD);
    return b;
  }
  Bitboard getAttackMaskToLeader(Color c, const Move* m) const;
  Bitboard getAttackMaskToLeader2(Color c, Move m, Square k) const;
  Bitboard getAttackMaskToLeaderAfterMove(Color c, Move m, Square k) const;
  std::string getLeaderThreats(Bitboard attackers) const;
  // The pieces of the side that just moved that now attack the leader of
  // the side to move (the checkers), computed from scratch.
  Bitboard compute_checkers() const;

  // --- Move legality ----------------------------------------------------
  // The origin differs from the destination and holds a piece of the side
  // to move: the cheap shape test of a move read from input.
  bool is_valid_move(Move m) const;
  // Pseudo-legality of an arbitrary move (one the generator could have
  // produced here); the counting form feeds the statistics counters.
  bool is_tt_move_legal(Move m) const;
  bool _is_tt_move_legal(Move m) const;
  // A pseudo-legal move leaves the mover's leader safe; pinned must be
  // pinned_pieces().
  bool pl_move_is_legal(Move m, Bitboard pinned) const;
  // A piece of type pt on attackerSq could capture the piece on victimSq.
  bool canCapture(PieceType pt, Square attackerSq, Square victimSq) const;
  // The slow cross-check of pl_move_is_legal: make the move on a copy and
  // look for attackers of the mover's leader.
  bool PLLegalFullCheck(Move m, Bitboard pinned) const;

  // --- Static exchange evaluation ----------------------------------------
  // What the side making m gains, in middle-game units, once the captures
  // on the contested square are played out, each side taking with its
  // least valuable piece and free to stop; a loss is negative. The position
  // is left as it is.
  Value see(Move m) const;
  // 1 when m takes a piece worth at least the mover, else see(m).
  Value see_sign(Move m) const;
  // m takes a piece worth at least the mover: it cannot lose material.
  bool takes_at_least_its_worth(Move m) const;

  // --- Making and unmaking moves ----------------------------------------
  void do_move(Move m, StateInfo& newSt);
  void do_move(Move m, StateInfo& newSt, const CheckInfo& ci, bool moveIsCheck);
  void undo_move(Move m);
  template <bool Do>
  void do_null_move(StateInfo& backup);

 private:
  PieceType missingLeader(Color c) const;

  // The three routines of move_attacks_leader: against several leaders;
  // the moving piece against a single one; what the move's type and a
  // freed vorn add. The check test of every move made in the search and
  // the exchange evaluation below run at every node: their parts are split
  // for reading and inlined back into their one caller, as a call of each
  // costs a few percent of the search's speed.
  Square leader_left_without(Color c, Square s) const;
  bool attacks_last_leader(Move m, bool moves, Color released) const;
  [[gnu::always_inline]] inline bool piece_attacks_leader(Move m, CheckInfo& ci, Square k) const;
  [[gnu::always_inline]] inline bool move_type_attacks_leader(Move m, const CheckInfo& ci, Square k,
                                                              Color released) const;

  // The exchange evaluation in its two halves: the board as the exchange
  // sees it once m is made, or the value of m when no swap follows; then
  // the swap list over that view.
  struct SeeView;
  [[gnu::always_inline]] inline std::optional<Value> see_view(Move m, SeeView& v) const;
  [[gnu::always_inline]] inline Value see_swap(const SeeView& v) const;

  // Siege transitions made by do_move (step 7) and reversed by undo_move;
  // do_siege_move hands each transition to its own function.
  void do_siege_move(Move m, Piece mover, Piece captured, Key& k, StateInfo& newSt, bool& moverRemoved);
  void undo_siege_move(Move m);
  struct SiegeStep;
  void breach_tower(const SiegeStep& s);
  void vanish_into_tower(const SiegeStep& s);
  void siege1_move_captive(const SiegeStep& s, bool intoTower);
  void siege2_move_captives(const SiegeStep& s, bool intoTower);
  Color siege2_captive_carried_from(Square sq) const;
  Color siege2_carry_into_tower(const SiegeStep& s);
  void siege2_transfer(const SiegeStep& s);
  void siege2_pickup(const SiegeStep& s);
  void siege2_dropoff(const SiegeStep& s, Color carried, bool keyDone);
  // Opening moves: the board of the position is rec's start board (the
  // siege-1 tower untouched); or, with Black to move, it is that board after
  // one white move, which is taken back on trial to see.
  bool isOpeningBoard(const OpeningRec& rec) const;
  bool followsOneWhiteOpeningMove(const OpeningRec& rec);
  // Board, bitboards and piece lists only: remove_piece fills the freed
  // list slot with the list's last entry; insert_piece puts a piece back
  // into a given slot, moving that slot's occupant to the end; move_piece
  // keeps the slot. Vacated squares get list index 0, as after set-up.
  void remove_piece(Square s);
  void insert_piece(Piece pc, Square s, int slot);
  void move_piece(Square from, Square to);
  // The same with the keys, material and scores of the current record:
  // lift_piece returns the slot the piece had.
  int lift_piece(Square s, Key& k);
  void place_piece(Piece pc, Square s, Key& k);

 public:
  // Diagnostic record of the moves the search made since its root.
  Move moveStack[30];
  int moveStackCount;
  char _initialFen[800];

 private:
  Piece board[SQUARE_NB];
  Bitboard byTypeBB[PIECE_TYPE_NB];
  Bitboard byColorBB[2];
  int pieceCount[2][PIECE_TYPE_NB];
  // By colour and piece type (NO_TYPE to VORN_SWORD). A side has at most
  // MAX_SIDE_PIECES pieces when it is set up and gains at most one later
  // (its captive, freed as a vorn), so no list of a type can overflow,
  // whatever promotions, demotions and exchanges make of the pieces.
  Square pieceList[2][VORN_SWORD + 1][MAX_SIDE_PIECES + 1];
  int index[SQUARE_NB];
  StateInfo baseState;
  int64_t nodes;
  int startPly;
  Color sideToMove;
  Thread* ownerThread;
  StateInfo* st;

  Move ML[MOVE_LINE_SIZE];
  bool MoveIsCapture[MOVE_LINE_SIZE];
  int ml_ix;  // moves in the line, also those beyond its size

  // Siege mode 1
  Square siege1CaptiveSquare;      // NO_SQUARE while the captive is in the tower
  Square siege1LastCaptiveSquare;  // where the captive came from on the last carrying move
  Bitboard siege1TowerBB;          // intact tower squares
  Bitboard siege1TowerPickupBB;    // breached tower squares

  // Siege mode 2, by the captive's colour
  Square siege2CaptiveSquare[2];
  Square siege2LastCaptiveSquare[2];
  Bitboard siege2TowerBB[2];
  Bitboard siege2TowerPickupBB[2];
  bool siege2CaptiveAlive[2];
  bool siege2CaptiveReleased[2];

  SiegeSettings siegeSettings;
};

// ---------------------------------------------------------------------------
// FEN text helpers

// The board field of a FEN text: everything up to its first blank.
std::string extractFenBoard(const std::string& fenText);

// ---------------------------------------------------------------------------
// Free attack helpers

// Squares an attacker on s1 passes on its way to s2: the first-step squares
// of a two-step route (n = 2 or 3), else the squares between (n = -2).
Bitboard between_bb2(Square s1, Square s2, int& n);
// As between_bb2, but by the piece on s1: an assassin's passed square has
// n = 1; n = 0 is never returned with a set.
Bitboard between_bb3(const Position& pos, Square s1, Square s2, int& n);
Bitboard assassinExtraRange(const Position& pos, Square s, const Bitboard* occ);

// The leader's and the bondsman's reach: a warrior's two king steps plus
// the line-3 squares (all eight for the leader, the orthogonal four for the
// bondsman). The variants differ in which occupancy blocks which part.
Bitboard _attacks_bb_vorn(const Position& pos, Square s, const Bitboard& occ, bool flag);
Bitboard __attacks_bb_vorn(const Position& pos, Square s, const Bitboard& occ, bool flag);
Bitboard _attacks_bb_bondsman(const Position& pos, Square s, const Bitboard& occ, bool flag);
Bitboard __attacks_bb_bondsman(const Position& pos, Square s, const Bitboard& occ, bool flag);

// The line-3 squares of s reached through the blockers b: the rook-like and
// bishop-like lookups restricted to the squares at distance exactly 3.
inline Bitboard orthogonalLine3(Square s, Bitboard b) {
  return rook_line_attacks(s, b) & StepAttacksBB[BONDSMAN][s];
}

inline Bitboard diagonalLine3(Square s, Bitboard b) {
  return bishop_line_attacks(s, b) & StepAttacksBB[DIAGONAL3_ROW][s];
}

// The pieces of the type sets `types` (by piece type, both colours) whose
// reach can be blocked and that reach s when the squares of `blockers`
// block: assassins, the warrior part of warriors, bondsmen and vorns, and
// the line-3 parts, computed only when `test` meets the line-3 squares of
// s. Each reach is read from s itself, as every pattern is the same seen
// from either end.
inline Bitboard sliding_attackers_of(Square s, Bitboard blockers, const Bitboard* types, Bitboard test) {
  Bitboard attackers = (_attacks_bb_assassin(s, blockers) & types[ASSASSIN]) |
                       (attacks_bb_warrior(s, blockers) & (types[WARRIOR] | types[BONDSMAN] | types[VORN]));
  if (test & StepAttacksBB[BONDSMAN][s])
    attackers |= orthogonalLine3(s, blockers) & (types[BONDSMAN] | types[VORN]);
  if (test & StepAttacksBB[DIAGONAL3_ROW][s])
    attackers |= diagonalLine3(s, blockers) & types[VORN];
  return attackers;
}

// Every piece of the type sets that attacks s: the step movers and the
// blockable ones. The sets may differ from a board's, as when the exchange
// evaluation plays a sequence out on copies of them.
inline Bitboard attackers_of(Square s, Bitboard blockers, const Bitboard* types, Bitboard test) {
  return (StepAttacksBB[DIAGONAL1_ROW][s] & (types[SWORD] | types[VORN_SWORD])) |
         (StepAttacksBB[ARCHER][s] & (types[ARCHER] | types[VORN_ARCHER])) |
         (StepAttacksBB[ORTHOGONAL1_ROW][s] & types[MAGICIAN1]) |
         (StepAttacksBB[MAGICIAN][s] & (types[MAGICIAN] | types[MAGICIAN2])) |
         sliding_attackers_of(s, blockers, types, test);
}

// The reach of the pieces that add line moves to the warrior's two king
// steps: the bondsman (orthogonal line-3 squares) and, with Diagonals, the
// leader (all eight). The warrior part is blocked by wb, the line-3 parts by
// lb, each computed only when the test set meets its squares (all of them
// when test is everything).
template <bool Diagonals>
inline Bitboard lineMoverReach(Square s, Bitboard wb, Bitboard lb, Bitboard test) {
  Bitboard b = attacks_bb_warrior(s, wb);
  if (test & StepAttacksBB[BONDSMAN][s])
    b |= orthogonalLine3(s, lb);
  if (Diagonals && (test & StepAttacksBB[DIAGONAL3_ROW][s]))
    b |= diagonalLine3(s, lb);
  return b;
}

// The evaluation's form: warrior part blocked by occ, line-3 parts by the
// board; with flag, the line-3 parts only when occ meets one of them.
template <bool Diagonals>
inline Bitboard evaluationReach(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  const Bitboard lineSquares = StepAttacksBB[Diagonals ? VORN : BONDSMAN][s];
  const Bitboard test = flag && !(occ & lineSquares) ? 0 : ~Bitboard(0);
  return lineMoverReach<Diagonals>(s, occ | pos.towers(), pos.pieces() | pos.towers(), test);
}

// The evaluation's leader reach (see evaluationReach).
inline Bitboard attacks_bb_vorn(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  return evaluationReach<true>(pos, s, occ, flag);
}

// The evaluation's bondsman reach (see evaluationReach).
inline Bitboard attacks_bb_bondsman(const Position& pos, Square s, const Bitboard& occ, bool flag) {
  return evaluationReach<false>(pos, s, occ, flag);
}

inline Square Position::vorn_square(Color c) const {
  if (pieceCount[c][VORN])
    return pieceList[c][VORN][0];
  if (pieceCount[c][VORN_ARCHER])
    return pieceList[c][VORN_ARCHER][0];
  if (pieceCount[c][VORN_SWORD])
    return pieceList[c][VORN_SWORD][0];
  if (bondsmen_leaders && pieceCount[c][BONDSMAN])
    return pieceList[c][BONDSMAN][0];
  return NO_SQUARE;
}

// The leader's type, in the order of vorn_square.
inline PieceType Position::getVornType(Color c) const {
  const Square k = vorn_square(c);
  return k != NO_SQUARE ? type_of(board[k]) : missingLeader(c);
}

// Under the bondsmen-leaders rule every bondsman leads, so a side can have
// several leaders (and is then never in check).
inline bool Position::hasMultipleLeaders(Color c) const {
  const int bondsmen = pieceCount[c][BONDSMAN];
  return bondsmen_leaders && (bondsmen >= 2 || (bondsmen == 1 && hasVornTypePiece(c)));
}

inline bool Position::pieceOn(Square s, Color c, PieceType pt) const {
  for (int i = 0; i < pieceCount[c][pt]; ++i)
    if (pieceList[c][pt][i] == s)
      return true;
  return false;
}

#endif  // VORN_POSITION_H
