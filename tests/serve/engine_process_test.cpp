// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Serve::EnginePool;
using Serve::EngineProcess;

// A scratch folder of the test's own, whose tmp/ takes the engines' folders
// (through TMPDIR), and an event loop to run the pool on.
class EngineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "vorn-engines-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    scratch = name;
    fs::create_directory(scratch / "tmp");
    const char* old = std::getenv("TMPDIR");
    oldTmp = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp)
      setenv("TMPDIR", oldTmp->c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(scratch);
  }

  // Runs the loop until done() holds, at most a while.
  bool run_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      io.restart();
      io.run_for(5ms);
    }
    return true;
  }

  // A stand-in for the engine: a shell script.
  std::string script(const std::string& name, const std::string& body) const {
    const fs::path path = scratch / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  // Starts an engine that collects its lines, and marks its end.
  std::shared_ptr<EngineProcess> start(EnginePool& pool) {
    std::string error;
    auto engine = pool.start(error);
    EXPECT_TRUE(engine) << error;
    if (engine)
      engine->read_lines([this](std::string_view line) { lines.emplace_back(line); }, [this] { ++ends; });
    return engine;
  }

  bool saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  bool tmp_is_empty() const { return fs::is_empty(scratch / "tmp"); }

  static bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

  boost::asio::io_context io;
  fs::path scratch;
  std::optional<std::string> oldTmp;
  std::vector<std::string> lines;
  int ends = 0;
};

// The engine works in a folder made for it, talks through its two pipes,
// writes its errors nowhere and holds no descriptor of the server's (here:
// a pipe left open across exec, as a socket could be). Stopped, it quits,
// is reaped and its folder goes.
TEST_F(EngineProcessTest, AnEngineRunsInItsFolderAndLeavesNothing) {
  int inherited[2];
  ASSERT_EQ(pipe(inherited), 0);
  struct stat inheritedPipe;
  ASSERT_EQ(fstat(inherited[0], &inheritedPipe), 0);
  const std::string inheritedName = "pipe:[" + std::to_string(inheritedPipe.st_ino) + "]";
  EnginePool pool(io, VORN_ENGINE_PATH);
  auto engine = start(pool);
  ASSERT_TRUE(engine);
  engine->send_line("isready");
  ASSERT_TRUE(run_until([&] { return saw("readyok"); }));

  const fs::path proc = "/proc/" + std::to_string(engine->pid());
  EXPECT_EQ(fs::read_symlink(proc / "cwd"), fs::path(engine->folder()));
  EXPECT_EQ(fs::path(engine->folder()).parent_path(), scratch / "tmp");
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "0").string().rfind("pipe:", 0), 0u);
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "1").string().rfind("pipe:", 0), 0u);
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "2"), "/dev/null");
  for (const fs::directory_entry& fd : fs::directory_iterator(proc / "fd")) {
    std::error_code ec;
    EXPECT_NE(fs::read_symlink(fd.path(), ec).string(), inheritedName) << fd.path();
  }
  close(inherited[0]);
  close(inherited[1]);

  const pid_t pid = engine->pid();
  const std::string folder = engine->folder();
  engine->stop();
  ASSERT_TRUE(run_until([&] { return engine->exited(); }));
  EXPECT_TRUE(gone(pid));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(tmp_is_empty());
  EXPECT_EQ(pool.running(), 0u);
  EXPECT_EQ(ends, 0);  // a stopped engine's end is not reported
}

