// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

extern char** environ;

namespace Serve {

namespace asio = boost::asio;

namespace {

// The file actions and attributes of a child's start, freed however the
// start goes.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string system_error(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------
// One child

EngineProcess::EngineProcess(asio::io_context& io, pid_t pid, int stdinFd, int stdoutFd, std::string folder)
    : pid_(pid), folder_(std::move(folder)), input_(io, stdinFd), output_(io, stdoutFd), killTimer_(io) {}

void EngineProcess::read_lines(LineHandler onLine, EndHandler onEnd) {
  onLine_ = std::move(onLine);
  onEnd_ = std::move(onEnd);
  read_next();
}

void EngineProcess::pause_reading() { paused_ = true; }

void EngineProcess::resume_reading() {
  paused_ = false;
  read_next();
}

void EngineProcess::read_next() {
  if (reading_ || outputEnded_ || (paused_ && !stopping_))
    return;
  reading_ = true;
  // The line end is read with the longest line, so that a line of the
  // longest length still passes.
  asio::async_read_until(output_, asio::dynamic_buffer(readBuffer_, MaxEngineLineBytes + 1), '\n',
                         [self = shared_from_this()](const boost::system::error_code& ec, std::size_t length) {
                           self->on_line(ec, length);
                         });
}

void EngineProcess::on_line(const boost::system::error_code& ec, std::size_t length) {
  reading_ = false;
  if (ec) {
    end_reading();
    return;
  }
  std::string_view line(readBuffer_.data(), length - 1);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  if (!stopping_ && onLine_)
    onLine_(line);
  readBuffer_.erase(0, length);
  read_next();
}

void EngineProcess::end_reading() {
  outputEnded_ = true;
  // The handlers are let go: what they hold (the session) need not wait
  // for the process to be reaped.
  EndHandler onEnd = std::move(onEnd_);
  onEnd_ = nullptr;
  onLine_ = nullptr;
  if (!stopping_ && onEnd)
    onEnd();
}

void EngineProcess::send_line(std::string_view line) {
  if (stopping_)
    return;
  inputQueue_.push_back(std::string(line) + "\n");
  pendingInput_ += inputQueue_.back().size();
  if (!writing_)
    write_next();
}

void EngineProcess::write_next() {
  if (inputQueue_.empty()) {
    if (closeInputWhenSent_) {
      boost::system::error_code ignored;
      input_.close(ignored);
    }
    return;
  }
  writing_ = true;
  asio::async_write(input_, asio::buffer(inputQueue_.front()),
                    [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                      self->writing_ = false;
                      self->pendingInput_ -= self->inputQueue_.front().size();
                      self->inputQueue_.pop_front();
                      if (ec) {
                        // The child has closed its input or is gone: what
                        // was queued for it has nowhere to go.
                        self->inputQueue_.clear();
                        self->pendingInput_ = 0;
                        boost::system::error_code ignored;
                        self->input_.close(ignored);
                        return;
                      }
                      self->write_next();
                    });
}

void EngineProcess::stop(std::chrono::milliseconds grace) {
  if (stopping_)
    return;
  stopping_ = true;
  if (exited_)
    return;
  // What the engine was not sent yet is dropped; the line being written
  // is finished, so that "quit" starts a line of its own.
  while (inputQueue_.size() > (writing_ ? 1u : 0u)) {
    pendingInput_ -= inputQueue_.back().size();
    inputQueue_.pop_back();
  }
  inputQueue_.push_back("quit\n");
  pendingInput_ += inputQueue_.back().size();
  closeInputWhenSent_ = true;
  if (!writing_)
    write_next();
  // Its output is read to its end and dropped, so that the engine is not
  // kept waiting on a full pipe while it quits.
  read_next();
  killTimer_.expires_after(grace);
  killTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    // Until it is reaped the process id is still this child's.
    if (!ec && !self->exited_)
      kill(self->pid_, SIGKILL);
  });
}

void EngineProcess::on_exit() {
  exited_ = true;
  killTimer_.cancel();
  boost::system::error_code ignored;
  input_.close(ignored);
  // The engine may have left files (its game backup, a log); it is gone,
  // so nothing writes there any more. Links are removed, not followed.
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  if (error)
    std::cerr << "vorn-serve: cannot remove " << folder_ << ": " << error.message() << std::endl;
}

// ---------------------------------------------------------------------------
// The pool

EnginePool::EnginePool(asio::io_context& io, std::string enginePath)
    // The child changes to its folder before the engine is looked up.
    : io_(io), enginePath_(std::filesystem::absolute(enginePath).string()), childSignals_(io, SIGCHLD) {
  // A child that has gone would otherwise end the server by SIGPIPE on the
  // next line written to it; the write fails instead. The children get the
  // default back as they start.
  std::signal(SIGPIPE, SIG_IGN);
  wait_for_child_signal();
}

EnginePool::~EnginePool() {
  for (auto& [pid, child] : children_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    child->on_exit();
  }
}

std::shared_ptr<EngineProcess> EnginePool::start(std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-serve-XXXXXX";
  if (!mkdtemp(folder.data())) {
    error = system_error(("cannot make a folder as " + folder).c_str(), errno);
    return nullptr;
  }
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    error = system_error("cannot make a pipe", errno);
    rmdir(folder.c_str());
    return nullptr;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    error = system_error("cannot make a pipe", errno);
    close(input[0]);
    close(input[1]);
    rmdir(folder.c_str());
    return nullptr;
  }

  // The child: its input and output are the pipes, its errors go nowhere,
  // it works in its folder and holds no other descriptor of the server (a
  // socket of another session above all). It takes no signal disposition
  // of the server's and sits in a process group of its own, so that a
  // Ctrl-C at the terminal reaches the server, which ends its engines in
  // order.
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
    sigaddset(&defaults, signal);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setsigmask(&setup.attributes, &mask);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  char* argv[] = {enginePath_.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, enginePath_.c_str(), &setup.actions, &setup.attributes, argv, environ);
  close(input[0]);
  close(output[1]);
  if (spawned != 0) {
    error = system_error(("cannot start " + enginePath_).c_str(), spawned);
    close(input[1]);
    close(output[0]);
    rmdir(folder.c_str());
    return nullptr;
  }
  auto child = std::make_shared<EngineProcess>(io_, pid, input[1], output[0], std::move(folder));
  children_.emplace(pid, child);
  return child;
}

void EnginePool::stop_all(std::function<void()> whenDone) {
  whenAllStopped_ = std::move(whenDone);
  for (auto& [pid, child] : children_)
    child->stop();
  if (children_.empty())
    asio::post(io_, [this] { reap(); });
}

void EnginePool::wait_for_child_signal() {
  childSignals_.async_wait([this](const boost::system::error_code& ec, int) {
    if (ec)
      return;
    reap();
    wait_for_child_signal();
  });
}

// One signal may stand for several children that ended: each is asked.
void EnginePool::reap() {
  for (auto it = children_.begin(); it != children_.end();) {
    const pid_t waited = waitpid(it->first, nullptr, WNOHANG);
    if (waited == it->first || (waited < 0 && errno == ECHILD)) {
      it->second->on_exit();
      it = children_.erase(it);
    } else
      ++it;
  }
  if (whenAllStopped_ && children_.empty()) {
    const std::function<void()> done = std::move(whenAllStopped_);
    whenAllStopped_ = nullptr;
    done();
  }
}

}  // namespace Serve
