// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <optional>
#include <memory>
#include <string>
#include <thread>

#include "server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr const char* Token = "0123456789abcdef0123456789abcdef";

// A page's WebSocket, with the token and the page's origin.
class Page {
 public:
  explicit Page(unsigned short port) {
    tcp::resolver resolver(io_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set(beast::http::field::origin, origin); }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), std::string("/ws?t=") + Token);
  }

  // The next frame's text, or nothing when the server closed the socket.
  // A server that sends nothing for long fails the test rather than hang
  // it.
  std::optional<std::string> frame() {
    beast::flat_buffer buffer;
    std::optional<beast::error_code> read;
    ws_.async_read(buffer, [&read](const beast::error_code& ec, std::size_t) { read = ec; });
    io_.restart();
    io_.run_for(20s);
    if (!read) {
      ADD_FAILURE() << "no frame for 20 s";
      beast::error_code ignored;
      ws_.next_layer().close(ignored);
      io_.restart();
      io_.run();
      return std::nullopt;
    }
    if (*read)
      return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }

  // Whether a frame with this text comes before the socket closes.
  bool answers(const std::string& wanted) {
    for (std::optional<std::string> f = frame(); f; f = frame())
      if (*f == wanted)
        return true;
    return false;
  }

  // The code the server closed the socket with, after any frames.
  websocket::close_code closed_with() {
    while (frame()) {
    }
    return websocket::close_code(ws_.reason().code);
  }

  void send(const std::string& text, bool binary = false) {
    ws_.binary(binary);
    ws_.write(asio::buffer(text));
  }

  void close() { ws_.close(websocket::close_code::normal); }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
};

// A server on a free port, on a thread of its own, for a real engine.
class ServerTest : public ::testing::Test {
 protected:
  void start(int maxSessions) {
    std::string name = (fs::temp_directory_path() / "vorn-server-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root = name;
    Serve::ServerConfig config;
    config.port = 0;
    config.enginePath = VORN_ENGINE_PATH;
    config.root = root;
    config.token = Token;
    config.maxSessions = maxSessions;
    config.limits = {64, 2};
    server = std::make_unique<Serve::Server>(io, config);
    std::string error;
    ASSERT_TRUE(server->listen(error)) << error;
    loop = std::thread([this] { io.run(); });
    // The engines' ends are signalled to the server's thread alone: on this
    // one the signal would cut the pages' blocking calls short (EINTR).
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &childSignal, &testSignals);
  }

  void TearDown() override {
    pthread_sigmask(SIG_SETMASK, &testSignals, nullptr);
    if (loop.joinable()) {
      asio::post(io, [this] { server->shutdown([this] { io.stop(); }); });
      loop.join();
    }
    server.reset();
    fs::remove_all(root);
  }

  // The engines running, as the server's loop counts them.
  std::size_t engines_running() {
    std::promise<std::size_t> count;
    asio::post(io, [&] { count.set_value(server->engines_running()); });
    return count.get_future().get();
  }

  bool engines_reach(std::size_t n) {
    for (int i = 0; i < 3000 && engines_running() != n; ++i)
      std::this_thread::sleep_for(10ms);
    return engines_running() == n;
  }

  std::string limits() const { return "vorn-serve: limits hash 64 threads 2"; }

  asio::io_context io;
  std::unique_ptr<Serve::Server> server;
  std::thread loop;
  fs::path root;
  sigset_t testSignals{};
};

// At the limit a new page is accepted only to be told the server is busy;
// once an engine is reaped there is room again.
TEST_F(ServerTest, SessionsPastTheLimitAreRefused) {
  start(2);
  Page first(server->port()), second(server->port());
  EXPECT_EQ(first.frame(), limits());
  EXPECT_EQ(second.frame(), limits());
  Page third(server->port());
  EXPECT_EQ(third.frame(), "vorn-serve: busy: 2 sessions running");
  EXPECT_EQ(third.closed_with(), websocket::close_code::try_again_later);
  EXPECT_EQ(engines_running(), 2u);

  first.close();
  ASSERT_TRUE(engines_reach(1));
  Page fourth(server->port());
  EXPECT_EQ(fourth.frame(), limits());
  fourth.send("isready");
  EXPECT_TRUE(fourth.answers("readyok"));
  second.send("isready");
  EXPECT_TRUE(second.answers("readyok"));
}

// A frame of the longest length passes; one byte more, or a binary frame,
// closes the socket, and the engine goes with it.
TEST_F(ServerTest, FramesOverTheBoundOrBinaryClose) {
  start(8);
  const std::string longest = "isready" + std::string(Serve::MaxFrameBytes - 7, ' ');
  Page page(server->port());
  page.send(longest);
  EXPECT_TRUE(page.answers("readyok"));
  page.send(longest + " ");
  EXPECT_EQ(page.closed_with(), websocket::close_code::too_big);

  Page binary(server->port());
  binary.send("isready", true);
  EXPECT_EQ(binary.closed_with(), websocket::close_code::unknown_data);
  EXPECT_TRUE(engines_reach(0));
}

// A refused line is answered by the server and never reaches the engine,
// which goes on answering.
TEST_F(ServerTest, RefusedLinesDoNotReachTheEngine) {
  start(8);
  Page page(server->port());
  EXPECT_EQ(page.frame(), limits());
  page.send("setoption name Threads value 3");
  EXPECT_TRUE(page.answers("vorn-serve: refused: setoption Threads above 2"));
  page.send("quit");
  EXPECT_TRUE(page.answers("vorn-serve: refused: quit"));
  page.send("isready");
  EXPECT_TRUE(page.answers("readyok"));
  EXPECT_EQ(engines_running(), 1u);
}

}  // namespace
