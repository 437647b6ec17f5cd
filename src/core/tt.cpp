#include "tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <sys/mman.h>

TranspositionTable TT_black, TT_white;
TranspositionTable* TT = &TT_black;

namespace {

constexpr size_t LargePageSize = size_t(TT_LARGE_PAGE_SIZE);
constexpr size_t PrefaultLimitMb = 1024;

[[noreturn]] void allocation_failed(size_t mbSize) {
  std::cerr << "Failed to allocate " << mbSize << "MB for transposition table." << std::endl;
  std::exit(EXIT_FAILURE);
}

}  // namespace

TranspositionTable::~TranspositionTable() { std::free(mem); }

// Zero-filled storage comes from calloc: fresh pages arrive zeroed from the
// system. A table too large for the cluster count or the address space is
// a failed allocation too.
// Probes land anywhere in the table, so with small pages nearly every one
// misses the address cache as well: the table asks for large pages where
// the system grants them on request.
void TranspositionTable::set_size(size_t mbSize) {
  const size_t newCount = tt_cluster_count(mbSize);
  if (newCount == 0)
    allocation_failed(mbSize);
  if (newCount == clusterCount)
    return;

  std::free(mem);
  mem = nullptr;
  builtIn = TTCluster{};
  table = &builtIn;
  clusterCount = 1;
  if (newCount == 1)
    return;

  // Room to align the array on a large page (a cache line at least)
  const size_t bytes = newCount * sizeof(TTCluster);
  const size_t alignment = bytes >= LargePageSize ? LargePageSize : sizeof(TTCluster);
  mem = std::calloc(bytes + alignment, 1);
  if (!mem)
    allocation_failed(mbSize);
  const uintptr_t mask = alignment - 1;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mem) + mask) & ~mask;
  table = reinterpret_cast<TTCluster*>(aligned);
  clusterCount = uint32_t(newCount);
#ifdef MADV_HUGEPAGE
  if (alignment == LargePageSize)
    madvise(table, bytes, MADV_HUGEPAGE);
#endif
  // A table of a usual size is made resident now rather than by the first
  // search, whose first probes would otherwise wait for the system to find
  // and clear its pages (tens of milliseconds of a short clock). A huge one
  // is left to come in as it is used, so that asking for it costs no
  // memory before a search needs it.
  if (mbSize <= PrefaultLimitMb)
    clear();
}

void TranspositionTable::clear() {
  std::memset(static_cast<void*>(table), 0, size_t(clusterCount) * sizeof(TTCluster));
}

// The first record of the cluster whose key field equals the upper 32 bits
// of the key, or null. Only those bits are compared: the search checks the
// stored move for legality before it trusts a hit.
TTRecord* TranspositionTable::probe(Key key) const {
  const uint32_t key32 = uint32_t(key >> 32);
  TTRecord* tte = first_entry(key);
  for (int i = 0; i < ClusterSize; ++i, ++tte)
    if (tte->key() == key32)
      return tte;
  return nullptr;
}

// Writes into an empty record or the record of the same position if the
// cluster has one (keeping its move when the new one is MOVE_NONE); else
// into the least valuable record: records of older searches that are not
// exact go first, and among comparable ones the shallowest, the earliest
// on ties.
void TranspositionTable::store(Key key, Value v, Bound b, Depth d, Move m, Value statV, Value statM) {
  const uint32_t key32 = uint32_t(key >> 32);
  TTRecord* tte = first_entry(key);
  TTRecord* replace = tte;

  for (int i = 0; i < ClusterSize; ++i, ++tte) {
    if (!tte->key() || tte->key() == key32) {
      if (m == MOVE_NONE)
        m = tte->move();
      replace = tte;
      break;
    }
    const int c1 = replace->generation() == generation ? 2 : 0;
    const int c2 = tte->generation() == generation || tte->type() == BOUND_EXACT ? -2 : 0;
    const int c3 = tte->depth() < replace->depth() ? 1 : 0;
    if (c1 + c2 + c3 > 0)
      replace = tte;
  }
  replace->save(key32, v, b, d, m, generation, statV, statM);
}
