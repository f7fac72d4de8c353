#include "runtime/file_url.h"

#include <cctype>

#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr std::string_view kFileScheme = "file://";

// What may stand in a URL's path as it is.
bool isPathCharacter(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> filePathOfURL(std::string_view url) {
    if (!url.starts_with(kFileScheme)) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = kFileScheme.size(); i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        // Both digits must exist after the '%': a URL ending in "%2" has i + 2 equal to its size,
        // so both become -1 and the URL is refused.
        const int high = i + 2 < url.size() ? unicode::hexDigitValue(url[i + 1]) : -1;
        const int low = i + 2 < url.size() ? unicode::hexDigitValue(url[i + 2]) : -1;
        // An escaped zero byte is refused, so the path never holds NUL.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // Example: "%2F" gives 2 * 16 + 15 = 47, one byte.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!path.starts_with("/")) {
        return std::nullopt;
    }
    return path;
}

std::string fileURLOfPath(std::string_view path) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string url(kFileScheme);
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte)) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

}  // namespace ombrix
