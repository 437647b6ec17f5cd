#include "thread.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "misc.h"
#include "position.h"
#include "ucioption.h"

ThreadPool Threads;

namespace {

// The stack of a search thread: a line of the deepest ply holds a move
// picker (about 24 KB) in each of its frames, the quiescence plies below it
// included, which the default stack of a thread may not hold.
constexpr size_t SEARCH_THREAD_STACK_SIZE = size_t(64) << 20;

// How many times an idle thread looks for work, yielding its core between
// looks, before it goes to sleep: about a millisecond on an idle core.
constexpr int IDLE_SPINS = 1000;

void* start_routine(void* thread) {
  static_cast<Thread*>(thread)->idle_loop();
  return nullptr;
}

// Starts the operating-system thread of th; a thread that cannot be
// created ends the process, as the engine cannot search without it.
template <class T>
T* new_thread(int idx) {
  T* th = new T();
  th->idx = idx;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, SEARCH_THREAD_STACK_SIZE);
  const int failed = pthread_create(&th->handle, &attr, start_routine, th);
  pthread_attr_destroy(&attr);
  if (failed) {
    std::cerr << "Failed to create thread number " << idx << std::endl;
    std::exit(1);
  }
  th->started = true;
  return th;
}

}  // namespace

// ---------------------------------------------------------------------------
// Threads

Thread::Thread() = default;

Thread::~Thread() { VORN_ASSERT(!started); }

void Thread::notify_one() {
  std::lock_guard<std::mutex> lock(idleLock);
  idleCond.notify_one();
}

void Thread::terminate() {
  {
    std::lock_guard<std::mutex> lock(idleLock);
    exit = true;
    idleCond.notify_one();
  }
  if (started)
    pthread_join(handle, nullptr);
  started = false;
}

bool Thread::cutoff_occurred() const {
  for (const SplitNode* sp = activeSplit; sp; sp = sp->parent)
    if (sp->cutoff.load(std::memory_order_relaxed))
      return true;
  return false;
}

bool Thread::is_available_to(const Thread* master) const {
  if (searching)
    return false;
  // The node a thread waits at is its latest: it helps only the threads
  // working there, or it could end up deep in unrelated work when its own
  // node is done.
  const int count = splitCount;
  return !count || (splitNodes[count - 1].workersMask & (uint64_t(1) << master->idx));
}

bool Thread::join_split_node(uint64_t& seenSplits) {
  // Nodes fill up and run out of moves but never gain room again: a thread
  // that found nothing looks again only once another node has opened.
  const uint64_t opened = Threads.joinableSplits.load(std::memory_order_relaxed);
  if (opened == seenSplits)
    return false;
  seenSplits = opened;

  // The pool, the open split nodes and the fields their masters filled are
  // stable under the pool's lock; each node's workers change under its own
  // lock too, so what is seen before that is looked at again under it.
  std::lock_guard<std::mutex> poolLock(Threads.lock);
  if (searching)
    return false;
  const uint64_t self = uint64_t(1) << idx;
  auto has_room = [&](const SplitNode& sp) {
    const uint64_t workers = sp.workersMask;
    return workers && !(workers & self) && sp.joinable && !sp.cutoff &&
           std::popcount(workers) < Threads.max_threads_per_split();
  };
  SplitNode* best = nullptr;
  for (size_t i = 0; i < Threads.size(); ++i) {
    Thread* th = Threads[i];
    const int count = th->splitCount;
    if (th == this || !count || !is_available_to(th))
      continue;
    SplitNode& sp = th->splitNodes[count - 1];
    if (has_room(sp) && (!best || sp.depth > best->depth))
      best = &sp;
  }
  if (!best)
    return false;
  std::lock_guard<std::mutex> spLock(best->lock);
  if (!has_room(*best))
    return false;
  best->workersMask |= self;
  activeSplit = best;
  searching = true;
  return true;
}

