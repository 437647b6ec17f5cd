// SPDX-License-Identifier: GPL-3.0-or-later
// Files read and replaced whole: only regular files are read, never beyond
// a bound, and a file is replaced by a complete new one or left as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "misc.h"

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() {
    if (fd >= 0)
      ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd; }
  bool valid() const { return fd >= 0; }
  // Closes at once: false when the close reports an error, which a file
  // system may keep for it from an earlier write.
  bool close() {
    const int descriptor = fd;
    fd = -1;
    return ::close(descriptor) == 0;
  }

 private:
  int fd;
};

// ---------------------------------------------------------------------------
// Scratch files
//
// A replacement is written to a scratch file in the folder of the file it
// replaces. Where the file system allows, the scratch has no name while it
// is written, so that a writer killed meanwhile leaves nothing behind; it
// is named just before the rename, elsewhere from the start. A named
// scratch is "NAME.scratch-PID-N", NAME the file it replaces and PID the
// writer's process: one whose writer was killed before the rename is
// removed by the next replacement of NAME.

constexpr const char* ScratchMark = ".scratch-";
constexpr int MAX_NAME_ATTEMPTS = 100;

std::string scratch_name(const std::string& base) {
  static std::atomic<unsigned> serial{0};
  return base + ScratchMark + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

// Calls make with fresh scratch names for base until it succeeds (a result
// of at least 0) or fails otherwise than on a name already taken. The
// result, with the name it made in name, or -1 with name empty.
template <class Make>
int make_with_scratch_name(const std::string& base, std::string& name, Make make) {
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    name = scratch_name(base);
    const int result = make(name.c_str());
    if (result >= 0)
      return result;
    if (errno != EEXIST)
      break;
  }
  name.clear();
  return -1;
}

// The writer's process of a scratch name's "PID-N" ending, 0 when the
// ending is not of that form.
int scratch_writer(const std::string& ending) {
  const char* const end = ending.data() + ending.size();
  int pid = 0;
  unsigned serial = 0;
  const auto [afterPid, pidError] = std::from_chars(ending.data(), end, pid);
  if (pidError != std::errc() || afterPid == end || *afterPid != '-' || pid <= 0)
    return 0;
  const auto [afterSerial, serialError] = std::from_chars(afterPid + 1, end, serial);
  return serialError == std::errc() && afterSerial == end ? pid : 0;
}

// Removes the scratch files of base in the folder whose writer is gone.
// Only regular files of this user are removed; a scratch whose process
// still runs may be about to be renamed.
void remove_stale_scratch_files(int folderFd, const std::string& base) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const folder = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (!folder) {
    if (listFd >= 0)
      ::close(listFd);
    return;
  }
  const std::string prefix = base + ScratchMark;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const int writer = scratch_writer(name.substr(prefix.size()));
    if (writer == 0 || ::kill(writer, 0) == 0 || errno != ESRCH)
      continue;
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::closedir(folder);
}

// The file a replacement writes: its folder and its name there, and
// whether it exists, with its permissions.
struct Target {
  std::string folder, name;
  bool exists = false;
  mode_t mode = 0;
};

// Finds the file that replacing path replaces: path itself, or the file
// the symbolic link path points to (the link stays and goes on pointing to
// the new file). DONE when that may be replaced.
FileReplace find_target(const std::string& path, Target& target) {
  std::string file = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
      return errno == ENOENT || errno == ELOOP ? FileReplace::DANGLING_LINK : FileReplace::FAILED;
    file = resolved.get();
  }
  if (::stat(file.c_str(), &st) == 0) {
    // Renaming over a file needs only the folder's permission: the file's
    // own kind and permission are checked here.
    if (!S_ISREG(st.st_mode))
      return FileReplace::NOT_REGULAR;
    if (::access(file.c_str(), W_OK) != 0)
      return FileReplace::NOT_WRITABLE;
    target.exists = true;
    target.mode = st.st_mode & 07777;
  } else if (errno != ENOENT)
    return FileReplace::FAILED;

  const size_t slash = file.find_last_of('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  target.name = slash == std::string::npos ? file : file.substr(slash + 1);
  return target.name.empty() ? FileReplace::FAILED : FileReplace::DONE;
}

// A new file in the folder, open for writing and without a name, or -1
// where the file system has no such files.
int open_unnamed(int folderFd) {
#ifdef O_TMPFILE
  return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folderFd;
  return -1;
#endif
}

// Writes contents to the scratch fd and flushes them to disk. The scratch
// takes the permissions of the file it replaces; a new file keeps those
// its creation gave it.
bool fill(int fd, const Target& target, const std::string& contents) {
  return (!target.exists || ::fchmod(fd, target.mode) == 0) && write_all(fd, contents.data(), contents.size()) &&
         ::fsync(fd) == 0;
}

