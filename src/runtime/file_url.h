// File URLs as the workspace hands them out ("file:///Users/x/Pictures/a%20b.jpg").
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

// The absolute path a "file://" URL names, its escapes ("%20") read; none for another scheme, a path
// that is not absolute, a broken escape or an escaped NUL.
std::optional<std::string> filePathOfURL(std::string_view url);

// The "file://" URL of an absolute path, with the characters a URL cannot hold escaped.
std::string fileURLOfPath(std::string_view path);

}  // namespace ombrix
