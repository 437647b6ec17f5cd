// The vocabulary every module speaks: colours, piece types and pieces,
// squares, the 16-bit move, search values, packed scores, depth and keys,
// the text forms of pieces and the piece-type predicates of the special-move
// rules. Header only; nothing here allocates or keeps state.
#ifndef VORN_TYPES_H
#define VORN_TYPES_H

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Assertions. Internal invariants only: input errors are answered with a
// message and never reach an assertion. The check names the condition, the
// function and the source module, and compiles out when NDEBUG is defined.

[[noreturn]] void assertion_failed(const char* condition, const char* function, const char* file);

#ifdef NDEBUG
#define VORN_ASSERT(c) ((void)0)
#else
#define VORN_ASSERT(c) ((c) ? (void)0 : assertion_failed(#c, __func__, __FILE__))
#endif

typedef uint64_t Key;
typedef uint64_t Bitboard;

// ---------------------------------------------------------------------------
// Rule switch read by the leader predicate below. It is defined, with the
// other rule switches, by the game-settings code; like them it changes only
// between searches.
extern int bondsmen_leaders;

// ---------------------------------------------------------------------------
// Colours, piece types and pieces

enum Color : int { WHITE = 0, BLACK = 1, NO_COLOR = 2 };

enum PieceType : int {
  NO_TYPE = 0,
  SWORD = 1,
  MAGICIAN1 = 2,
  ASSASSIN = 3,
  ARCHER = 4,
  MAGICIAN = 5,
  WARRIOR = 6,
  MAGICIAN2 = 7,
  BONDSMAN = 8,
  VORN = 9,
  VORN_ARCHER = 10,
  VORN_SWORD = 11,
  PIECE_TYPE_NB = 16  // every array indexed by piece type has 16 entries
};

// Piece = colour * 16 + piece type: white 1..11, black 17..27.
enum Piece : int { NO_PIECE = 0, PIECE_NB = 32 };

// clang-format off
enum Square : int {
  SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
  SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
  SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
  SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
  SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
  SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
  SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
  SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
  NO_SQUARE = 64,
  SQUARE_NB = 64
};
// clang-format on

enum File : int { FILE_A, FILE_B, FILE_C, FILE_D, FILE_E, FILE_F, FILE_G, FILE_H, FILE_NB };
enum Rank : int { RANK_1, RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8, RANK_NB };

// ---------------------------------------------------------------------------
// Moves. Bits 0-5 destination, 6-11 origin, 12-13 siege kind, 14-15 type.

enum Move : int { MOVE_NONE = 0, MOVE_NULL = 65 };

enum MoveType { NORMAL = 0, PROMOTION = 0x4000, DEMOTION = 0x8000, EXCHANGE = 0xC000 };

// Siege kinds are set only while a siege mode is on.
enum SiegeType { SIEGE_NORMAL = 0, CAPTIVE_DROPOFF = 0x1000, CAPTIVE_PICKUP = 0x2000, CAPTIVE_TRANSFER = 0x3000 };

struct MoveStack {
  Move move;
  int score;
};

inline bool operator<(const MoveStack& f, const MoveStack& s) { return f.score < s.score; }

// ---------------------------------------------------------------------------
// Values, packed scores, phase, scale factors and depth

enum Value : int {
  VALUE_ZERO = 0,
  VALUE_MATE = 30000,
  VALUE_INFINITE = 30001,
  VALUE_NONE = 30002,
  VALUE_MATE_LIMIT = VALUE_MATE - 100
};

// A middle-game and an end-game value in one int: mg * 65536 + eg. Scores
// are summed and negated as plain integers; both halves stay within +-32767.
enum Score : int { SCORE_ZERO = 0 };

enum Phase { PHASE_ENDGAME = 0, PHASE_MIDGAME = 128 };

enum ScaleFactor { SCALE_NORMAL = 64, SCALE_NONE = 255 };

// Depth counts half-plies.
enum Depth : int { DEPTH_ZERO = 0, ONE_PLY = 2, DEPTH_NONE = -254 };

// ---------------------------------------------------------------------------
// Arithmetic on the enumerations