// An engine that does not read "quit" is killed after the grace; the files
// it left go with its folder, and a link among them is removed, not
// followed.
TEST_F(EngineProcessTest, AnEngineThatDoesNotQuitIsKilledAndItsFilesRemoved) {
  std::ofstream(scratch / "keep.txt") << "outside";
  EnginePool pool(io, script("stubborn.sh",
                             "echo game > backup.txt; mkdir sub; echo x > sub/file\n"
                             "ln -s " +
                                 (scratch / "keep.txt").string() +
                                 " link\n"
                                 "echo written; exec sleep 60"));
  auto engine = start(pool);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(run_until([&] { return saw("written"); }));
  EXPECT_TRUE(fs::exists(fs::path(engine->folder()) / "sub" / "file"));

  const auto stopped = std::chrono::steady_clock::now();
  engine->stop(200ms);
  ASSERT_TRUE(run_until([&] { return engine->exited(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - stopped, 200ms);
  EXPECT_TRUE(gone(engine->pid()));
  EXPECT_TRUE(tmp_is_empty());
  EXPECT_TRUE(fs::exists(scratch / "keep.txt"));
}

// An engine that ends by itself is reported once, after its last line, and
// reaped with its folder removed.
TEST_F(EngineProcessTest, AnEngineThatEndsIsReportedAndReaped) {
  EnginePool pool(io, script("brief.sh", "echo bye; exit 3"));
  auto engine = start(pool);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(run_until([&] { return ends == 1 && engine->exited(); }));
  EXPECT_EQ(lines, std::vector<std::string>{"bye"});
  EXPECT_TRUE(tmp_is_empty());
  EXPECT_EQ(pool.running(), 0u);
  engine->stop();  // as a session does when its socket closes after
  io.restart();
  io.run_for(20ms);
  EXPECT_EQ(ends, 1);
}

// The longest line passes whole; a longer one ends the engine's output.
TEST_F(EngineProcessTest, AnEngineLineTooLongEndsTheOutput) {
  const std::string longest = std::to_string(Serve::MaxEngineLineBytes);
  const std::string over = std::to_string(Serve::MaxEngineLineBytes + 1);
  EnginePool pool(io, script("long.sh", "head -c " + longest +
                                            " /dev/zero | tr '\\0' x; echo\n"
                                            "head -c " +
                                            over +
                                            " /dev/zero | tr '\\0' y; echo\n"
                                            "exec sleep 60"));
  auto engine = start(pool);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(run_until([&] { return ends == 1; }));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(Serve::MaxEngineLineBytes, 'x'));
  engine->stop(100ms);
  ASSERT_TRUE(run_until([&] { return engine->exited(); }));
  EXPECT_TRUE(tmp_is_empty());
}

// While paused no line is passed on; the lines wait and come in order.
TEST_F(EngineProcessTest, PausedOutputWaits) {
  EnginePool pool(io, script("three.sh", "echo one; echo two; echo three; exec sleep 60"));
  std::string error;
  auto engine = pool.start(error);
  ASSERT_TRUE(engine) << error;
  engine->read_lines(
      [&](std::string_view line) {
        lines.emplace_back(line);
        engine->pause_reading();
      },
      [] {});
  ASSERT_TRUE(run_until([&] { return !lines.empty(); }));
  io.restart();
  io.run_for(100ms);
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
  engine->resume_reading();
  ASSERT_TRUE(run_until([&] { return lines.size() == 2; }));
  engine->resume_reading();
  ASSERT_TRUE(run_until([&] { return lines.size() == 3; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  engine->stop(100ms);
  ASSERT_TRUE(run_until([&] { return engine->exited(); }));
}

// Stopping them all waits for the last to be reaped.
TEST_F(EngineProcessTest, StoppingAllWaitsForEveryEngine) {
  EnginePool pool(io, VORN_ENGINE_PATH);
  auto first = start(pool), second = start(pool);
  ASSERT_TRUE(first && second);
  first->send_line("go infinite");
  EXPECT_EQ(pool.running(), 2u);
  bool done = false;
  pool.stop_all([&] { done = true; });
  ASSERT_TRUE(run_until([&] { return done; }));
  EXPECT_TRUE(first->exited() && second->exited());
  EXPECT_TRUE(gone(first->pid()) && gone(second->pid()));
  EXPECT_EQ(pool.running(), 0u);
  EXPECT_TRUE(tmp_is_empty());
}

// An engine that cannot start leaves no folder behind.
TEST_F(EngineProcessTest, AnEngineThatCannotStartLeavesNoFolder) {
  EnginePool pool(io, (scratch / "missing").string());
  std::string error;
  EXPECT_FALSE(pool.start(error));
  EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
  EXPECT_TRUE(tmp_is_empty());
  EXPECT_EQ(pool.running(), 0u);
}

// A pool that goes while engines still run kills and reaps them.
TEST_F(EngineProcessTest, APoolThatGoesEndsItsEngines) {
  pid_t pid = 0;
  {
    EnginePool pool(io, script("sleeper.sh", "exec sleep 60"));
    auto engine = start(pool);
    ASSERT_TRUE(engine);
    pid = engine->pid();
  }
  EXPECT_TRUE(gone(pid));
  EXPECT_TRUE(tmp_is_empty());
}

}  // namespace
