// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "access.h"

namespace {

namespace fs = std::filesystem;

// The wrong values are nothing at all, 31 and 33 characters against the secret's 32, a change in
// the first character, and a last one that differs only in case, so neither a common prefix nor a
// case-blind match is enough.
TEST(Access, SecretsMatchWhole) {
  const std::string secret = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(Serve::same_secret(secret, secret));
  for (const std::string given : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                                  "1123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdeF"})
    EXPECT_FALSE(Serve::same_secret(given, secret)) << given;
  EXPECT_FALSE(Serve::same_secret("x", ""));
}

// The first "t" parameter gives the token, wherever it stands in the query: "x=1&t=abc&t=def"
// yields "abc". The name must match whole, so "tt=abc" yields none, and a missing token reads the
// same as an empty one.
TEST(Access, TargetsSplitIntoPathAndToken) {
  const struct {
    std::string target, path, token;
  } cases[] = {
      {"/", "/", ""},
      {"/?t=abc", "/", "abc"},
      {"/ws?x=1&t=abc&t=def", "/ws", "abc"},
      {"/ws?tt=abc", "/ws", ""},
      {"/ws?t=", "/ws", ""},
      {"/assets/a.js?v=2", "/assets/a.js", ""},
  };
  for (const auto& c : cases) {
    const Serve::Target split = Serve::split_target(c.target);
    EXPECT_EQ(split.path, c.path) << c.target;
    EXPECT_EQ(split.token, c.token) << c.target;
  }
}

// The page's own origin, and localhost only for the loopback address that
// the name stands for.
TEST(Access, PageOrigins) {
  using Origins = std::vector<std::string>;
  EXPECT_EQ(Serve::page_origins("127.0.0.1", 8080), (Origins{"http://127.0.0.1:8080", "http://localhost:8080"}));
  // An IPv6 address needs brackets in an origin, or its colons would run into the port's.
  EXPECT_EQ(Serve::page_origins("::1", 80), (Origins{"http://[::1]:80", "http://localhost:80"}));
  EXPECT_EQ(Serve::page_origins("127.0.0.2", 8080), (Origins{"http://127.0.0.2:8080"}));
  EXPECT_EQ(Serve::page_origins("192.168.1.5", 9000), (Origins{"http://192.168.1.5:9000"}));
}

// A page folder with a file outside it, links in and out, a hidden file and
// a folder.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
    std::string name = (fs::temp_directory_path() / "vorn-static-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    scratch = name;
    fs::create_directories(scratch / "page" / "assets");
    for (const char* file : {"page/index.html", "page/assets/board.js", "page/.env", "secret.txt"})
      std::ofstream(scratch / file) << file;
    fs::create_symlink(scratch / "secret.txt", scratch / "page" / "out.txt");
    fs::create_directory_symlink(scratch, scratch / "page" / "up");
    // A relative link target is resolved from the link's own folder, so this one leads to
    // page/assets/board.js and stays inside the root.
    fs::create_symlink("assets/board.js", scratch / "page" / "in.js");
    // The tests compare whole path strings, and the temporary folder may itself be reached through
    // a link, so root has to be the resolved form.
    root = *Serve::canonical_folder((scratch / "page").string());
  }
  // remove_all deletes links without following them, so "up", which points back at scratch, causes
  // no endless descent.
  void TearDown() override { fs::remove_all(scratch); }

  std::optional<std::string> file(const std::string& urlPath) const { return Serve::static_file(root, urlPath); }

  fs::path scratch;
  std::string root;
};

// Different spellings give one resolved path: doubled slashes collapse, %62 decodes to "b", and a
// link yields the file it leads to.
TEST_F(StaticFilesTest, FilesOfTheRootAreServed) {
  EXPECT_EQ(file("/index.html"), root + "/index.html");
  EXPECT_EQ(file("/assets/board.js"), root + "/assets/board.js");
  EXPECT_EQ(file("//assets//board.js"), root + "/assets/board.js");
  EXPECT_EQ(file("/assets/%62oard.js"), root + "/assets/board.js");
  EXPECT_EQ(file("/in.js"), root + "/assets/board.js");
}

// Dot segments are refused even where they would stay inside, as in "/assets/./board.js", and
// escaped ones fare no better than plain ones. The last three paths hold broken escapes.
TEST_F(StaticFilesTest, NothingOutsideTheRootNorAFolderIsServed) {
  for (const std::string path :
       {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/assets/%2E%2E/%2e%2e/secret.txt",
        "/..%2fsecret.txt", "/out.txt", "/up/secret.txt", "/.env", "/assets/./board.js", "/assets", "/assets/",
        "/", "", "index.html", "/missing.js", "/assets/board.js%00.html", "/%", "/%4", "/%zz"})
    EXPECT_EQ(file(path), std::nullopt) << path;
  // The explicit length of 13 keeps the zero byte and the "x" after the 11 characters of
  // "/index.html"; without it the string would end there and name a file that exists.
  EXPECT_EQ(Serve::static_file(root, std::string("/index.html\0x", 13)), std::nullopt);
}

// The last extension decides, so "board.js.map" is JSON and not a script; a name without one gets
// the general binary type.
TEST(Access, ContentTypes) {
  EXPECT_EQ(Serve::content_type("/a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(Serve::content_type("/a/board-1f2e.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(Serve::content_type("/a/board.js.map"), "application/json");
  EXPECT_EQ(Serve::content_type("/a/piece.svg"), "image/svg+xml");
  EXPECT_EQ(Serve::content_type("/a/font.woff2"), "font/woff2");
  EXPECT_EQ(Serve::content_type("/a/LICENSE"), "application/octet-stream");
}

}  // namespace