#define ENABLE_BASE_OPERATORS_ON(T)                                  \
  constexpr T operator+(T d1, T d2) { return T(int(d1) + int(d2)); } \
  constexpr T operator-(T d1, T d2) { return T(int(d1) - int(d2)); } \
  constexpr T operator*(int i, T d) { return T(i * int(d)); }        \
  constexpr T operator*(T d, int i) { return T(int(d) * i); }        \
  constexpr T operator-(T d) { return T(-int(d)); }                  \
  inline T& operator+=(T& d1, T d2) { return d1 = d1 + d2; }         \
  inline T& operator-=(T& d1, T d2) { return d1 = d1 - d2; }         \
  inline T& operator*=(T& d, int i) { return d = T(int(d) * i); }

#define ENABLE_OPERATORS_ON(T)                                \
  ENABLE_BASE_OPERATORS_ON(T)                                 \
  inline T& operator++(T& d) { return d = T(int(d) + 1); }    \
  inline T& operator--(T& d) { return d = T(int(d) - 1); }    \
  constexpr T operator/(T d, int i) { return T(int(d) / i); } \
  inline T& operator/=(T& d, int i) { return d = T(int(d) / i); }

ENABLE_OPERATORS_ON(Value)
ENABLE_OPERATORS_ON(PieceType)
ENABLE_OPERATORS_ON(Piece)
ENABLE_OPERATORS_ON(Color)
ENABLE_OPERATORS_ON(Depth)
ENABLE_OPERATORS_ON(Square)
ENABLE_OPERATORS_ON(File)
ENABLE_OPERATORS_ON(Rank)
ENABLE_BASE_OPERATORS_ON(Score)

#undef ENABLE_OPERATORS_ON
#undef ENABLE_BASE_OPERATORS_ON

// Only the whole-score operations make sense on packed scores; the halves
// are read with mg_value and eg_value.
Score operator*(Score s1, Score s2) = delete;
Score operator/(Score s, int i) = delete;

constexpr Value operator+(Value v, int i) { return Value(int(v) + i); }
constexpr Value operator-(Value v, int i) { return Value(int(v) - i); }

constexpr Color operator~(Color c) { return Color(c ^ 1); }

// ---------------------------------------------------------------------------
// Text tables, indexed by piece code (colour * 16 + type)

constexpr const char* PieceToChar_vorn = " SGNAMWHFKJI     sgnamwhfkji";
constexpr const char* Output_PieceToChar_vorn = " SMNAMWMFKKK#*   smnamwmfkkk#*";
constexpr const char* Output_PieceToChar_vorn2 = "  -    +  AS      -    +  as";
constexpr const char* Output_PieceToChar_vorn3 = "           -               -";
constexpr const char* PieceToChar_chess = " PNBRQK  pnbrqk";

// clang-format off
constexpr const char* PieceTypeDesc[PIECE_TYPE_NB] = {
    "",         "Sword",    "Magician1", "Assassin", "Archer",     "Magician",
    "Warrior",  "Magician2", "Bondsman", "Vorn",     "Vorn_archer", "Vorn_sword",
    "?",        "?",        "?",         "?"};
// clang-format on

constexpr const char* ColorDesc[2] = {"WHITE", "BLACK"};

inline const char* white_or_black(Color color) {
  VORN_ASSERT(color == WHITE || color == BLACK);
  return ColorDesc[color & 1];
}

// ---------------------------------------------------------------------------
// Piece accessors

constexpr Piece piece_of(Color c, PieceType pt) { return Piece((c << 4) | pt); }

inline Color color_of(Piece p) {
  VORN_ASSERT(p != NO_PIECE);
  return Color(p >> 4);
}

constexpr PieceType type_of(Piece p) { return PieceType(p & 15); }

constexpr bool valid_piece_type(PieceType pt) { return pt >= SWORD && pt <= VORN_SWORD; }

// ---------------------------------------------------------------------------
// Piece-type predicates of the special-move rules

// The leader in any of its ranks; bondsmen lead too under the
// bondsmen-leaders rule.
inline bool isVornPieceType(PieceType pt) {
  return pt == VORN || pt == VORN_ARCHER || pt == VORN_SWORD || (pt == BONDSMAN && bondsmen_leaders);
}

// The leader in one of its own ranks (a leading bondsman is not one).
constexpr bool isVornRankType(PieceType pt) { return pt == VORN || pt == VORN_ARCHER || pt == VORN_SWORD; }

// The mounts: the types a sword may not capture unless the rule lets it.
constexpr bool isMountPieceType(PieceType pt) { return pt == WARRIOR || pt == BONDSMAN || pt == VORN; }

// The three magicians, which never capture.
constexpr bool isMagicianPieceType(PieceType pt) { return pt == MAGICIAN1 || pt == MAGICIAN || pt == MAGICIAN2; }

