// The search threads. One main search thread runs each whole search while
// the command loop goes on reading input; the other threads sleep until a
// node deep enough has searched its first move, when it becomes a split
// node: the idle threads then take the node's remaining moves from its
// shared move picker, each on its own copy of the position, and a master
// whose workers are still busy helps them at their own split nodes. A timer
// thread polls the clock while a search runs. Threads are POSIX threads
// with a stack of their own size: a search line of the deepest ply keeps a
// move picker in every frame.
#ifndef VORN_THREAD_H
#define VORN_THREAD_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "material.h"
#include "position.h"
#include "search.h"
#include "types.h"

class MoveManager;
struct Thread;

// The most threads the pool holds: a split node records its workers as the
// bits of one 64-bit set.
constexpr int MAX_THREADS = 64;
// Split nodes a thread may have open at once, nested along its line.
constexpr int MAX_SPLIT_NODES_PER_THREAD = 8;

// A node whose remaining moves several threads search together. The
// master fills the fields before `lock` while no other thread can see the
// node; the fields after it are read and written under `lock`, except that
// the workers poll `alpha`, `cutoff` and `workersMask` without it.
// `cutoff`, which every participant polls at each of its nodes, has a cache
// line of its own: the move count and best value written at each move taken
// would otherwise take the line from every other core.
struct SplitNode {
  Position pos;                 // the position at the node, the copy each worker starts from
  Search::Stack* ss = nullptr;  // the master's stack entry of the node
  Depth depth = DEPTH_ZERO;
  Value beta = VALUE_ZERO;
  int nodeType = 0;  // the node kind of the search (root, principal variation or other)
  Thread* master = nullptr;
  Move nullThreat = MOVE_NONE;  // the reply that refuted the null move, if one was tried
  MoveManager* mp = nullptr;    // the master's move picker, shared by every participant
  SplitNode* parent = nullptr;  // the master's split node that was active when this one opened

  std::mutex lock;
  Position* activePositions[MAX_THREADS] = {};  // what each participant searches, null when idle
  std::atomic<uint64_t> workersMask{0};         // the participants still working, the master included
  int64_t nodes = 0;                            // the nodes of the participants that have finished
  std::atomic<Value> alpha{VALUE_ZERO};
  Value bestValue = VALUE_ZERO;
  Move bestMove = MOVE_NONE;
  int moveCount = 0;                            // moves taken from the picker so far
  alignas(64) std::atomic<bool> cutoff{false};  // a participant found a move that reaches beta
  // No participant has yet run out of moves (nor stopped): a thread that
  // falls idle may still find work here.
  std::atomic<bool> joinable{false};
};

struct Thread {
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // A helper's life: sleep until booked at a split node, search there, and
  // go back to sleep, until exit is set. A master entering it from its own
  // split node works there and at its workers' split nodes, and returns
  // when every worker of its node has finished.
  virtual void idle_loop();

  // Wakes the thread from its wait.
  void notify_one();
  // Sets exit, wakes the thread and waits for it to end.
  void terminate();

  // A split node in the chain from the one this thread works at, through
  // the ones it is nested in, has been cut off: the thread's work there is
  // worth nothing.
  bool cutoff_occurred() const;
  // The thread may be booked by master: it is idle, and when it waits at
  // a split node of its own, master is one of that node's workers (helping
  // them finishes its own node sooner).
  bool is_available_to(const Thread* master) const;
  // An idle thread joins the deepest split node that is still handing out
  // moves, among the latest ones of the threads it is available to, and
  // has room; true if it joined one. seenSplits: the pool's count of
  // joinable split nodes when this thread last looked.
  bool join_split_node(uint64_t& seenSplits);

  SplitNode splitNodes[MAX_SPLIT_NODES_PER_THREAD];
  // The material table of the positions this thread searches.
  std::unique_ptr<Material::Table> materialTable = std::make_unique<Material::Table>();
  int idx = 0;                     // index in the pool (0 = main search thread)
  std::atomic<int> deepestPly{0};  // deepest ply of a principal variation node this search
  std::mutex idleLock;
  std::condition_variable idleCond;
  // The split node the thread works at; set by the thread itself when it
  // splits and by the master that books it, under the pool's lock.
  SplitNode* activeSplit = nullptr;
  std::atomic<int> splitCount{0};  // open split nodes of this thread as master
  std::atomic<bool> searching{false};
  std::atomic<bool> exit{false};
  pthread_t handle{};
  bool started = false;
};

// Runs Search::get_best_move each time the pool hands it a search.
struct MainThread : Thread {
  void idle_loop() override;
  // Set by the pool to start a search, cleared by the thread when it is
  // back to waiting.
  std::atomic<bool> thinking{true};
};

// Calls Search::check_time every msec milliseconds while msec is not 0.
struct TimerThread : Thread {
  void idle_loop() override;
  // Sets the interval (0: no checks) and wakes the timer to use it at once.
  void set_interval(int ms);
  std::atomic<int> msec{0};
};

class ThreadPool {
 public:
  // Creates the timer and the main search thread, then reads the thread
  // options.
  void init();
  // Ends the timer and every search thread; no search may run.
  void exit();
  // The thread options: the split limits, and "Threads" search threads,
  // created with new indices or ended from the highest index. Only while no
  // search runs.
  void read_uci_options();

  MainThread* main() const { return static_cast<MainThread*>(threads.front()); }
  TimerThread* timer_thread() const { return timer; }
  size_t size() const { return threads.size(); }
  Thread* operator[](size_t i) const { return threads[i]; }

  // Some thread could be booked by master at a split node now.
  bool available_slave_exists(const Thread* master) const;
  Depth min_split_depth() const { return minSplitDepth; }
  int max_threads_per_split() const { return maxThreadsPerSplit; }

  // Makes the node a split node whose remaining moves the available
  // threads (at most "Max Threads per Split Point" with the master) search
  // with the master; returns the node's best value, with its move in
  // *bestMove, once every participant has finished. DryRun books nobody:
  // the master searches the split node alone.
  template <bool DryRun>
  Value split(Position& pos, Search::Stack* ss, Value alpha, Value beta, Value bestValue, Move* bestMove,
              Depth depth, Move nullThreat, int moveCount, MoveManager* mp, int nodeType);

  // The nodes searched so far by every thread of a running search: the
  // root position's count, what the finished workers of each open split
  // node handed in, and the counts of the positions searched there now.
  int64_t nodes_searched();

  // Hands a search of pos to the main search thread and returns at once:
  // waits for the previous search, copies the position, the limits and the
  // hooks the search reports through, takes a share of the states behind
  // the position and builds the root moves (the legal moves, or those of
  // searchMoves when it names any).
  void start_to_get_best_move(const Position& pos, const Search::LimitsType& limits,
                              const std::vector<Move>& searchMoves, Search::StateStackPtr states,
                              const Search::SearchHooks& hooks);
  // Returns once the main search thread waits for its next search.
  void wait_for_think_finished();

  // Idle threads sleep rather than spin.
  std::atomic<bool> useSleepingThreads{true};
  // Signalled by the main search thread whenever it goes back to waiting.
  std::condition_variable idleCond;
  // Taken while workers are booked and while split nodes open and close.
  std::mutex lock;
  // Split nodes opened with workers, whose moves threads that fall idle
  // may join in: what they look at before they take the lock to look.
  std::atomic<uint64_t> joinableSplits{0};

 private:
  std::vector<Thread*> threads;
  TimerThread* timer = nullptr;
  Depth minSplitDepth = Depth(8);
  int maxThreadsPerSplit = 5;
};

extern ThreadPool Threads;

#endif  // VORN_THREAD_H
