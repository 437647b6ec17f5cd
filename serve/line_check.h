// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that pass between a browser page and its engine: which lines of
// the page may reach the engine, the bounds on the options that cost the
// machine memory and cores, and the frames the server adds of its own.
#ifndef VORN_SERVE_LINE_CHECK_H
#define VORN_SERVE_LINE_CHECK_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Serve {

// The longest frame a page may send; a longer one closes the connection.
constexpr std::size_t MaxFrameBytes = 64 * 1024;

// The engine's own table size when nothing set it, in MB: a server whose
// hash bound is lower sets the bound as the engine starts.
constexpr int EngineDefaultHash = 32;

// What one engine of the server may take: "Hash" in MB and "Threads".
struct EngineLimits {
  int maxHash = 1024;
  int maxThreads = 1;
};

// Why a line of the page must not reach the engine, as the text that follows
// "vorn-serve: refused: ", or nothing when it may go. Only the commands a
// board needs pass; "setoption" may neither name a file nor raise Hash or
// Threads above the limits. The options are matched as the engine matches
// them: the word after "setoption" is skipped, the name runs up to "value",
// and case does not count.
std::optional<std::string> refusal(std::string_view line, const EngineLimits& limits);

// A frame of the server's own: "vorn-serve: " and the text.
std::string server_frame(std::string_view text);

// The first frame of a session: the bounds of Hash and Threads, which the
// page shows in its options.
std::string limits_frame(const EngineLimits& limits);

// A line of the engine as a text frame: a WebSocket text frame must be valid
// UTF-8 (a browser drops the connection otherwise), so every byte that
// starts no valid sequence becomes U+FFFD, the replacement character.
std::string text_frame(std::string_view line);

}  // namespace Serve

#endif  // VORN_SERVE_LINE_CHECK_H
