// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP and WebSocket server: it serves the page's files and bridges
// each WebSocket of the page to an engine of its own, one line per frame.
// Everything runs on the one event loop of the io_context it is given.
#ifndef VORN_SERVE_SERVER_H
#define VORN_SERVE_SERVER_H

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "line_check.h"

namespace Serve {

struct ServerConfig {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;  // 0: a free port, see Server::port()
  std::string enginePath;
  std::string root;   // the built page
  std::string token;  // the secret of the printed address
  int maxSessions = 8;
  EngineLimits limits;
};

class WebSocketSession;

class Server {
 public:
  Server(boost::asio::io_context& io, ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listening socket and starts accepting; false with the reason
  // in error when the address cannot be had.
  bool listen(std::string& error);
  // The port listened on, and the address to open the page at.
  unsigned short port() const { return port_; }
  std::string page_address() const;
  // The engines running, those being stopped among them.
  std::size_t engines_running() const { return engines_.running(); }

  // Stops accepting, closes every WebSocket and stops every engine;
  // whenDone runs once the last engine is reaped and its folder removed.
  void shutdown(std::function<void()> whenDone);

 private:
  // The connections read the configuration, start engines and list their
  // WebSockets here.
  friend class HttpSession;
  void accept_next();

  ServerConfig config_;
  std::string root_;  // config_.root resolved, or empty when it is no folder
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer acceptRetry_;
  unsigned short port_ = 0;
  std::vector<std::string> origins_;
  std::string securityPolicy_;
  EnginePool engines_;
  std::list<std::weak_ptr<WebSocketSession>> sessions_;
  bool shuttingDown_ = false;
  unsigned sessionCount_ = 0;
};

}  // namespace Serve

#endif  // VORN_SERVE_SERVER_H
