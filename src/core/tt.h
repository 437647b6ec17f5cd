// The transposition table: a power-of-two array of clusters, each one cache
// line of four 16-byte records, shared by all search threads without locks.
// A record keeps, for one position, a bound on its value, the depth
// searched, the best move and the static evaluation.
#ifndef VORN_TT_H
#define VORN_TT_H

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "types.h"

enum Bound { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// One stored position. The key field holds the upper 32 bits of the
// position key; the lower bits already chose the cluster.
//
// Every search thread reads and writes records without a lock: a record
// being rewritten while another thread reads it may be read half old, half
// new, which the search tolerates (it checks the move for legality before
// trusting it, and a wrong bound only costs search effort). Each field is
// still read and written whole, as a relaxed atomic: on common processors
// that is the plain load or store, and it keeps the race well defined.
struct TTRecord {
  void save(uint32_t k, Value v, Bound b, Depth d, Move m, uint8_t g, Value statV, Value statM) {
    store(key32, k);
    store(move16, uint16_t(m));
    store(bound, uint8_t(b));
    store(generation8, g);
    store(value16, int16_t(v));
    store(depth16, int16_t(d));
    store(staticValue16, int16_t(statV));
    store(staticMargin16, int16_t(statM));
  }
  void set_generation(uint8_t g) { store(generation8, g); }

  uint32_t key() const { return load(key32); }
  Move move() const { return Move(load(move16)); }
  Bound type() const { return Bound(load(bound)); }
  uint8_t generation() const { return load(generation8); }
  Value value() const { return Value(load(value16)); }
  Depth depth() const { return Depth(load(depth16)); }
  Value static_value() const { return Value(load(staticValue16)); }
  Value static_value_margin() const { return Value(load(staticMargin16)); }

 private:
  template <class T>
  static T load(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
  }
  template <class T>
  static void store(T& field, T v) {
    std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
  }

  uint32_t key32;
  uint16_t move16;
  uint8_t bound, generation8;
  int16_t value16, depth16, staticValue16, staticMargin16;
};

constexpr int ClusterSize = 4;

// Four records in one 64-byte cache line, so that a probe touches one line.
struct alignas(64) TTCluster {
  TTRecord data[ClusterSize];
};

static_assert(sizeof(TTRecord) == 16, "a record is 16 bytes");
static_assert(sizeof(TTCluster) == 64, "a cluster is one cache line");

// The cluster count is 32 bits wide, and the cluster index (low key bits)
// must stay clear of the verification bits (the upper 32): at most 2^31
// clusters.
constexpr uint64_t TT_MAX_CLUSTERS = uint64_t(1) << 31;
// A table of a large page or more is aligned on one, for which its
// allocation has that much room to spare.
constexpr uint64_t TT_LARGE_PAGE_SIZE = uint64_t(2) << 20;

// The clusters of a table of mbSize megabytes: the largest power of two of
// them that fits (one for 0), or 0 when the table cannot be had because it
// would need more clusters than an index reaches, or more bytes, with the
// room to align them, than a Size counts. Every step stays within Size,
// where a megabyte count shifted to bytes would wrap: it is a template on
// the size type so that the arithmetic of a 32-bit system can be checked
// on any machine.
template <class Size>
constexpr Size tt_cluster_count(Size mbSize) {
  static_assert(std::numeric_limits<Size>::digits >= 32, "a size holds at least 32 bits");
  constexpr int ClustersPerMbShift = 20 - std::countr_zero(sizeof(TTCluster));
  if (mbSize == 0)
    return 1;
  const Size mbFloor = std::bit_floor(mbSize);
  constexpr Size MaxBytes = std::numeric_limits<Size>::max() - Size(TT_LARGE_PAGE_SIZE);
  if (mbFloor > Size(TT_MAX_CLUSTERS >> ClustersPerMbShift) || mbFloor > MaxBytes >> 20)
    return 0;
  return mbFloor << ClustersPerMbShift;
}

class TranspositionTable {
 public:
  TranspositionTable() = default;
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Resizes to tt_cluster_count(mbSize) clusters; an unchanged count keeps
  // the contents.
  // Until it is first sized the table is its one built-in cluster, so that
  // a program that never sizes it (the book maker) probes and prefetches
  // within it too.
  // A failed allocation, or a size no table can have, ends the process
  // with status 1.
  void set_size(size_t mbSize);
  void clear();
  void new_search() { ++generation; }

  TTRecord* probe(Key key) const;
  void store(Key key, Value v, Bound b, Depth d, Move m, Value statV, Value statM);
  // Marks a record found by a probe as belonging to the current search.
  void refresh(TTRecord* tte) const { tte->set_generation(generation); }

  // The first record of the key's cluster: the low bits of the key index it.
  TTRecord* first_entry(Key key) const { return table[uint32_t(key) & (clusterCount - 1)].data; }
  // A cluster is one cache line: that line alone is warmed.
  void prefetch(Key key) const { __builtin_prefetch(first_entry(key)); }

  uint32_t cluster_count() const { return clusterCount; }
  uint8_t current_generation() const { return generation; }

 private:
  TTCluster builtIn{};  // the table of one cluster
  uint32_t clusterCount = 1;
  TTCluster* table = &builtIn;  // clusterCount clusters: builtIn, or inside mem, cache-line aligned
  void* mem = nullptr;
  uint8_t generation = 0;  // wraps after 256 searches
};

// The two tables: one per side in computer-against-computer play, else only
// TT_black. Every reader and writer goes through TT, the table in use.
extern TranspositionTable TT_black, TT_white;
extern TranspositionTable* TT;

#endif  // VORN_TT_H
