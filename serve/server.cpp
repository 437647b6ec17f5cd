// SPDX-License-Identifier: GPL-3.0-or-later
#include "server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <iostream>
#include <optional>
#include <utility>

#include "access.h"

namespace Serve {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;

// A client gets this long to send a request, or to take the answer.
constexpr std::chrono::seconds HttpTimeout{30};
// The longest request head read, far above any a browser sends.
constexpr std::uint32_t MaxRequestHead = 16 * 1024;
// The largest file served: a built page's largest script is far smaller.
constexpr off_t MaxServedFile = off_t(64) << 20;

// The bytes of engine lines queued for a page: above the high mark the
// engine's output waits in its pipe until the page has taken the queue
// down to the low mark.
constexpr std::size_t QueueHighMark = std::size_t(1) << 20;
constexpr std::size_t QueueLowMark = std::size_t(256) << 10;
// An engine that leaves this much of its input unread has stopped
// answering.
constexpr std::size_t MaxUnreadInput = std::size_t(1) << 20;

// A WebSocket without a frame for this long is pinged at half of it; one
// that does not answer is closed, and its engine with it.
constexpr std::chrono::seconds WebSocketIdle{60};
constexpr std::chrono::seconds WebSocketHandshake{30};

// The file's bytes, or nothing when it cannot be read whole.
std::optional<std::string> read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  std::string bytes;
  struct stat info;
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxServedFile;
  if (whole) {
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (whole && done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      whole = n > 0;
      done += whole ? std::size_t(n) : 0;
    }
  }
  close(fd);
  return whole ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// One WebSocket: a page and its engine

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  // engine: the session's engine, or none when the session only tells the
  // page why it gets none (firstFrame) and closes.
  WebSocketSession(tcp::socket socket, std::shared_ptr<EngineProcess> engine, EngineLimits limits, unsigned id)
      : ws_(std::move(socket)), engine_(std::move(engine)), limits_(limits), id_(id) {}

  ~WebSocketSession() {
    if (engine_) {
      engine_->stop();
      std::cerr << "vorn-serve: session " << id_ << " closed" << std::endl;
    }
  }

  WebSocketSession(const WebSocketSession&) = delete;
  WebSocketSession& operator=(const WebSocketSession&) = delete;

  void start(const Request& request, std::string firstFrame) {
    // The WebSocket keeps its own time from now on.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = WebSocketHandshake;
    timeout.idle_timeout = WebSocketIdle;
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "vorn-serve"); }));
    ws_.read_message_max(MaxFrameBytes);
    ws_.auto_fragment(false);
    firstFrame_ = std::move(firstFrame);
    ws_.async_accept(request, [self = shared_from_this()](const beast::error_code& ec) { self->on_accept(ec); });
  }

  // The server is shutting down: the page is told, as when its engine
  // ends.
  void shut() { end_engine(); }

 private:
  void on_accept(const beast::error_code& ec) {
    if (ec) {
      end_bridge();
      return;
    }
    send_frame(firstFrame_);
    if (!engine_) {
      close_when_sent(websocket::close_code::try_again_later);
      return;
    }
    const std::weak_ptr<WebSocketSession> weak = weak_from_this();
    engine_->read_lines(
        [weak](std::string_view line) {
          if (const auto self = weak.lock())
            self->on_engine_line(line);
        },
        [weak] {
          if (const auto self = weak.lock())
            self->end_engine();
        });
    if (limits_.maxHash < EngineDefaultHash)
      engine_->send_line("setoption name Hash value " + std::to_string(limits_.maxHash));
    read_frame();
  }

  void read_frame() {
    ws_.async_read(inBuffer_,
                   [self = shared_from_this()](const beast::error_code& ec, std::size_t) { self->on_frame(ec); });
  }

  // A frame of the page: a line for the engine if it passes the checks, or
  // its refusal. A binary frame or one too long (the stream refuses it
  // before it is read whole; the size is checked again here) ends the
  // session.
  void on_frame(const beast::error_code& ec) {
    if (ec) {
      end_bridge();
      return;
    }
    if (!ws_.got_text() || inBuffer_.size() > MaxFrameBytes) {
      end_bridge();
      close_when_sent(ws_.got_text() ? websocket::close_code::too_big : websocket::close_code::unknown_data);
      return;
    }
    const std::string line = beast::buffers_to_string(inBuffer_.data());
    inBuffer_.consume(inBuffer_.size());
    if (!bridgeEnded_) {
      if (const std::optional<std::string> why = refusal(line, limits_))
        send_frame(server_frame("refused: " + *why));
      else {
        engine_->send_line(line);
        if (engine_->pending_input() > MaxUnreadInput)
          end_engine();
      }
    }
    read_frame();
  }

  void on_engine_line(std::string_view line) {
    send_frame(text_frame(line));
    if (queuedBytes_ > QueueHighMark && !enginePaused_) {
      enginePaused_ = true;
      engine_->pause_reading();
    }
  }

  // The engine ended, or stopped answering: the page is told and the
  // socket closes.
  void end_engine() {
    if (bridgeEnded_)
      return;
    end_bridge();
    send_frame(server_frame("engine ended"));
    close_when_sent(websocket::close_code::normal);
  }

  // No line passes any more; the engine is stopped and reaped by the pool.
  void end_bridge() {
    bridgeEnded_ = true;
    if (engine_)
      engine_->stop();
  }

  // Frames are sent one after the other, each whole: a line of the engine
  // and a refusal of the server never mix.
  void send_frame(std::string frame) {
    if (closeRequested_)
      return;
    queuedBytes_ += frame.size();
    outQueue_.push_back(std::move(frame));
    if (!writing_)
      write_next();
  }

  void write_next() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(outQueue_.front()),
                    [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                      self->on_written(ec);
                    });
  }

  void on_written(const beast::error_code& ec) {
    writing_ = false;
    if (ec) {
      end_bridge();
      return;
    }
    queuedBytes_ -= outQueue_.front().size();
    outQueue_.pop_front();
    if (enginePaused_ && queuedBytes_ < QueueLowMark) {
      enginePaused_ = false;
      engine_->resume_reading();
    }
    if (!outQueue_.empty())
      write_next();
    else if (closeRequested_)
      close_now();
  }

  void close_when_sent(websocket::close_code code) {
    if (closeRequested_)
      return;
    closeRequested_ = true;
    closeCode_ = code;
    if (!writing_)
      close_now();
  }

  void close_now() {
    ws_.async_close(closeCode_, [self = shared_from_this()](const beast::error_code&) {});
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<EngineProcess> engine_;
  EngineLimits limits_;
  unsigned id_;
  std::string firstFrame_;
  beast::flat_buffer inBuffer_;
  std::deque<std::string> outQueue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false, enginePaused_ = false, bridgeEnded_ = false, closeRequested_ = false;
  websocket::close_code closeCode_ = websocket::close_code::normal;
};

