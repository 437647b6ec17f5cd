// SPDX-License-Identifier: GPL-3.0-or-later
#include "access.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace Serve {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The path with its %XX escapes decoded, or nothing when one is broken.
std::optional<std::string> percent_decoded(std::string_view path) {
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    if (i + 2 >= path.size() || hex_digit(path[i + 1]) < 0 || hex_digit(path[i + 2]) < 0)
      return std::nullopt;
    decoded += char(hex_digit(path[i + 1]) * 16 + hex_digit(path[i + 2]));
    i += 2;
  }
  return decoded;
}

// The path with every link resolved, or nothing when it does not exist.
std::optional<std::string> resolved(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real)
    return std::nullopt;
  return std::string(real.get());
}

}  // namespace

bool same_secret(std::string_view given, std::string_view secret) {
  unsigned difference = given.size() != secret.size();
  for (size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                  static_cast<unsigned char>(secret[i]);
  return difference == 0;
}

Target split_target(std::string_view target) {
  Target split{target.substr(0, target.find('?')), {}};
  if (split.path.size() == target.size())
    return split;
  std::string_view query = target.substr(split.path.size() + 1);
  while (!query.empty()) {
    const std::string_view parameter = query.substr(0, query.find('&'));
    if (parameter.substr(0, 2) == "t=") {
      split.token = parameter.substr(2);
      break;
    }
    query.remove_prefix(std::min(parameter.size() + 1, query.size()));
  }
  return split;
}

std::string url_host(std::string_view host) {
  if (host.find(':') == std::string_view::npos)
    return std::string(host);
  return std::string("[").append(host).append("]");
}

std::vector<std::string> page_origins(std::string_view host, unsigned short port) {
  const std::string portText = std::string(":").append(std::to_string(port));
  std::vector<std::string> origins{std::string("http://").append(url_host(host)).append(portText)};
  // A page opened as localhost has that origin: a name for the address,
  // not another host. Only the loopback address that the name stands for
  // is meant, as a page of another port or address is another server's.
  if (host == "127.0.0.1" || host == "::1")
    origins.push_back("http://localhost" + portText);
  return origins;
}

std::optional<std::string> static_file(const std::string& root, std::string_view urlPath) {
  const std::optional<std::string> path = percent_decoded(urlPath);
  if (!path || path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos)
    return std::nullopt;
  // Each name of the path, checked before anything is looked up: "..",
  // "." and hidden files start with a dot, and no file of a built page does.
  std::string relative;
  for (size_t start = 1; start <= path->size();) {
    const size_t end = std::min(path->find('/', start), path->size());
    const std::string_view name = std::string_view(*path).substr(start, end - start);
    if (!name.empty()) {
      if (name[0] == '.')
        return std::nullopt;
      relative.append("/").append(name);
    }
    start = end + 1;
  }
  if (relative.empty())
    return std::nullopt;
  // The links resolved, the file must still lie inside the folder.
  const std::optional<std::string> file = resolved(root + relative);
  if (!file || file->compare(0, root.size() + 1, root + "/") != 0)
    return std::nullopt;
  struct stat info;
  if (stat(file->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return file;
}

std::optional<std::string> canonical_folder(const std::string& path) {
  std::optional<std::string> folder = resolved(path);
  struct stat info;
  if (!folder || stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::nullopt;
  return folder;
}

std::string_view content_type(std::string_view path) {
  struct Type {
    std::string_view extension, type;
  };
  constexpr std::array<Type, 10> Types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const Type& t : Types)
    if (path.size() >= t.extension.size() && path.substr(path.size() - t.extension.size()) == t.extension)
      return t.type;
  return "application/octet-stream";
}

}  // namespace Serve
