// The transposition table: sizes, what a record keeps, the match on the
// upper key bits, the replacement order by generation, bound and depth, and
// the end of the process when a table cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tt.h"

namespace {

// Keys that share the cluster of a one-cluster table and differ in the
// upper 32 bits.
constexpr Key key_of(uint32_t upper, uint32_t lower = 0) { return Key(upper) << 32 | lower; }

const Move SomeMove = make_move(SQ_B1, SQ_C3);

void store_at_depth(TranspositionTable& tt, uint32_t upper, int depth, Bound b = BOUND_LOWER) {
  tt.store(key_of(upper), Value(upper), b, Depth(depth), SomeMove, VALUE_NONE, VALUE_ZERO);
}

// A one-cluster table holding the records of the given upper key bits.
void expect_cluster(const TranspositionTable& tt, std::initializer_list<uint32_t> present,
                    std::initializer_list<uint32_t> absent) {
  for (uint32_t k : present)
    EXPECT_NE(tt.probe(key_of(k)), nullptr) << "record " << k << " should be kept";
  for (uint32_t k : absent)
    EXPECT_EQ(tt.probe(key_of(k)), nullptr) << "record " << k << " should be gone";
}

TEST(TranspositionTableSize, LargestPowerOfTwoOfClusters) {
  const struct {
    size_t mb;
    uint32_t clusters;
  } cases[] = {{0, 1},         {1, 1u << 14},  {4, 1u << 16}, {32, 1u << 19},
               {33, 1u << 19}, {63, 1u << 19}, {64, 1u << 20}};
  for (const auto& c : cases) {
    TranspositionTable tt;
    tt.set_size(c.mb);
    EXPECT_EQ(tt.cluster_count(), c.clusters) << c.mb << " MB";
  }
}

// The size arithmetic where sizes are 32 bits wide (an i386 system) and
// where they are 64: a megabyte count shifted to bytes must not wrap, so
// that every usual size gets its table, and a table that the address space
// or the cluster index cannot hold is refused (0) rather than made small.
TEST(TranspositionTableSize, ClusterCountAtBothSizeWidths) {
  const struct {
    uint64_t mb;
    uint64_t clusters32, clusters64;
  } cases[] = {{0, 1, 1},
               {4, 1u << 16, 1u << 16},
               {32, 1u << 19, 1u << 19},
               {2048, 1u << 25, 1u << 25},
               {4095, 1u << 25, 1u << 25},
               {4096, 0, 1u << 26},
               {8192, 0, 1u << 27},
               {262143, 0, 1u << 31},
               {262144, 0, 0},
               {uint64_t(1) << 31, 0, 0},
               {UINT32_MAX, 0, 0},
               {UINT64_MAX, 0, 0}};
  for (const auto& c : cases) {
    if (c.mb <= UINT32_MAX) {
      EXPECT_EQ(tt_cluster_count<uint32_t>(uint32_t(c.mb)), c.clusters32) << c.mb << " MB at 32 bits";
    }
    EXPECT_EQ(tt_cluster_count<uint64_t>(c.mb), c.clusters64) << c.mb << " MB at 64 bits";
  }
}

// A table never sized (the book maker's) is one cluster that stores and
// probes as a sized one does; sizing it, down to one cluster again, starts
// empty.
TEST(TranspositionTableSize, UnsizedTableIsOneWorkingCluster) {
  TranspositionTable tt;
  EXPECT_EQ(tt.cluster_count(), 1u);
  for (uint32_t k = 1; k <= 5; ++k)
    store_at_depth(tt, k, 10);
  expect_cluster(tt, {2, 3, 4, 5}, {1});
  tt.set_size(1);
  expect_cluster(tt, {}, {2, 3, 4, 5});
  store_at_depth(tt, 6, 10);
  tt.set_size(0);
  EXPECT_EQ(tt.cluster_count(), 1u);
  expect_cluster(tt, {}, {6});
}

TEST(TranspositionTableSize, SameClusterCountKeepsTheContents) {
  TranspositionTable tt;
  tt.set_size(32);
  const Key key = 0xFEDCBA9876543210ULL;
  tt.store(key, Value(5), BOUND_UPPER, Depth(4), SomeMove, Value(7), Value(1));
  tt.set_size(33);
  EXPECT_NE(tt.probe(key), nullptr);
  // A new size is a new, empty table
  tt.set_size(64);
  EXPECT_EQ(tt.probe(key), nullptr);
  tt.store(key, Value(5), BOUND_UPPER, Depth(4), SomeMove, Value(7), Value(1));
  tt.set_size(4);
  EXPECT_EQ(tt.probe(key), nullptr);
}

// Resident memory of the process in kilobytes, or -1 where the system does
// not report it.
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return -1;
}