// ---------------------------------------------------------------------------
// One HTTP connection: the page's files, or the upgrade to a WebSocket

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}

  void read_request() {
    parser_.emplace();
    parser_->header_limit(MaxRequestHead);
    stream_.expires_after(HttpTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                       self->on_request(ec);
                     });
  }

 private:
  void on_request(const beast::error_code& ec) {
    if (ec == http::error::end_of_stream) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    if (ec)
      return;
    Request request = parser_->release();
    if (websocket::is_upgrade(request))
      upgrade(request);
    else
      respond(answer(request));
  }

  Response response(const Request& request, http::status status, std::string body, std::string_view type) const {
    Response r{status, request.version()};
    r.set(http::field::server, "vorn-serve");
    r.set(http::field::content_type, type);
    r.set("Content-Security-Policy", server_.securityPolicy_);
    r.set("X-Content-Type-Options", "nosniff");
    // The page's address holds the token: no other site is told of it.
    r.set("Referrer-Policy", "no-referrer");
    r.set(http::field::cache_control, "no-cache");
    r.keep_alive(request.keep_alive());
    r.content_length(body.size());
    if (request.method() != http::verb::head)
      r.body() = std::move(body);
    return r;
  }

  Response message(const Request& request, http::status status, std::string_view text) const {
    return response(request, status, server_frame(text) + "\n", "text/plain; charset=utf-8");
  }

  // The answer to a plain request: the page with the token, or a file of
  // its folder.
  Response answer(const Request& request) const {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      Response r = message(request, http::status::method_not_allowed, "only GET and HEAD are served");
      r.set(http::field::allow, "GET, HEAD");
      return r;
    }
    const Target target = split_target(request.target());
    std::string_view path = target.path;
    const bool page = path == "/" || path == "/index.html";
    if (page && !same_secret(target.token, server_.config_.token))
      return message(request, http::status::forbidden,
                     "forbidden: open the address that vorn-serve printed, with its token");
    if (path == "/ws")
      return message(request, http::status::bad_request, "/ws takes WebSocket connections only");
    if (server_.root_.empty())
      return message(request, http::status::not_found,
                     "no page to serve: " + server_.config_.root + " is no folder");
    const std::optional<std::string> file = static_file(server_.root_, page ? "/index.html" : path);
    std::optional<std::string> bytes;
    if (file)
      bytes = read_file(*file);
    if (!bytes)
      return message(request, http::status::not_found, "not found");
    Response r = response(request, http::status::ok, std::move(*bytes), content_type(*file));
    if (page)
      r.set(http::field::cache_control, "no-store");
    return r;
  }

  void respond(Response answered) {
    auto shared = std::make_shared<Response>(std::move(answered));
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](const beast::error_code& ec, std::size_t) {
                        if (ec)
                          return;
                        if (shared->need_eof()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                        } else
                          self->read_request();
                      });
  }

  // A WebSocket for the page with the token and of the page's origin. At
  // the limit of engines it is still accepted, to tell the page why it
  // gets none.
  void upgrade(const Request& request) {
    const Target target = split_target(request.target());
    if (target.path != "/ws")
      return respond(message(request, http::status::not_found, "not found"));
    if (!same_secret(target.token, server_.config_.token))
      return respond(message(request, http::status::forbidden, "forbidden: the token is missing or wrong"));
    const std::vector<std::string>& origins = server_.origins_;
    if (std::find(origins.begin(), origins.end(), request[http::field::origin]) == origins.end())
      return respond(
          message(request, http::status::forbidden, "forbidden: the page's origin is not this server's"));
    if (server_.shuttingDown_)
      return respond(message(request, http::status::service_unavailable, "shutting down"));

    const unsigned id = ++server_.sessionCount_;
    std::shared_ptr<EngineProcess> engine;
    std::string firstFrame;
    const std::size_t running = server_.engines_.running();
    if (running >= std::size_t(server_.config_.maxSessions))
      firstFrame = server_frame("busy: " + std::to_string(running) + " sessions running");
    else {
      std::string error;
      engine = server_.engines_.start(error);
      if (engine) {
        firstFrame = limits_frame(server_.config_.limits);
        std::cerr << "vorn-serve: session " << id << ": engine " << engine->pid() << " in " << engine->folder()
                  << std::endl;
      } else {
        std::cerr << "vorn-serve: session " << id << ": " << error << std::endl;
        firstFrame = server_frame("engine ended");
      }
    }
    auto session = std::make_shared<WebSocketSession>(stream_.release_socket(), std::move(engine),
                                                      server_.config_.limits, id);
    auto& sessions = server_.sessions_;
    sessions.remove_if([](const std::weak_ptr<WebSocketSession>& s) { return s.expired(); });
    sessions.push_back(session);
    session->start(request, std::move(firstFrame));
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
};

