// Path standardising: the lexical clean-up that macOS applies to a file URL's path, shared by the
// system's identities and the simulated Mac's file system so both name one folder the same way.
//
// Lexical only: symbolic links are not followed and the disk is never read. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// The non-empty pieces between "/" separators: a leading, final or repeated "/" gives no piece.
std::vector<std::string> pathPieces(std::string_view path);

// `pieces` with every "." dropped and every ".." taking back the piece before it. A ".." with nothing
// before it vanishes at the root of an absolute path and stays in a relative one.
std::vector<std::string> standardisedPieces(const std::vector<std::string>& pieces, bool absolute);

// The pieces joined by "/", after a leading "/" when `absolute`; "/" for no pieces of an absolute path,
// "." for none of a relative one.
std::string joinedPath(const std::vector<std::string>& pieces, bool absolute);

// The path standardised: "." and ".." resolved, repeated and final "/" dropped ("/A/./B/../C//" gives
// "/A/C"). Absolute exactly when `path` starts with "/".
std::string standardisedPath(std::string_view path);

// A file URL's path: one final "/" dropped when the path is longer than one character, nothing else
// changed ("/Applications/Foo.app/" gives "/Applications/Foo.app", "/" stays "/").
std::string droppingFinalSlash(std::string path);

}  // namespace ombrix
