// SPDX-License-Identifier: GPL-3.0-or-later
// The engine children of the server: each runs in a folder of its own, made
// for it and removed after it, and talks through two pipes that the event
// loop reads and writes without waiting. The pool reaps every child as its
// end is signalled, and a child that will not quit is killed.
#ifndef VORN_SERVE_ENGINE_PROCESS_H
#define VORN_SERVE_ENGINE_PROCESS_H

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Serve {

// The longest line an engine prints that is passed on (its game texts are
// far shorter); a longer one ends the session.
constexpr std::size_t MaxEngineLineBytes = std::size_t(1) << 20;

// How long a child has to quit before it is killed.
constexpr std::chrono::milliseconds QuitGrace{1000};

class EngineProcess : public std::enable_shared_from_this<EngineProcess> {
 public:
  using LineHandler = std::function<void(std::string_view line)>;
  using EndHandler = std::function<void()>;

  EngineProcess(boost::asio::io_context& io, pid_t pid, int stdinFd, int stdoutFd, std::string folder);
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& folder() const { return folder_; }
  bool exited() const { return exited_; }

  // Reads the engine's lines, each without its line end, until its output
  // ends or a line is too long; then onEnd, once. Neither is called once
  // the engine is being stopped.
  void read_lines(LineHandler onLine, EndHandler onEnd);
  // While paused no line is read: the engine waits on its full pipe rather
  // than the server holding what a slow page has not taken yet.
  void pause_reading();
  void resume_reading();

  // Queues a line for the engine's input; the line end is added.
  void send_line(std::string_view line);
  // The bytes queued for the engine that it has not read yet.
  std::size_t pending_input() const { return pendingInput_; }

  // Asks the engine to quit, closes its input and kills it if it has not
  // ended after the grace. Nothing more is sent or passed on; the pool
  // reaps it. Once is enough: later calls do nothing.
  void stop(std::chrono::milliseconds grace = QuitGrace);

 private:
  friend class EnginePool;
  // Called by the pool once the child is reaped: the folder goes.
  void on_exit();
  void read_next();
  void on_line(const boost::system::error_code& ec, std::size_t length);
  void write_next();
  void end_reading();

  pid_t pid_;
  std::string folder_;
  boost::asio::posix::stream_descriptor input_, output_;
  boost::asio::steady_timer killTimer_;
  std::string readBuffer_;
  std::deque<std::string> inputQueue_;
  std::size_t pendingInput_ = 0;
  LineHandler onLine_;
  EndHandler onEnd_;
  bool reading_ = false, paused_ = false, outputEnded_ = false;
  bool writing_ = false, closeInputWhenSent_ = false;
  bool stopping_ = false, exited_ = false;
};

class EnginePool {
 public:
  // enginePath: the engine binary. Children's folders are made under
  // $TMPDIR, or /tmp.
  EnginePool(boost::asio::io_context& io, std::string enginePath);
  // Kills and reaps any child still running and removes its folder.
  ~EnginePool();
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // Starts an engine, or gives nothing with the reason in error.
  std::shared_ptr<EngineProcess> start(std::string& error);
  // The children not reaped yet, those being stopped among them.
  std::size_t running() const { return children_.size(); }
  // Stops every child; whenDone runs once the last is reaped.
  void stop_all(std::function<void()> whenDone);

 private:
  void wait_for_child_signal();
  void reap();

  boost::asio::io_context& io_;
  std::string enginePath_;
  boost::asio::signal_set childSignals_;
  std::map<pid_t, std::shared_ptr<EngineProcess>> children_;
  std::function<void()> whenAllStopped_;
};

}  // namespace Serve

#endif  // VORN_SERVE_ENGINE_PROCESS_H
