#include "thread.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "misc.h"
#include "position.h"
#include "ucioption.h"

ThreadPool Threads;

namespace {

// The stack of a search thread: a line of the deepest ply holds a move
// picker (about 24 KB) in each of its frames, the quiescence plies below it
// included, which the default stack of a thread may not hold.
constexpr size_t SEARCH_THREAD_STACK_SIZE = size_t(64) << 20;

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
  for (Thread* th : threads) {
    th->terminate();
    delete th;
  }
  threads.clear();
}

void ThreadPool::read_uci_options() { VORN_ASSERT(int(Options["Threads"]) > 0); }

// Without threads (before init, after exit) no search runs.
void ThreadPool::wait_for_think_finished() {
  if (threads.empty())
    return;
  MainThread* th = main();
  std::unique_lock<std::mutex> lock(th->idleLock);
  while (th->thinking)
    idleCond.wait(lock);
}

void ThreadPool::start_to_get_best_move(const Position& pos, const Search::LimitsType& limits,
                                        const std::vector<Move>& searchMoves, Search::StateStackPtr states) {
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

  Search::set_root_moves(pos, searchMoves);

  MainThread* th = main();
  std::lock_guard<std::mutex> lock(th->idleLock);
  th->thinking = true;
  th->idleCond.notify_one();
}
