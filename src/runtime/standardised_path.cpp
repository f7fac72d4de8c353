/*
 * Normalises slash-separated paths on their text alone, without touching the file system. A path
 * is split into pieces, "." pieces are dropped, each ".." removes the piece before it, and the
 * rest are joined again, so "/a/./b/../c/" becomes "/a/c".
 */
#include "runtime/standardised_path.h"

namespace ombrix {

namespace {

constexpr char kSeparator = '/';
constexpr std::string_view kCurrent = ".";
constexpr std::string_view kParent = "..";

}  // namespace

// Empty pieces from leading, doubled or trailing slashes are skipped, so "a//b/" gives {"a", "b"}.
// Looping while start <= size also catches the piece after the last slash.
std::vector<std::string> pathPieces(std::string_view path) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kSeparator, start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            pieces.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> standardisedPieces(const std::vector<std::string>& pieces, bool absolute) {
    std::vector<std::string> out;
    for (const std::string& piece : pieces) {
        if (piece == kCurrent) {
            continue;
        }
        if (piece == kParent) {
            // A ".." cancels only a real piece. With nothing left to cancel, an absolute path
            // drops it, because the root has no parent, and a relative path keeps it: "a/../.."
            // gives "..".
            if (!out.empty() && out.back() != kParent) {
                out.pop_back();
            } else if (!absolute) {
                out.push_back(piece);
            }
            continue;
        }
        out.push_back(piece);
    }
    return out;
}

std::string joinedPath(const std::vector<std::string>& pieces, bool absolute) {
    std::string result = absolute ? std::string(1, kSeparator) : std::string();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            result += kSeparator;
        }
        result += pieces[i];
    }
    // A relative path that reduces to nothing, such as "a/..", becomes ".". An absolute result is
    // never empty, because it starts with "/".
    return result.empty() ? std::string(kCurrent) : result;
}

std::string standardisedPath(std::string_view path) {
    const bool absolute = path.starts_with(kSeparator);
    return joinedPath(standardisedPieces(pathPieces(path), absolute), absolute);
}

std::string droppingFinalSlash(std::string path) {
    // Removes a single trailing slash but leaves a lone "/" as it is.
    if (path.size() > 1 && path.back() == kSeparator) {
        path.pop_back();
    }
    return path;
}

}  // namespace ombrix
