// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "misc.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of the test's own, removed with everything in it.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "vorn-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder = name;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string path(const std::string& name) const { return (folder / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string contents(const std::string& name) const {
    std::ostringstream text;
    text << std::ifstream(path(name), std::ios::binary).rdbuf();
    return text.str();
  }

  fs::path folder;
};

// A file of exactly the bound is read whole, one byte more is not read at
// all; a FIFO is neither read nor appended to, and neither waits for the
// other end; a folder is no file, a missing file cannot be opened. An
// append creates a missing file, but not through a link to no file.
TEST_F(FilesTest, OnlyRegularFilesWithinTheBoundAreRead) {
  write("bound.txt", std::string(100, 'x'));
  write("over.txt", std::string(101, 'x'));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");
  const struct {
    const char* name;
    FileRead expected;
  } cases[] = {{"bound.txt", FileRead::READ},
               {"over.txt", FileRead::TOO_LARGE},
               {"fifo", FileRead::NOT_REGULAR},
               {"folder", FileRead::NOT_REGULAR},
               {"missing.txt", FileRead::CANNOT_OPEN}};
  for (const auto& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(read_whole_file(path(c.name), 100, text), c.expected) << c.name;
    EXPECT_EQ(text, c.expected == FileRead::READ ? std::string(100, 'x') : "") << c.name;
  }

  EXPECT_FALSE(append_to_file(path("fifo"), "log\n"));
  fs::create_symlink("nowhere.txt", folder / "dangling.txt");
  EXPECT_FALSE(append_to_file(path("dangling.txt"), "log\n"));
  EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
  EXPECT_TRUE(append_to_file(path("log.txt"), "one\n"));
  EXPECT_TRUE(append_to_file(path("log.txt"), "two\n"));
  EXPECT_EQ(contents("log.txt"), "one\ntwo\n");
}

// A scratch file left by a writer that was killed before its rename is
// removed by the next replacement of the same file; the scratch of a
// writer still running, one of another file, and anything that is no
// regular file stay.
TEST_F(FilesTest, ReplacingRemovesTheScratchOfAGoneWriter) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string goneId = std::to_string(gone), runningId = std::to_string(::getpid());

  write("game.txt.scratch-" + goneId + "-0", "half a ga");
  write("game.txt.scratch-" + runningId + "-999", "being written");
  write("other.txt.scratch-" + goneId + "-0", "another file's");
  write("game.txt.scratch-" + goneId + "-x", "no scratch name");
  ASSERT_EQ(::mkfifo(path("game.txt.scratch-" + goneId + "-1").c_str(), 0600), 0);

  ASSERT_EQ(replace_file_whole(path("game.txt"), "whole\n"), FileReplace::DONE);
  EXPECT_EQ(contents("game.txt"), "whole\n");
  EXPECT_FALSE(fs::exists(path("game.txt.scratch-" + goneId + "-0")));
  for (const std::string& kept : {"game.txt.scratch-" + runningId + "-999", "other.txt.scratch-" + goneId + "-0",
                                  "game.txt.scratch-" + goneId + "-x", "game.txt.scratch-" + goneId + "-1"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(path(kept)))) << kept;
}

// Through a relative link into another folder: the file there is
// replaced with its permissions, the link stays, and no scratch is left in
// either folder.
TEST_F(FilesTest, ReplacingThroughALinkKeepsTheLink) {
  fs::create_directory(folder / "games");
  write("games/game.txt", "old\n");
  fs::permissions(path("games/game.txt"), fs::perms(0640));
  fs::create_symlink("games/game.txt", folder / "link.txt");

  ASSERT_EQ(replace_file_whole(path("link.txt"), "new\n"), FileReplace::DONE);
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(contents("games/game.txt"), "new\n");
  EXPECT_EQ(fs::status(folder / "games/game.txt").permissions(), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "games"), fs::directory_iterator()), 1);

  fs::create_symlink("nowhere.txt", folder / "dangling.txt");
  EXPECT_EQ(replace_file_whole(path("dangling.txt"), "new\n"), FileReplace::DANGLING_LINK);
  EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
}

}  // namespace