void Thread::idle_loop() {
  // Entered from split, the thread is the master of its latest split node
  // and is searching; entered at its start, it has no split node.
  SplitNode* const spMaster = splitCount ? activeSplit : nullptr;
  VORN_ASSERT(!spMaster || (spMaster->master == this && searching));
  uint64_t seenSplits = ~uint64_t(0);
  // Only a thread that has just worked looks for more: one that slept or
  // has just started waits to be booked, between searches too.
  bool lookForWork = spMaster;

  while (true) {
    // Wait for work, or for the workers of its own node to finish. With
    // sleeping threads switched off (during a search) an idle thread spins
    // instead, to start sooner when it is booked.
    while ((!searching && Threads.useSleepingThreads) || exit) {
      if (exit) {
        VORN_ASSERT(!spMaster);
        return;
      }
      // Before it sleeps, a thread looks for work a while: a split node
      // that still has moves (booking reaches only the threads idle when a
      // node opens), or a booking. In a search that splits often the next
      // one comes within microseconds, and a thread woken from its sleep
      // costs the master a system call and starts only when the scheduler
      // runs it.
      for (int spin = 0; lookForWork && spin < IDLE_SPINS && !searching && !exit; ++spin) {
        if ((spMaster && !spMaster->workersMask) || join_split_node(seenSplits))
          break;
        std::this_thread::yield();
      }
      if (searching || exit)
        continue;
      lookForWork = false;
      std::unique_lock<std::mutex> lock(idleLock);
      if (spMaster && !spMaster->workersMask)
        break;
      if (!searching && !exit)
        idleCond.wait(lock);
    }

    if (lookForWork && !searching && !exit && (!spMaster || spMaster->workersMask))
      join_split_node(seenSplits);

    if (searching) {
      VORN_ASSERT(!exit);
      SplitNode* sp;
      {
        std::lock_guard<std::mutex> lock(Threads.lock);
        VORN_ASSERT(searching);
        sp = activeSplit;
      }
      Position pos(sp->pos);
      pos.set_this_thread(this);
      Search::splitNodesLaunched.fetch_add(1, std::memory_order_relaxed);

      // The entries around the split node's, the node's own marked with
      // the split node; the rest start clear.
      Search::Stack stack[Search::STACK_SIZE] = {};
      std::memcpy(static_cast<void*>(stack), sp->ss - 1, 4 * sizeof(Search::Stack));
      stack[1].sp = sp;

      {
        std::lock_guard<std::mutex> lock(sp->lock);
        VORN_ASSERT(!sp->activePositions[idx]);
        sp->activePositions[idx] = &pos;
      }

      Search::search_split_node(pos, stack + 1);
      lookForWork = true;

      std::lock_guard<std::mutex> lock(sp->lock);
      VORN_ASSERT(searching);
      searching = false;
      sp->activePositions[idx] = nullptr;
      sp->workersMask &= ~(uint64_t(1) << idx);
      // It has run out of moves, or the node is done for: nobody else
      // need join.
      sp->joinable = false;
      sp->nodes += pos.nodes_searched();
      // The last worker wakes a sleeping master. The master cannot be
      // busy then: it helps only threads that still work for its node.
      if (Threads.useSleepingThreads && this != sp->master && !sp->workersMask) {
        VORN_ASSERT(!sp->master->searching);
        sp->master->notify_one();
      }
    }

    if (spMaster && !spMaster->workersMask)
      return;
  }
}

// Waits until the pool hands over a search, runs it, and says so when it
// is back to waiting: wait_for_think_finished returns on that signal.
void MainThread::idle_loop() {
  while (true) {
    {
      std::unique_lock<std::mutex> lock(idleLock);
      thinking = false;
      while (!thinking && !exit) {
        Threads.idleCond.notify_one();
        idleCond.wait(lock);
      }
    }
    if (exit)
      return;

    searching = true;
    Search::get_best_move();
    VORN_ASSERT(searching);
    searching = false;
  }
}

