// The opening book: the book key of a position, the weighted and the best
// choice among a position's entries, files that cannot serve as a book
// (missing, empty, cut short, out of order, not a file), the search for a
// key among many, and the translation of book moves into the legal moves
// of every special kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book.h"
#include "game_setup.h"
#include "movegen.h"
#include "notation.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t TurnValue = 0xF8D626AAAF278509ULL;

// A folder of its own for each test, removed at the end.
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(::testing::TempDir()) / (std::string("vorn_book_") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  std::string write_book(const char* name, const std::vector<BookEntry>& entries) const {
    std::ofstream os(path(name), std::ios::binary);
    for (const BookEntry& e : entries)
      write_book_entry(os, e);
    return path(name);
  }

  std::string write_bytes(const char* name, size_t count) const {
    std::ofstream os(path(name), std::ios::binary);
    os << std::string(count, '\x01');
    return path(name);
  }

  // The legal moves of pos in generator order.
  static std::vector<Move> legal_moves(const Position& pos) {
    std::vector<Move> moves;
    for (const MoveStack& ms : MoveList<LEGAL>(pos))
      moves.push_back(ms.move);
    return moves;
  }

  RuleGuard rules;
  fs::path dir;
};

Position position_of(const char* game, const char* rules, const char* fen) {
  Position pos;
  EXPECT_TRUE(setup_game(pos, game, rules, fen)) << fen;
  return pos;
}

