// Small runtime services: the banner, millisecond clocks, the output lock,
// the input/output log, debugging counters, a timed wait and a prefetch.
#ifndef VORN_MISC_H
#define VORN_MISC_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "types.h"

extern const std::string Version;

// "Vorn <version>" followed by " by " (console banner) or "\nid author "
// (answer to "uci") and the author credit.
std::string engine_info(bool to_uci);

// Switches the copy of the input lines and standard output to "io_log.txt"
// on or off. Standard output and standard error pass on only whole lines,
// each as soon as it is complete, whichever thread prints it (see
// misc_output.cpp): no statement needs a lock to keep its lines whole.
void start_logger(bool on);

void dbg_hit_on(bool b);
void dbg_hit_on_c(bool c, bool b);
void dbg_mean_of(int v);
void dbg_print();

int cpu_count();

// The longest line read from a file (a position of the benchmark, a game
// file, a book): far above any real one, and small enough to hold.
constexpr size_t MAX_FILE_LINE_LENGTH = size_t(1) << 20;

enum class FileLine { READ, END, TOO_LONG };

// Reads the next line of a file into line, without its line end; a last
// line without one is read too. A line longer than maxLength is not read
// (TOO_LONG): its end may never come (a device gives endless bytes), so the
// caller reads nothing more of that file.
FileLine read_file_line(std::istream& in, std::string& line, size_t maxLength = MAX_FILE_LINE_LENGTH);

// The longest command line the engine takes: far above the longest real
// one (a game text of 10,000 moves is about 60 KB).
constexpr size_t MAX_COMMAND_LINE_LENGTH = size_t(1) << 20;

enum class InputLine { READ, END, TOO_LONG };

// Reads the next command line from standard input, without its line end,
// and copies it to the log. A line longer than MAX_COMMAND_LINE_LENGTH is
// read to its end and dropped (TOO_LONG): the caller says so and goes on.
InputLine read_input_line(std::string& line);

// Waits on the condition with the lock held, at most msec milliseconds.
void timed_wait(std::condition_variable& sleepCondition, std::unique_lock<std::mutex>& lock, int msec);

// Warms the cache lines at addr and addr + 64; no effect on results.
inline void prefetch(const char* addr) {
  __builtin_prefetch(addr);
  __builtin_prefetch(addr + 64);
}

namespace Time {
// Milliseconds since the epoch: the time of day, for seeds and records. It
// jumps when the system clock is set, so it never measures an interval.
inline int64_t now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Milliseconds from an arbitrary fixed start, never going back: the clock of
// every search interval and budget, untouched by changes of the system
// clock.
inline int64_t monotonic_now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace Time

// Writing IO_LOCK into a stream takes the process-wide output lock and
// IO_UNLOCK releases it, so that the lines of one answer stay together:
//   sync_cout << "id name " << ... << "\nuciok" << sync_endl;
// The lock is not recursive: never print through another locked statement
// while holding it.
enum SyncCout { IO_LOCK, IO_UNLOCK };
std::ostream& operator<<(std::ostream& os, SyncCout sc);

#define sync_cout std::cout << IO_LOCK
#define sync_endl std::endl << IO_UNLOCK

// ---------------------------------------------------------------------------
// Files read and replaced whole (misc_files.cpp)

// Opens path (open(2) flags and mode) only when it names a regular file, and
// never waits while opening: a FIFO or a device could block the engine for
// ever, or feed it endless bytes. The descriptor, blocking again once open,
// or -1 with errno set (EINVAL for a name that is no regular file).
int open_regular_file(const std::string& path, int flags, unsigned mode = 0666);

// Writes all of text to the descriptor, again after an interruption;
// false when the descriptor takes no more (a full disk, a reader gone).
bool write_all(int fd, const char* text, size_t size);

// The reading side of an open descriptor as a stream buffer, which closes
// the descriptor when it ends: a file opened with open_regular_file reads
// like any stream.
//   FileDescriptorBuf buf(fd);
//   std::istream in(&buf);
// A read error ends the input, as the end of the file does.
class FileDescriptorBuf : public std::streambuf {
 public:
  explicit FileDescriptorBuf(int descriptor) : fd(descriptor) {}
  ~FileDescriptorBuf() override;
  FileDescriptorBuf(const FileDescriptorBuf&) = delete;
  FileDescriptorBuf& operator=(const FileDescriptorBuf&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd;
  char buffer[4096];
};

// The largest game file read: a game of 10,000 moves takes about 60 KB.
constexpr size_t MAX_GAME_FILE_SIZE = size_t(1) << 20;

enum class FileRead { READ, CANNOT_OPEN, NOT_REGULAR, TOO_LARGE };

// Reads the whole of the regular file at path into text (empty unless
// READ). A FIFO, a device or a folder is not opened for reading
// (NOT_REGULAR), and nothing beyond maxSize bytes is read: a file longer
// than that is TOO_LARGE.
FileRead read_whole_file(const std::string& path, size_t maxSize, std::string& text);

// Appends text to the regular file at path, which is created when missing
// (but not through a symbolic link to no file); false when it could not
// (nothing is written to what is no regular file).
bool append_to_file(const std::string& path, const std::string& text);

enum class FileReplace { DONE, NOT_REGULAR, NOT_WRITABLE, DANGLING_LINK, FAILED };

// Replaces the file at path by one holding contents, whole or not at all.
// The contents go to a scratch file in the same folder, are flushed to
// disk and only then renamed over the old file, and the folder is flushed
// after the rename; on any failure (a full disk, a file size limit) the
// scratch is removed and the old file stays as it was. A symbolic link
// stays a link: the file it points to is replaced. Refused: a name that
// exists and is no regular file (a device, a FIFO, a folder), a file its
// user may not write, and a link that points to no file.
FileReplace replace_file_whole(const std::string& path, const std::string& contents);

// Why replace_file_whole refused, for a message: "" for DONE and FAILED
// (the folder is missing or not writable, the disk is full...).
const char* file_replace_refusal(FileReplace result);

// A write past the file size limit (ulimit -f) would kill the process with
// SIGXFSZ and lose the game in memory; ignored, the write fails as on a
// full disk. Called once at start-up.
void ignore_file_size_signal();

// Text utilities
bool is_whitespace(const std::string& s);  // true also for the empty string
std::string stripExtraWhiteSpace(const std::string& s);
void to_lowercase(std::string& s);
std::string _itoa(int n);
std::string _ftoa(double d);

#endif  // VORN_MISC_H