// The address and thread sanitizers map shadow memory for every
// allocation, so the table's untouched pages are not free under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ShadowingSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool ShadowingSanitizer = true;
#else
constexpr bool ShadowingSanitizer = false;
#endif
#else
constexpr bool ShadowingSanitizer = false;
#endif

// The largest size of the option is allocated without touching its pages:
// it costs neither time nor resident memory until the search fills it.
TEST(TranspositionTableSize, LargestOptionSizeIsAccepted) {
  if (ShadowingSanitizer)
    GTEST_SKIP() << "the sanitizer maps shadow memory for the whole table";
  if (tt_cluster_count(size_t(8192)) == 0)
    GTEST_SKIP() << "a 32-bit address space holds no table of that size";
  TranspositionTable tt;
  const long before = resident_kb();
  tt.set_size(8192);
  EXPECT_EQ(tt.cluster_count(), 1u << 27);
  const Key key = 0x0123456789ABCDEFULL;
  tt.store(key, Value(-3), BOUND_EXACT, Depth(2), SomeMove, VALUE_NONE, VALUE_ZERO);
  ASSERT_NE(tt.probe(key), nullptr);
  EXPECT_EQ(tt.probe(key)->value(), Value(-3));
  if (before >= 0) {
    EXPECT_LT(resident_kb() - before, 64 * 1024);
  }
  tt.set_size(4);
}

TEST(TranspositionTableSizeDeathTest, ImpossibleSizeEndsTheProcess) {
  TranspositionTable tt;
  EXPECT_EXIT(tt.set_size(size_t(1) << 30), ::testing::ExitedWithCode(1),
              "^Failed to allocate 1073741824MB for transposition table.\n$");
  EXPECT_EXIT(tt.set_size(SIZE_MAX), ::testing::ExitedWithCode(1),
              "Failed to allocate " + std::to_string(SIZE_MAX) + "MB");
  EXPECT_EXIT(tt.set_size(262144), ::testing::ExitedWithCode(1), "Failed to allocate 262144MB");
}

TEST(TranspositionTableRecord, KeepsWhatWasStored) {
  TranspositionTable tt;
  tt.set_size(4);
  tt.new_search();
  tt.new_search();
  const Key key = 0xA5A5A5A55A5A5A5AULL;
  const Move m = make_move(SQ_H8, SQ_A1, DEMOTION, CAPTIVE_TRANSFER);
  tt.store(key, Value(-29950), BOUND_UPPER, DEPTH_NONE, m, VALUE_NONE, Value(-120));
  const TTRecord* tte = tt.probe(key);
  ASSERT_NE(tte, nullptr);
  EXPECT_EQ(tte->key(), 0xA5A5A5A5u);
  EXPECT_EQ(tte->move(), m);
  EXPECT_EQ(tte->type(), BOUND_UPPER);
  EXPECT_EQ(tte->generation(), 2);
  EXPECT_EQ(tte->value(), Value(-29950));
  EXPECT_EQ(tte->depth(), DEPTH_NONE);
  EXPECT_EQ(tte->static_value(), VALUE_NONE);
  EXPECT_EQ(tte->static_value_margin(), Value(-120));
}

TEST(TranspositionTableRecord, ProbeMatchesTheUpperKeyBitsOnly) {
  TranspositionTable tt;
  tt.set_size(4);
  const Key key = 0x1122334455667788ULL;
  tt.store(key, Value(1), BOUND_EXACT, Depth(6), SomeMove, VALUE_NONE, VALUE_ZERO);
  // Same cluster (low bits as far as the mask reaches), other bits below 32 differ
  const Key lowVariant = key ^ (Key(1) << 31);
  EXPECT_EQ(tt.probe(lowVariant), tt.probe(key));
  // Upper bits differ in one place
  EXPECT_EQ(tt.probe(key ^ (Key(1) << 40)), nullptr);
}

