// The search threads: the pool with its main search thread, which runs one
// whole search at a time while the command loop goes on reading input, and
// the timer thread, which polls the clock while a search runs. Threads are
// POSIX threads with a stack of their own size: a search line of the
// deepest ply keeps a move picker in every frame.
#ifndef VORN_THREAD_H
#define VORN_THREAD_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "search.h"
#include "types.h"

class Position;

struct Thread {
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The thread's work: wait to be woken, run, go back to waiting, until
  // exit is set.
  virtual void idle_loop() = 0;

  // Wakes the thread from its wait.
  void notify_one();
  // Sets exit, wakes the thread and waits for it to end.
  void terminate();

  // The search from a split point of this thread was cut off by a sibling;
  // a single search thread has no split points.
  bool cutoff_occurred() const { return false; }

  int idx = 0;                    // index in the pool (0 = main search thread)
  std::atomic<int> deepestPly{0};  // deepest ply of a principal variation node this search
  std::mutex idleLock;
  std::condition_variable idleCond;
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
  // The thread options: until searches run on several threads the pool
  // keeps its one search thread, whatever "Threads" says.
  void read_uci_options();

  MainThread* main() const { return static_cast<MainThread*>(threads.front()); }
  TimerThread* timer_thread() const { return timer; }
  size_t size() const { return threads.size(); }
  bool available_slave_exists(const Thread*) const { return false; }

  // Hands a search of pos to the main search thread and returns at once:
  // waits for the previous search, copies the position and the limits,
  // takes a share of the states behind the position and builds the root
  // moves (the legal moves, or those of searchMoves when it names any).
  void start_to_get_best_move(const Position& pos, const Search::LimitsType& limits,
                              const std::vector<Move>& searchMoves, Search::StateStackPtr states);
  // Returns once the main search thread waits for its next search.
  void wait_for_think_finished();

  // Idle threads sleep rather than spin.
  std::atomic<bool> useSleepingThreads{true};
  // Signalled by the main search thread whenever it goes back to waiting.
  std::condition_variable idleCond;

 private:
  std::vector<Thread*> threads;
  TimerThread* timer = nullptr;
};

extern ThreadPool Threads;

#endif  // VORN_THREAD_H