// The check runs with the timer's lock held, so that once the search has
// set the interval to 0 no check of that search is still running: the next
// search may then set its limits freely.
void TimerThread::idle_loop() {
  while (!exit) {
    std::unique_lock<std::mutex> lock(idleLock);
    if (!exit)
      timed_wait(idleCond, lock, msec ? int(msec) : INT_MAX);
    if (msec && !exit)
      Search::check_time();
  }
}

void TimerThread::set_interval(int ms) {
  std::lock_guard<std::mutex> lock(idleLock);
  msec = ms;
  idleCond.notify_one();
}

// ---------------------------------------------------------------------------
// The pool

void ThreadPool::init() {
  Material::set_thread_table_finder([](const Position& pos) -> Material::Table* {
    const Thread* th = pos.this_thread();
    return th ? th->materialTable.get() : nullptr;
  });
  useSleepingThreads = true;
  timer = new_thread<TimerThread>(0);
  threads.push_back(new_thread<MainThread>(0));
  read_uci_options();
}

void ThreadPool::exit() {
  wait_for_think_finished();
  timer->terminate();
  delete timer;
  timer = nullptr;
  std::vector<Thread*> ended;
  {
    std::lock_guard<std::mutex> poolLock(lock);
    ended.swap(threads);
  }
  for (Thread* th : ended) {
    th->terminate();
    delete th;
  }
}

// An idle thread that looks for a split node to join reads the pool under
// its lock: the pool changes under it too, and a thread leaves it before it
// is ended, as an ending thread may itself be waiting for the lock.
void ThreadPool::read_uci_options() {
  const size_t requested = size_t(int(Options["Threads"]));
  VORN_ASSERT(requested > 0);
  std::unique_lock<std::mutex> poolLock(lock);
  maxThreadsPerSplit = int(Options["Max Threads per Split Point"]);
  minSplitDepth = Depth(int(Options["Min Split Depth"]) * ONE_PLY);

  while (threads.size() < requested)
    threads.push_back(new_thread<Thread>(int(threads.size())));
  while (threads.size() > requested) {
    Thread* th = threads.back();
    threads.pop_back();
    poolLock.unlock();
    th->terminate();
    delete th;
    poolLock.lock();
  }
}

bool ThreadPool::available_slave_exists(const Thread* master) const {
  for (const Thread* th : threads)
    if (th != master && th->is_available_to(master))
      return true;
  return false;
}

