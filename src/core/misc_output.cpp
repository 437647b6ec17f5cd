// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and error leave the process in whole lines, and the
// input/output log.
//
// The command loop and the search threads print at the same time: the
// search its "info" and "bestmove" lines, the loop its answers, the board,
// the console's messages and the FEN reader's complaints. A client reads
// through a pipe and takes a line for an answer, so a line that another
// thread's text cuts in two is an answer lost. Instead of trusting every
// print statement to take a lock, standard output and standard error write
// through buffers that collect each thread's text on its own and pass only
// complete lines on, each batch in one write under one lock: a line can
// only leave the process whole, whatever statement printed it, and it
// leaves at once (a client waits for it). A thread's unfinished line waits
// for its end; what a thread leaves unfinished is written when it ends.
//
// The log copies what the loop reads and what goes to standard output,
// written under the same lock as the output itself, so its lines are whole
// and in the order they happened.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

#include "misc.h"

namespace {

enum Channel { STANDARD_OUTPUT, STANDARD_ERROR, CHANNEL_NB };

// Taken for every write of whole lines and every change of the log; it is
// taken last, inside the output lock of SyncCout or no lock at all.
std::mutex WriteLock;
int LogFile = -1;

// Each line of text (the last one may be unfinished) with the log's prefix
// before it.
void write_log(const char* prefix, const std::string& text) {
  std::string logged;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    logged.append(prefix).append(text, start, end - start);
    start = end;
  }
  write_all(LogFile, logged.data(), logged.size());
}

// A line that cannot be written is dropped: its reader is gone, and
// nothing is left to tell it.
void write_lines(Channel channel, const std::string& text) {
  std::lock_guard<std::mutex> lock(WriteLock);
  write_all(channel == STANDARD_OUTPUT ? STDOUT_FILENO : STDERR_FILENO, text.data(), text.size());
  if (channel == STANDARD_OUTPUT && LogFile >= 0)
    write_log("<< ", text);
}

// The text a thread has printed on each channel since its last line end.
struct PendingText {
  std::string text[CHANNEL_NB];

  // A thread that ends leaves nothing behind, not even an unfinished line.
  ~PendingText() {
    gone = true;
    for (int c = 0; c < CHANNEL_NB; ++c)
      if (!text[c].empty())
        write_lines(Channel(c), text[c]);
  }

  static thread_local bool gone;
};

thread_local bool PendingText::gone = false;
thread_local PendingText Pending;

class LineBuffer : public std::streambuf {
 public:
  explicit LineBuffer(Channel c) : channel(c) {}

 protected:
  // No put area: every character reaches overflow or xsputn, which file it
  // under the printing thread.
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      const char ch = char(c);
      add(&ch, 1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    add(s, size_t(n));
    return n;
  }

 private:
  void add(const char* s, size_t n) {
    // Printing from a destructor that runs after the thread's own text is
    // gone: the text goes straight out.
    if (PendingText::gone) {
      write_lines(channel, std::string(s, n));
      return;
    }
    std::string& pending = Pending.text[channel];
    pending.append(s, n);
    if (std::string_view(s, n).find('\n') == std::string_view::npos)
      return;
    const size_t whole = pending.rfind('\n') + 1;
    write_lines(channel, pending.substr(0, whole));
    pending.erase(0, whole);
  }

  const Channel channel;
};

// Installed before main runs, and never destroyed: the library flushes the
// standard streams at exit, after the destructors of this file have run.
// They stay reachable here while a stream writes elsewhere for a while.
LineBuffer* const StandardOutputBuffer = new LineBuffer(STANDARD_OUTPUT);
LineBuffer* const StandardErrorBuffer = new LineBuffer(STANDARD_ERROR);

struct LineOutput {
  LineOutput() {
    std::cout.rdbuf(StandardOutputBuffer);
    std::cerr.rdbuf(StandardErrorBuffer);
  }
} const InstallLineOutput;

}  // namespace

void start_logger(bool on) {
  std::lock_guard<std::mutex> lock(WriteLock);
  if (on && LogFile < 0)
    LogFile = open_regular_file("io_log.txt", O_WRONLY | O_APPEND | O_CREAT);
  else if (!on && LogFile >= 0) {
    ::close(LogFile);
    LogFile = -1;
  }
}

InputLine read_input_line(std::string& line) {
  FileLine read = read_file_line(std::cin, line, MAX_COMMAND_LINE_LENGTH);
  if (read == FileLine::TOO_LONG) {
    // The rest of the line is read and dropped as it comes, so that even
    // an input that never ends its line holds no more than the bound.
    std::cin.clear();
    std::streambuf* const buf = std::cin.rdbuf();
    for (int c = buf->sbumpc(); c != '\n'; c = buf->sbumpc())
      if (c == std::char_traits<char>::eof()) {
        std::cin.setstate(std::ios::eofbit);
        break;
      }
    return InputLine::TOO_LONG;
  }
  if (read == FileLine::END)
    return InputLine::END;
  std::lock_guard<std::mutex> lock(WriteLock);
  if (LogFile >= 0)
    write_log(">> ", line + "\n");
  return InputLine::READ;
}

std::ostream& operator<<(std::ostream& os, SyncCout sc) {
  static std::mutex m;
  if (sc == IO_LOCK)
    m.lock();
  if (sc == IO_UNLOCK)
    m.unlock();
  return os;
}