// Writes a complete scratch file holding contents in the target's folder
// and gives it a scratch name, left in name. False when that failed; a
// scratch that was named by then (name not empty) is the caller's to
// remove.
bool write_scratch(int folderFd, const Target& target, const std::string& contents, std::string& name) {
  name.clear();
  FileDescriptor unnamed(open_unnamed(folderFd));
  if (unnamed.valid()) {
    if (!fill(unnamed.get(), target, contents))
      return false;
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (make_with_scratch_name(target.name, name, [&](const char* n) {
          return ::linkat(AT_FDCWD, self.c_str(), folderFd, n, AT_SYMLINK_FOLLOW);
        }) == 0)
      return unnamed.close();
    // Without /proc the file cannot be given a name: it is written again
    // under one.
  }
  FileDescriptor named(make_with_scratch_name(target.name, name, [&](const char* n) {
    return ::openat(folderFd, n, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  }));
  if (!named.valid())
    return false;
  const bool filled = fill(named.get(), target, contents);
  return named.close() && filled;
}

// Opens the regular file at path for appending, creating it when it is
// missing, but not through a symbolic link to no file (O_EXCL refuses
// every link): what that would create is not the file named.
int open_for_appending(const std::string& path) {
  const int fd = open_regular_file(path, O_WRONLY | O_APPEND);
  return fd >= 0 || errno != ENOENT ? fd : open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
}

}  // namespace

bool write_all(int fd, const char* text, size_t size) {
  while (size) {
    const ssize_t n = ::write(fd, text, size);
    if (n > 0) {
      text += n;
      size -= size_t(n);
    } else if (n == 0 || errno != EINTR)
      return false;
  }
  return true;
}

int open_regular_file(const std::string& path, int flags, unsigned mode) {
  // The name is looked at before it is opened, as opening some devices
  // already acts on them; the open descriptor is checked again, as the name
  // may have changed in between.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
  if (fd < 0)
    return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FileDescriptorBuf::~FileDescriptorBuf() {
  if (fd >= 0)
    ::close(fd);
}

FileDescriptorBuf::int_type FileDescriptorBuf::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  ssize_t n;
  do
    n = fd < 0 ? 0 : ::read(fd, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  if (n <= 0)
    return traits_type::eof();
  setg(buffer, buffer, buffer + n);
  return traits_type::to_int_type(*gptr());
}

FileRead read_whole_file(const std::string& path, size_t maxSize, std::string& text) {
  text.clear();
  FileDescriptor fd(open_regular_file(path, O_RDONLY));
  if (!fd.valid())
    return errno == EINVAL ? FileRead::NOT_REGULAR : FileRead::CANNOT_OPEN;
  struct stat st;
  if (::fstat(fd.get(), &st) == 0 && uintmax_t(st.st_size) > maxSize)
    return FileRead::TOO_LARGE;
  // The file may grow while it is read: a byte beyond the bound tells.
  std::string contents;
  char buffer[1 << 16];
  while (contents.size() <= maxSize) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, maxSize + 1 - contents.size()));
    if (n == 0)
      break;
    if (n > 0)
      contents.append(buffer, size_t(n));
    else if (errno != EINTR)
      return FileRead::CANNOT_OPEN;
  }
  if (contents.size() > maxSize)
    return FileRead::TOO_LARGE;
  text = std::move(contents);
  return FileRead::READ;
}

bool append_to_file(const std::string& path, const std::string& text) {
  FileDescriptor fd(open_for_appending(path));
  if (!fd.valid())
    return false;
  const bool written = write_all(fd.get(), text.data(), text.size());
  return fd.close() && written;
}

FileReplace replace_file_whole(const std::string& path, const std::string& contents) {
  Target target;
  const FileReplace found = find_target(path, target);
  if (found != FileReplace::DONE)
    return found;
  FileDescriptor folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid())
    return FileReplace::FAILED;
  remove_stale_scratch_files(folder.get(), target.name);

  std::string scratch;
  const bool replaced = write_scratch(folder.get(), target, contents, scratch) &&
                        ::renameat(folder.get(), scratch.c_str(), folder.get(), target.name.c_str()) == 0;
  if (!replaced) {
    if (!scratch.empty())
      ::unlinkat(folder.get(), scratch.c_str(), 0);
    return FileReplace::FAILED;
  }
  // The rename is on disk only once the folder is: until then a crash of
  // the machine could bring back the old file. The new one is in place
  // either way, so a folder that cannot be flushed fails nothing.
  ::fsync(folder.get());
  return FileReplace::DONE;
}

const char* file_replace_refusal(FileReplace result) {
  switch (result) {
    case FileReplace::NOT_REGULAR:
      return "not a regular file";
    case FileReplace::NOT_WRITABLE:
      return "no permission to write it";
    case FileReplace::DANGLING_LINK:
      return "a symbolic link to no file";
    case FileReplace::DONE:
    case FileReplace::FAILED:
      break;
  }
  return "";
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }
