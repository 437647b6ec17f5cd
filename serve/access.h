// SPDX-License-Identifier: GPL-3.0-or-later
// Who may talk to the server and what it serves: the token of the address
// it printed, the page's origin, and the files of the page's folder.
#ifndef VORN_SERVE_ACCESS_H
#define VORN_SERVE_ACCESS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Serve {

// Whether given equals secret, in a time that depends on the secret's
// length alone: a wrong guess tells nothing of how much of it was right.
bool same_secret(std::string_view given, std::string_view secret);

// A request target split into its path and the value of its "t" parameter
// (empty when there is none).
struct Target {
  std::string_view path;
  std::string_view token;
};
Target split_target(std::string_view target);

// The host as it stands in a URL: an IPv6 address in brackets.
std::string url_host(std::string_view host);

// The origins of the page: "http://HOST:PORT" exactly, and for a loopback
// address its name "localhost" too.
std::vector<std::string> page_origins(std::string_view host, unsigned short port);

// The file of the folder root (a resolved path, see canonical_folder) that a
// URL path names, resolved, or nothing when the path names none: escapes
// that do not decode, a NUL, a name that starts with a dot ("..", hidden
// files), a folder (there are no listings), a missing file, or a link that
// leads out of the folder.
std::optional<std::string> static_file(const std::string& root, std::string_view urlPath);

// A folder's path with every link resolved, or nothing when it is no folder.
std::optional<std::string> canonical_folder(const std::string& path);

// The media type of a file by its extension.
std::string_view content_type(std::string_view path);

}  // namespace Serve

#endif  // VORN_SERVE_ACCESS_H