template <bool DryRun>
Value ThreadPool::split(Position& pos, Search::Stack* ss, Value alpha, Value beta, Value bestValue, Move* bestMove,
                        Depth depth, Move nullThreat, int moveCount, MoveManager* mp, int nodeType) {
  VORN_ASSERT(pos.pos_validate());
  VORN_ASSERT(bestValue > -VALUE_INFINITE);
  VORN_ASSERT(bestValue <= alpha);
  VORN_ASSERT(alpha < beta);
  VORN_ASSERT(beta <= VALUE_INFINITE);
  VORN_ASSERT(depth > DEPTH_ZERO);

  Thread* const master = pos.this_thread();
  if (master->splitCount >= MAX_SPLIT_NODES_PER_THREAD)
    return bestValue;

  // The node is filled while no other thread can reach it: it becomes
  // visible with the booking below, under the locks.
  SplitNode& sp = master->splitNodes[master->splitCount];
  sp.parent = master->activeSplit;
  sp.master = master;
  sp.cutoff = false;
  sp.joinable = !DryRun;
  sp.workersMask = uint64_t(1) << master->idx;
  sp.depth = depth;
  sp.bestMove = *bestMove;
  sp.nullThreat = nullThreat;
  sp.alpha = alpha;
  sp.beta = beta;
  sp.nodeType = nodeType;
  sp.bestValue = bestValue;
  sp.mp = mp;
  sp.moveCount = moveCount;
  sp.pos = pos;
  std::fill(std::begin(sp.activePositions), std::end(sp.activePositions), nullptr);
  sp.nodes = 0;
  sp.ss = ss;
  ss->sp = &sp;
  Search::splitNodesStart.fetch_add(1, std::memory_order_relaxed);

  VORN_ASSERT(master->searching);
  master->activeSplit = &sp;

  int booked = 0;
  {
    std::lock_guard<std::mutex> poolLock(lock);
    std::lock_guard<std::mutex> spLock(sp.lock);
    for (Thread* th : threads) {
      if (DryRun || booked + 1 >= maxThreadsPerSplit)
        break;
      if (th == master || !th->is_available_to(master))
        continue;
      sp.workersMask |= uint64_t(1) << th->idx;
      th->activeSplit = &sp;
      th->searching = true;
      th->notify_one();
      ++booked;
    }
    // A master that booked nobody closes the node at once, before any
    // thread could join it; the others call idle threads to it.
    if (booked)
      joinableSplits.fetch_add(1, std::memory_order_relaxed);
    else
      sp.joinable = false;
    ++master->splitCount;
  }

  // The master works at its own node too, and at its workers' nodes while
  // it waits for them.
  if (booked || DryRun) {
    master->Thread::idle_loop();
    VORN_ASSERT(!master->searching);
  }

  std::lock_guard<std::mutex> poolLock(lock);
  std::lock_guard<std::mutex> spLock(sp.lock);
  master->searching = true;
  --master->splitCount;
  master->activeSplit = sp.parent;
  ss->sp = nullptr;
  pos.set_nodes_searched(pos.nodes_searched() + sp.nodes);
  *bestMove = sp.bestMove;
  return sp.bestValue;
}

template Value ThreadPool::split<false>(Position&, Search::Stack*, Value, Value, Value, Move*, Depth, Move, int,
                                        MoveManager*, int);
template Value ThreadPool::split<true>(Position&, Search::Stack*, Value, Value, Value, Move*, Depth, Move, int,
                                       MoveManager*, int);

int64_t ThreadPool::nodes_searched() {
  std::lock_guard<std::mutex> poolLock(lock);
  int64_t nodes = Search::RootPos.nodes_searched();
  for (Thread* th : threads)
    for (int i = 0; i < th->splitCount; ++i) {
      SplitNode& sp = th->splitNodes[i];
      std::lock_guard<std::mutex> spLock(sp.lock);
      nodes += sp.nodes;
      for (uint64_t workers = sp.workersMask; workers; workers &= workers - 1)
        if (const Position* active = sp.activePositions[__builtin_ctzll(workers)])
          nodes += active->nodes_searched();
    }
  return nodes;
}

// Without threads (before init, after exit) no search runs.
void ThreadPool::wait_for_think_finished() {
  if (threads.empty())
    return;
  MainThread* th = main();
  std::unique_lock<std::mutex> idle(th->idleLock);
  while (th->thinking)
    idleCond.wait(idle);
}

void ThreadPool::start_to_get_best_move(const Position& pos, const Search::LimitsType& limits,
                                        const std::vector<Move>& searchMoves, Search::StateStackPtr states,
                                        const Search::SearchHooks& hooks) {
  wait_for_think_finished();

  Search::SearchTime = Time::monotonic_now();
  Search::Signals.stopAtPonderhit = false;
  Search::Signals.onFirstMove = false;
  Search::Signals.stop = false;
  Search::Signals.rootFailLow = false;
  Search::Signals.firstIterationDone = false;

  Search::RootPos = pos;
  Search::RootPos.set_this_thread(main());
  Search::Limits = limits;
  Search::SetupStates = std::move(states);
  Search::Hooks = hooks;

  Search::set_root_moves(pos, searchMoves);

  MainThread* th = main();
  std::lock_guard<std::mutex> idle(th->idleLock);
  th->thinking = true;
  th->idleCond.notify_one();
}