// ---------------------------------------------------------------------------
// The server

Server::Server(asio::io_context& io, ServerConfig config)
    : config_(std::move(config)),
      root_(canonical_folder(config_.root).value_or("")),
      acceptor_(io),
      acceptRetry_(io),
      engines_(io, config_.enginePath) {}

Server::~Server() = default;

bool Server::listen(std::string& error) {
  beast::error_code ec;
  const asio::ip::address address = asio::ip::make_address(config_.host, ec);
  if (ec) {
    error = config_.host + " is no IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, config_.port);
  if (acceptor_.open(endpoint.protocol(), ec) || acceptor_.set_option(asio::socket_base::reuse_address(true), ec) ||
      acceptor_.bind(endpoint, ec) || acceptor_.listen(asio::socket_base::max_listen_connections, ec)) {
    error = "cannot listen on " + url_host(config_.host) + ":" + std::to_string(config_.port) + ": " + ec.message();
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  origins_ = page_origins(config_.host, port_);
  // The page loads everything from this server and talks to it alone;
  // it is shown in no frame of another site.
  std::string sockets;
  for (const std::string& origin : origins_)
    sockets += " ws://" + origin.substr(std::string_view("http://").size());
  securityPolicy_ = "default-src 'self'; connect-src 'self'" + sockets + "; frame-ancestors 'none'";
  accept_next();
  return true;
}

std::string Server::page_address() const {
  return "http://" + url_host(config_.host) + ":" + std::to_string(port_) + "/?t=" + config_.token;
}

void Server::accept_next() {
  acceptor_.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || shuttingDown_)
      return;
    if (ec) {
      // Out of descriptors, most likely: trying again at once would spin.
      std::cerr << "vorn-serve: cannot accept a connection: " << ec.message() << std::endl;
      acceptRetry_.expires_after(std::chrono::milliseconds(100));
      acceptRetry_.async_wait([this](const beast::error_code& waited) {
        if (!waited && !shuttingDown_)
          accept_next();
      });
      return;
    }
    std::make_shared<HttpSession>(std::move(socket), *this)->read_request();
    accept_next();
  });
}

void Server::shutdown(std::function<void()> whenDone) {
  shuttingDown_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  acceptRetry_.cancel();
  for (const std::weak_ptr<WebSocketSession>& weak : sessions_)
    if (const auto session = weak.lock())
      session->shut();
  engines_.stop_all(std::move(whenDone));
}

}  // namespace Serve
