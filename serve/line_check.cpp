// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

namespace Serve {

namespace {

// The commands a board sends: the protocol and the client queries. What
// reads or writes files ("save", "open", "bench"), the console's commands
// and "quit" (the server ends its engines itself) stay out.
// clang-format off
constexpr std::array<std::string_view, 12> AllowedCommands = {
    "uci",      "isready", "setoption",         "ucinewgame",        "position",   "go",
    "stop",     "ponderhit", "checklegalitymatedraw", "convertmovestosan", "boardtypes", "gamestate",
};
// clang-format on

// The options that name a file of the machine, or write one: the search
// log, the debug log and the opening book.
constexpr std::array<std::string_view, 4> FileOptions = {
    "Use Debug Log",
    "Use Search Log",
    "Search Log Filename",
    "Book File",
};

// Tab is the one control character a line may hold: the engine reads it as
// a blank. Any other (a line end above all) would let one frame carry two
// commands, or hide one.
bool has_control_character(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  });
}

// The words of a line as the engine splits it: with control characters
// refused first, only blanks and tabs separate words.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    const size_t end = std::min(line.find_first_of(" \t", i), line.size());
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// The words from first to last, one blank between them.
std::string joined(std::vector<std::string_view>::const_iterator first,
                   std::vector<std::string_view>::const_iterator last) {
  std::string text;
  for (auto word = first; word != last; ++word)
    text.append(text.empty() ? "" : " ").append(*word);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// A value the bound can be checked on: digits alone. The engine reads the
// number at the front of a value and ignores what follows ("99999x" sets
// 99999), so any other form is refused rather than guessed at.
bool read_bounded_value(std::string_view value, long long& out) {
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
  if (ec == std::errc::result_out_of_range)
    out = std::numeric_limits<long long>::max();
  return true;
}

// The refusal of a "setoption" line, as the engine would read its name and
// value, or nothing.
std::optional<std::string> option_refusal(const std::vector<std::string_view>& words, const EngineLimits& limits) {
  // The name starts after "setoption" and the word the engine skips
  // ("name"), and runs up to "value".
  const auto nameStart = words.begin() + std::min<std::ptrdiff_t>(2, std::ssize(words));
  const auto valueWord = std::find(nameStart, words.end(), "value");
  const std::string name = joined(nameStart, valueWord);
  const std::string value = joined(valueWord == words.end() ? valueWord : valueWord + 1, words.end());

  const std::string refused = "setoption ";
  for (std::string_view fileOption : FileOptions)
    if (same_name(name, fileOption))
      return refused + std::string(fileOption);

  struct Bound {
    std::string_view name;
    int max;
  };
  for (const Bound& bound : {Bound{"Hash", limits.maxHash}, Bound{"Threads", limits.maxThreads}}) {
    if (!same_name(name, bound.name))
      continue;
    long long n = 0;
    if (!read_bounded_value(value, n))
      return refused + std::string(bound.name) + " not a number";
    if (n > bound.max)
      return refused + std::string(bound.name) + " above " + std::to_string(bound.max);
  }
  return std::nullopt;
}

// The length of the valid UTF-8 sequence at the front of text, or 0.
size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80)
    return 1;
  size_t length;
  unsigned codePoint;
  if ((lead & 0xe0) == 0xc0) {
    length = 2;
    codePoint = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    codePoint = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    codePoint = lead & 0x07;
  } else
    return 0;
  if (text.size() < length)
    return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80)
      return 0;
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  // The shortest form only, no surrogate halves, nothing past U+10FFFF.
  constexpr unsigned Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < Smallest[length] || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
    return 0;
  return length;
}

}  // namespace

std::optional<std::string> refusal(std::string_view line, const EngineLimits& limits) {
  if (has_control_character(line))
    return "control character";
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty())
    return "empty line";
  if (std::find(AllowedCommands.begin(), AllowedCommands.end(), words[0]) == AllowedCommands.end())
    return std::string(words[0]);
  if (words[0] == "setoption")
    return option_refusal(words, limits);
  return std::nullopt;
}

std::string server_frame(std::string_view text) { return std::string("vorn-serve: ").append(text); }

std::string limits_frame(const EngineLimits& limits) {
  return server_frame("limits hash " + std::to_string(limits.maxHash) + " threads " +
                      std::to_string(limits.maxThreads));
}

std::string text_frame(std::string_view line) {
  std::string frame;
  frame.reserve(line.size());
  while (!line.empty()) {
    const size_t length = utf8_sequence_length(line);
    if (length == 0) {
      frame += "\xef\xbf\xbd";
      line.remove_prefix(1);
    } else {
      frame += line.substr(0, length);
      line.remove_prefix(length);
    }
  }
  return frame;
}

}  // namespace Serve