BookEntry entry(const Position& pos, Move m, uint16_t weight) {
  return BookEntry{book_key(pos), uint16_t(m), weight, 0};
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(BookTest, KeysOfTheSameBoardDifferByTheTurnValueAlone) {
  const Position white = position_of("magician", "", "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1");
  const Position black = position_of("magician", "", "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW b 0 1");
  EXPECT_EQ(book_key(white) ^ book_key(black), TurnValue);
}

// Adding a piece to a board (or putting another in its place) changes the
// key by the piece's value on its square: the published value for the
// twelve kinds of the published table, from kind 12 on the value of kind
// mod 12 rotated left by 16 bits.
TEST_F(BookTest, EachPieceAddsItsKindsValueOnItsSquare) {
  struct Case {
    const char* board;
    uint64_t value;
  };
  const Case cases[] = {
      {"k7/8/8/8/8/8/S7/7K w 0 1", 0x14ACBAF4777D5776ULL},   // white sword a2: kind 1, published
      {"k7/8/8/8/3H4/8/8/7K w 0 1", 0xC04D47267BBD1920ULL},  // white magician2 d4: kind 13
      {"k6f/8/8/8/8/8/8/7K w 0 1", 0xDF9D2924E97E6703ULL},   // black bondsman h8: kind 14
      // A white vorn sword in place of the white vorn on h1: kinds 21 and 17.
      {"k7/8/8/8/8/8/8/7I w 0 1", 0x44831FA8B9FA5DEFULL},
  };
  const Position bare = position_of("magician", "", "k7/8/8/8/8/8/8/7K w 0 1");
  for (const Case& c : cases)
    EXPECT_EQ(book_key(position_of("magician", "", c.board)) ^ book_key(bare), c.value) << c.board;
}

// ---------------------------------------------------------------------------
// The choice among a position's entries

// A position with one entry: its move, but for an entry of weight 0,
// which is played only as the heaviest.
TEST_F(BookTest, OneEntryGivesItsMoveUnlessItWeighsNothing) {
  struct Case {
    uint16_t weight;
    bool pickBest;
    bool played;
  };
  const Case cases[] = {{1, false, true}, {1, true, true}, {0, false, false}, {0, true, true}};
  const Position pos = position_of("magician", "", "");
  const Move m = legal_moves(pos)[3];
  for (const Case& c : cases) {
    const std::string book = write_book("one.bin", {entry(pos, m, c.weight)});
    PolyglotBook pb(1);
    EXPECT_EQ(pb.probe(pos, book, c.pickBest), c.played ? m : MOVE_NONE) << c.weight << " " << c.pickBest;
  }
}

// "Best Book Move" plays the last of the heaviest entries, whatever lighter
// entries come before or after it.
TEST_F(BookTest, BestMoveTakesTheLastOfTheHeaviestEntries) {
  const Position pos = position_of("magician", "", "");
  const std::vector<Move> moves = legal_moves(pos);
  const std::vector<std::vector<uint16_t>> cases = {{5, 9, 9}, {30, 10}, {1, 30, 29, 2}};
  const size_t heaviest[] = {2, 0, 1};
  for (size_t c = 0; c < cases.size(); ++c) {
    std::vector<BookEntry> entries;
    for (size_t i = 0; i < cases[c].size(); ++i)
      entries.push_back(entry(pos, moves[i], cases[c][i]));
    const std::string book = write_book(("best" + std::to_string(c) + ".bin").c_str(), entries);
    PolyglotBook pb(7);
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(pb.probe(pos, book, true), moves[heaviest[c]]) << "case " << c;
  }
}

// Without "Best Book Move" every entry is played in the share of probes its
// weight has of the position's total weight.
TEST_F(BookTest, RandomChoiceFollowsTheWeights) {
  struct Case {
    std::vector<uint16_t> weights;
    int probes;
  };
  const Case cases[] = {{{10, 30}, 4000}, {{5, 9, 9}, 4600}};
  const Position pos = position_of("magician", "", "");
  const std::vector<Move> moves = legal_moves(pos);
  for (const Case& c : cases) {
    std::vector<BookEntry> entries;
    int total = 0;
    for (size_t i = 0; i < c.weights.size(); ++i) {
      entries.push_back(entry(pos, moves[i], c.weights[i]));
      total += c.weights[i];
    }
    const std::string book = write_book("weights.bin", entries);
    PolyglotBook pb(11);
    std::vector<int> played(c.weights.size());
    for (int i = 0; i < c.probes; ++i) {
      const Move m = pb.probe(pos, book, false);
      const auto at = std::find(moves.begin(), moves.begin() + long(c.weights.size()), m);
      ASSERT_NE(at, moves.begin() + long(c.weights.size()));
      ++played[size_t(at - moves.begin())];
    }
    for (size_t i = 0; i < c.weights.size(); ++i) {
      const double expected = double(c.probes) * c.weights[i] / total;
      EXPECT_NEAR(played[i], expected, 0.1 * expected) << "weight " << c.weights[i];
    }
  }
}

// Many positions: the binary search finds the entries of the first, the
// last and every other key, and nothing for a position the book lacks.
TEST_F(BookTest, TheSearchFindsEveryKeyOfALargeBook) {
  Position pos = position_of("magician", "", "");
  std::vector<std::pair<Key, Move>> keyed;
  std::vector<BookEntry> entries;
  const std::vector<Move> rootMoves = legal_moves(pos);
  StateInfo st;
  for (Move m : rootMoves) {
    CheckInfo ci(pos);
    pos.do_move(m, st, ci, pos.move_attacks_leader(m, ci));
    const Move reply = legal_moves(pos).back();
    keyed.emplace_back(book_key(pos), reply);
    entries.push_back(entry(pos, legal_moves(pos).front(), 1));
    entries.push_back(entry(pos, reply, 2));
    pos.undo_move(m);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
  const std::string book = write_book("large.bin", entries);

  PolyglotBook pb(5);
  for (size_t i = 0; i < rootMoves.size(); ++i) {
    CheckInfo ci(pos);
    pos.do_move(rootMoves[i], st, ci, pos.move_attacks_leader(rootMoves[i], ci));
    EXPECT_EQ(pb.probe(pos, book, true), keyed[i].second);
    EXPECT_EQ(pb.entries(pos, book).size(), 2u);
    pos.undo_move(rootMoves[i]);
  }
  EXPECT_EQ(pb.probe(pos, book, true), MOVE_NONE);  // the start board itself is not in the book
}

// ---------------------------------------------------------------------------
// Files that cannot serve as a book

TEST_F(BookTest, BrokenFilesGiveNoMove) {
  const Position pos = position_of("magician", "", "");
  const Move m = legal_moves(pos)[0];
  const BookEntry good = entry(pos, m, 1);
  const BookEntry lower{good.key - 1, uint16_t(m), 1, 0};

  struct Case {
    std::string file;
    BookStatus status;
  };
  const std::string truncated = write_book("truncated.bin", {lower, good});
  fs::resize_file(truncated, 2 * BOOK_ENTRY_SIZE - 1);
  const Case cases[] = {
      {path("missing.bin"), BookStatus::UNREADABLE},
      {dir.string(), BookStatus::UNREADABLE},
      {write_bytes("empty.bin", 0), BookStatus::EMPTY},
      {write_bytes("short.bin", BOOK_ENTRY_SIZE - 1), BookStatus::TRUNCATED},
      {write_bytes("long.bin", BOOK_ENTRY_SIZE + 1), BookStatus::TRUNCATED},
      {truncated, BookStatus::TRUNCATED},
      {write_book("unsorted.bin", {good, lower}), BookStatus::UNSORTED},
  };
  for (const Case& c : cases) {
    PolyglotBook pb(1);
    EXPECT_EQ(pb.probe(pos, c.file, true), MOVE_NONE) << c.file;
    EXPECT_TRUE(pb.entries(pos, c.file).empty()) << c.file;
    EXPECT_EQ(pb.status(), c.status) << c.file;
    EXPECT_FALSE(pb.open(c.file.c_str())) << c.file;
  }
}

TEST_F(BookTest, AMissingBookGivesNoMoveUntilAReadableOneIsNamed) {
  const Position pos = position_of("magician", "", "");
  const Move m = legal_moves(pos)[2];
  const std::string book = write_book("book.bin", {entry(pos, m, 4)});
  PolyglotBook pb(2);
  EXPECT_EQ(pb.probe(pos, book, false), m);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pb.probe(pos, path("none.bin"), false), MOVE_NONE);
  EXPECT_EQ(pb.probe(pos, book, false), m);
  EXPECT_EQ(pb.probe(pos, "", false), MOVE_NONE);
}

// A book entry whose move is no legal move of its position (its squares
// name nothing, or the origin is empty) gives no move.
TEST_F(BookTest, AnEntryThatNamesNoLegalMoveGivesNoMove) {
  const Position pos = position_of("magician", "", "");
  const std::string book =
      write_book("illegal.bin", {entry(pos, make_move(SQ_A1, SQ_A8), 1), entry(pos, make_move(SQ_D4, SQ_D5), 1)});
  PolyglotBook pb(1);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(pb.probe(pos, book, false), MOVE_NONE);
}

// ---------------------------------------------------------------------------
// Book moves as legal moves

// A book move with only its two squares becomes the legal move with all
// its bits: the move type and the siege kind.
TEST_F(BookTest, BookSquaresBecomeTheLegalMoveOfEachKind) {
  struct Case {
    const char* game;
    const char* fen;
    const char* text;
    MoveType type;
    SiegeType siege;
  };
  const Case cases[] = {
      {"magician", "wfwwK3/w1sm4/wn6/a5A1/1ak4A/6NW/4MSW1/2AAWWFW w 3 1", "e2c4", DEMOTION, SIEGE_NORMAL},
      {"powermagician", "1w2Wa2/wksw4/2n4h/a1a1f2A/2w3SJ/1H1W3W/4ASN1/3A1WFW w 0 1", "h4h3", EXCHANGE,
       SIEGE_NORMAL},
      {"magician", "wf1wa3/wksm4/n1a4w/1N6/a2W2AA/2A1SW1K/4w2W/3AW1FW w 4 1", "b5b7", PROMOTION, SIEGE_NORMAL},
      {"rescuegeneral",
       "wfw1w3/2saa3/wn5k/5AW1/aah3HA/4N1FW/5SKW/1AA4W w 6 1 - Tower { d4 e4 d5 e5 } Breached { e4 } "
       "WinSquaresWhite { a4 } WinSquaresBlack { h5 }",
       "e3e4", NORMAL, CAPTIVE_PICKUP},
      {"rescuegeneral",
       "w1ws2W1/fw1a4/1n6/1aa5/1a2hAHW/4N3/2A2SkW/A4FKW b 8 1 e4 Tower { d4 e4 d5 e5 } Breached { e4 e5 } "
       "WinSquaresWhite { a4 } WinSquaresBlack { h5 }",
       "e4d2", NORMAL, CAPTIVE_TRANSFER},
      {"rescuevorn",
       "1Hw2a1W/1fs5/awnaw3/a4h2/1a4A1/5WN1/4AS2/1W1A1WWF w 11 1 - 1 h8 1 TowerWhite { h5 h6 } "
       "BreachedWhite { h5 } TowerBlack { a3 a4 } BreachedBlack { a4 } DropoffSquaresWhite { a1 } "
       "DropoffSquaresBlack { h8 }",
       "h8f6", NORMAL, CAPTIVE_DROPOFF},
  };
  for (const Case& c : cases) {
    const Position pos = position_of(c.game, "", c.fen);
    const Square from = square_from_string(std::string(c.text, 2));
    const Square to = square_from_string(std::string(c.text + 2, 2));
    const Move expected = make_move(from, to, c.type, c.siege);
    ASSERT_TRUE(MoveList<LEGAL>(pos).contains(expected)) << c.fen;
    EXPECT_EQ(book_move_to_move(pos, uint16_t(make_move(from, to))), expected) << c.fen;
    EXPECT_EQ(book_move_to_move(pos, uint16_t(expected)), expected) << c.fen;
  }
}

// A promotion and the declined plain move share their squares: the bits of
// the book move choose between them, and bits that fit neither give the
// move the move reader makes of the squares, the promotion.
TEST_F(BookTest, FurtherBitsChooseAmongMovesOfTheSameSquares) {
  const Position pos = position_of("magician", "", "2f5/1w1a4/A1m3W1/a5aA/7A/2wA2N1/1A4F1/3K1A2 w 0 1");
  const Move promotion = make_move(SQ_A6, SQ_A7, PROMOTION), declined = make_move(SQ_A6, SQ_A7);
  ASSERT_TRUE(MoveList<LEGAL>(pos).contains(promotion));
  ASSERT_TRUE(MoveList<LEGAL>(pos).contains(declined));
  EXPECT_EQ(book_move_to_move(pos, uint16_t(promotion)), promotion);
  EXPECT_EQ(book_move_to_move(pos, uint16_t(declined)), declined);
  EXPECT_EQ(book_move_to_move(pos, uint16_t(make_move(SQ_A6, SQ_A7, DEMOTION))), promotion);
  EXPECT_EQ(book_move_to_move(pos, uint16_t(make_move(SQ_A6, SQ_A7, EXCHANGE, CAPTIVE_PICKUP))), promotion);

  const std::string book = write_book("promotion.bin", {entry(pos, make_move(SQ_A6, SQ_A7, DEMOTION), 1)});
  PolyglotBook pb(1);
  EXPECT_EQ(pb.probe(pos, book, false), promotion);
}

}  // namespace