TEST(TranspositionTableRecord, MoveNoneKeepsTheOldMoveOfTheSamePosition) {
  TranspositionTable tt;
  tt.set_size(4);
  const Key key = 0x0F0F0F0F12345678ULL;
  tt.store(key, Value(1), BOUND_LOWER, Depth(6), SomeMove, VALUE_NONE, VALUE_ZERO);
  tt.store(key, Value(2), BOUND_UPPER, Depth(8), MOVE_NONE, VALUE_NONE, VALUE_ZERO);
  const TTRecord* tte = tt.probe(key);
  ASSERT_NE(tte, nullptr);
  EXPECT_EQ(tte->move(), SomeMove);
  EXPECT_EQ(tte->value(), Value(2));
  EXPECT_EQ(tte->depth(), Depth(8));
  // A real move replaces it
  const Move other = make_move(SQ_A2, SQ_A3);
  tt.store(key, Value(3), BOUND_UPPER, Depth(2), other, VALUE_NONE, VALUE_ZERO);
  EXPECT_EQ(tt.probe(key)->move(), other);
}

TEST(TranspositionTableRecord, ClearEmptiesButKeepsTheGeneration) {
  TranspositionTable tt;
  tt.set_size(4);
  tt.new_search();
  const Key key = 0x7777777700000001ULL;
  tt.store(key, Value(1), BOUND_LOWER, Depth(6), SomeMove, VALUE_NONE, VALUE_ZERO);
  tt.clear();
  EXPECT_EQ(tt.probe(key), nullptr);
  EXPECT_EQ(tt.current_generation(), 1);
  TranspositionTable empty;
  empty.clear();  // no storage yet: nothing to do
}

// ---------------------------------------------------------------------------
// Replacement in a full cluster (a one-cluster table holds four records)

class TranspositionTableReplace : public ::testing::Test {
 protected:
  void SetUp() override { tt.set_size(0); }
  TranspositionTable tt;
};

TEST_F(TranspositionTableReplace, EmptyAndSamePositionSlotsAreTakenFirst) {
  store_at_depth(tt, 1, 2);
  store_at_depth(tt, 2, 40);
  store_at_depth(tt, 3, 40);
  expect_cluster(tt, {1, 2, 3}, {});
  store_at_depth(tt, 2, 1);  // the same position, though shallower
  EXPECT_EQ(tt.probe(key_of(2))->depth(), Depth(1));
  store_at_depth(tt, 4, 40);
  expect_cluster(tt, {1, 2, 3, 4}, {});
}

TEST_F(TranspositionTableReplace, CurrentSearchLosesItsShallowestEarliestRecord) {
  for (uint32_t k : {1u, 2u, 3u, 4u})
    store_at_depth(tt, k, k == 1 ? 10 : k == 4 ? 8 : 4);  // depths 10 4 4 8
  store_at_depth(tt, 5, 20);
  expect_cluster(tt, {1, 3, 4, 5}, {2});
}

TEST_F(TranspositionTableReplace, OlderSearchesGoFirstWhateverTheirDepth) {
  store_at_depth(tt, 1, 60);
  tt.new_search();
  for (uint32_t k : {2u, 3u, 4u})
    store_at_depth(tt, k, 2);
  store_at_depth(tt, 5, 2);
  expect_cluster(tt, {2, 3, 4, 5}, {1});
}

TEST_F(TranspositionTableReplace, ExactRecordsOfOlderSearchesAreSpared) {
  store_at_depth(tt, 1, 10);
  store_at_depth(tt, 2, 2, BOUND_EXACT);
  store_at_depth(tt, 3, 6);
  store_at_depth(tt, 4, 8);
  tt.new_search();
  store_at_depth(tt, 5, 20);
  expect_cluster(tt, {1, 2, 4, 5}, {3});
}

// The record of an old search made current again, by a refresh or by 256
// searches wrapping the generation, is kept over the older ones.
TEST_F(TranspositionTableReplace, RefreshAndGenerationWrap) {
  for (int wrap = 0; wrap < 3; ++wrap) {
    tt.clear();
    store_at_depth(tt, 1, 60);
    tt.new_search();
    for (uint32_t k : {2u, 3u, 4u})
      store_at_depth(tt, k, 2);
    if (wrap == 1)
      tt.refresh(tt.probe(key_of(1)));
    if (wrap == 2)
      for (int i = 0; i < 255; ++i)
        tt.new_search();
    store_at_depth(tt, 5, 2);
    if (wrap == 0)
      expect_cluster(tt, {2, 3, 4, 5}, {1});
    else
      expect_cluster(tt, {1, 3, 4, 5}, {2});
  }
}

TEST(TranspositionTableGlobal, TtDesignatesTheBlackTable) { EXPECT_EQ(TT, &TT_black); }

}  // namespace