// Types a magician's demotion can lower.
constexpr bool isDemotionPieceType(PieceType pt) {
  return pt == ASSASSIN || pt == ARCHER || pt == MAGICIAN || pt == WARRIOR || pt == MAGICIAN2 || pt == BONDSMAN ||
         pt == VORN || pt == VORN_ARCHER;
}

// Types that can start an exchange.
constexpr bool isExchangePieceType(PieceType pt) {
  return pt == MAGICIAN || pt == VORN_ARCHER || pt == VORN_SWORD;
}

// Types that can promote by capturing.
constexpr bool isCapturePromotionPieceType(PieceType pt) {
  return pt == SWORD || pt == ASSASSIN || pt == ARCHER || pt == VORN_ARCHER || pt == VORN_SWORD;
}

// Types that promote on reaching the enemy base corner.
constexpr bool isBasePromotionPieceType(PieceType pt) {
  return pt == SWORD || pt == ASSASSIN || pt == ARCHER || pt == MAGICIAN || pt == VORN_ARCHER || pt == VORN_SWORD;
}

// ---------------------------------------------------------------------------
// Squares

constexpr bool is_ok(Square s) { return s >= SQ_A1 && s <= SQ_H8; }
constexpr File file_of(Square s) { return File(s & 7); }
constexpr Rank rank_of(Square s) { return Rank(s >> 3); }
constexpr Square make_square(File f, Rank r) { return Square((r << 3) | f); }

// The same file with the rank mirrored for Black: piece-square tables and
// board flipping read squares from the mover's side.
constexpr Square square_for_side(Color c, Square s) { return Square(int(s) ^ (int(c) * 56)); }

// Reads "e4" or "E4"; anything unreadable is NO_SQUARE. Characters after
// the second are ignored.
inline Square square_from_string(const std::string& text) {
  if (text.size() < 2)
    return NO_SQUARE;
  char f = text[0] >= 'A' && text[0] <= 'Z' ? char(text[0] - 'A' + 'a') : text[0];
  char r = text[1];
  if (f < 'a' || f > 'h' || r < '1' || r > '8')
    return NO_SQUARE;
  return make_square(File(f - 'a'), Rank(r - '1'));
}

// Lower-case text of a square ("e4"), "-" for no square.
inline std::string square_to_string(Square s) {
  return is_ok(s) ? std::string{char('a' + file_of(s)), char('1' + rank_of(s))} : std::string("-");
}

// ---------------------------------------------------------------------------
// Move accessors

constexpr Square to_square(Move m) { return Square(m & 0x3F); }
constexpr Square from_square(Move m) { return Square((m >> 6) & 0x3F); }
constexpr MoveType type_of(Move m) { return MoveType(m & 0xC000); }
constexpr SiegeType siege_type_of(Move m) { return SiegeType(m & 0x3000); }

// True for a real move: MOVE_NONE and MOVE_NULL have origin == destination.
constexpr bool is_ok(Move m) { return from_square(m) != to_square(m); }

constexpr Move make_move(Square from, Square to) { return Move(to | (from << 6)); }

constexpr Move make_move(Square from, Square to, MoveType type, SiegeType siege = SIEGE_NORMAL) {
  return Move(to | (from << 6) | siege | type);
}

// ---------------------------------------------------------------------------
// Score packing

constexpr Score pack_score(int mg, int eg) { return Score(mg * 65536 + eg); }

constexpr Value mg_value(Score s) { return Value((int(s) + 32768) >> 16); }

constexpr Value eg_value(Score s) { return Value(int16_t(uint16_t(unsigned(s) & 0xFFFF))); }

// The two halves of a score summed apart: a sum over a whole army (the
// material and piece-square score of a position) need not fit a packed
// half.
struct ScoreSum {
  int mg = 0, eg = 0;

  constexpr ScoreSum& operator+=(Score s) {
    mg += mg_value(s);
    eg += eg_value(s);
    return *this;
  }
  constexpr ScoreSum& operator-=(Score s) {
    mg -= mg_value(s);
    eg -= eg_value(s);
    return *this;
  }
  constexpr ScoreSum operator+(Score s) const { return ScoreSum(*this) += s; }
  constexpr ScoreSum operator-() const { return {-mg, -eg}; }
  bool operator==(const ScoreSum&) const = default;
};

#endif  // VORN_TYPES_H
