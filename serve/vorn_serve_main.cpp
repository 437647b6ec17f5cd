// SPDX-License-Identifier: GPL-3.0-or-later
// vorn-serve: serves the board's page and gives each of its connections an
// engine of its own.
//
//   vorn-serve [--port 8080] [--host 127.0.0.1] [--engine PATH] [--root DIR]
//              [--max-sessions 8] [--max-hash MB] [--max-threads N]
//
// It prints the address to open, with a token made at each start: only a
// page opened with it may talk to the engines.
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server.h"

namespace {

constexpr const char* Usage =
    "usage: vorn-serve [--port 8080] [--host 127.0.0.1] [--engine PATH] [--root DIR]\n"
    "                  [--max-sessions 8] [--max-hash MB] [--max-threads N]\n"
    "       vorn-serve --help | --version\n"
    "More in the manual page vorn-serve(6).\n";

// The engine takes no more threads than this, whatever it is asked for.
constexpr int EngineMaxThreads = 64;
// Nor a table smaller than this, in MB.
constexpr int EngineMinHash = 4;

// A whole argument as a number from min to max.
bool read_number(std::string_view text, long min, long max, long& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= min && out <= max;
}

// The folder of this program.
std::filesystem::path program_folder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

// The built page: where the install lays it, relative to the installed
// program, or in the source tree the program was built from.
std::string default_root() {
  const std::filesystem::path installed = program_folder() / VORN_SERVE_INSTALLED_PAGE;
  std::error_code ec;
  if (std::filesystem::is_directory(installed, ec))
    return installed.lexically_normal().string();
  return VORN_SERVE_SOURCE_PAGE;
}

// 128 random bits in hexadecimal.
bool make_token(std::string& token) {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0)
      return false;
    got += std::size_t(n);
  }
  constexpr char Hex[] = "0123456789abcdef";
  for (unsigned char b : bytes)
    token += {Hex[b >> 4], Hex[b & 15]};
  return true;
}

int usage() {
  std::cerr << Usage;
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  Serve::ServerConfig config;
  config.enginePath = (program_folder() / "vorn").string();
  config.root = default_root();
  config.limits.maxThreads = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(EngineMaxThreads)));

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--help" || option == "-h") {
      std::cout << Usage;
      return 0;
    }
    if (option == "--version") {
      std::cout << "vorn-serve " << VORN_VERSION << std::endl;
      return 0;
    }
    if (i + 1 == args.size()) {
      std::cerr << "vorn-serve: " << option
                << (option.substr(0, 2) == "--" ? " needs a value\n" : ": unknown argument\n");
      return usage();
    }
    const std::string_view value = args[++i];
    long n = 0;
    const auto number = [&](long min, long max) {
      if (read_number(value, min, max, n))
        return true;
      std::cerr << "vorn-serve: " << option << " takes a number from " << min << " to " << max << "\n";
      return false;
    };
    if (option == "--port") {
      if (!number(0, 65535))
        return usage();
      config.port = static_cast<unsigned short>(n);
    } else if (option == "--host")
      config.host = value;
    else if (option == "--engine")
      config.enginePath = value;
    else if (option == "--root")
      config.root = value;
    else if (option == "--max-sessions") {
      if (!number(1, 1000))
        return usage();
      config.maxSessions = int(n);
    } else if (option == "--max-hash") {
      if (!number(EngineMinHash, 1 << 20))
        return usage();
      config.limits.maxHash = int(n);
    } else if (option == "--max-threads") {
      if (!number(1, EngineMaxThreads))
        return usage();
      config.limits.maxThreads = int(n);
    } else {
      std::cerr << "vorn-serve: unknown option " << option << "\n";
      return usage();
    }
  }

  if (access(config.enginePath.c_str(), X_OK) != 0) {
    std::cerr << "vorn-serve: no engine to run at " << config.enginePath
              << " (build it, or name it with --engine)\n";
    return 1;
  }
  if (!make_token(config.token)) {
    std::cerr << "vorn-serve: no random bytes for the token\n";
    return 1;
  }

  boost::asio::io_context io(1);
  Serve::Server server(io, config);
  std::string error;
  if (!server.listen(error)) {
    std::cerr << "vorn-serve: " << error << "\n";
    return 1;
  }
  boost::system::error_code badAddress;
  if (!boost::asio::ip::make_address(config.host, badAddress).is_loopback())
    std::cerr << "vorn-serve: warning: listening on " << config.host
              << ", which other machines may reach: whoever has the address with its token can start engines here\n";
  std::error_code noFolder;
  if (!std::filesystem::is_directory(config.root, noFolder))
    std::cerr << "vorn-serve: warning: no page at " << config.root
              << " (build it with npm run build in web/, or name it with --root)\n";
  std::cerr << "vorn-serve: engine " << config.enginePath << ", page " << config.root << ", at most "
            << config.maxSessions << " sessions, hash " << config.limits.maxHash << " MB, threads "
            << config.limits.maxThreads << "; Ctrl-C stops\n";
  std::cout << server.page_address() << std::endl;

  // SIGTERM or SIGINT (and SIGHUP, as the terminal closes): every engine
  // ends and its folder goes, then the server.
  boost::asio::signal_set stopSignals(io, SIGINT, SIGTERM, SIGHUP);
  stopSignals.async_wait([&](const boost::system::error_code& waited, int) {
    if (waited)
      return;
    std::cerr << "vorn-serve: stopping" << std::endl;
    server.shutdown([&io] { io.stop(); });
  });
  io.run();
  return 0;
}
