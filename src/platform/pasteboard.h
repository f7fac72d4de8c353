// The general pasteboard: what cut and copy leave for paste, in this program and every other.
//
// Main thread. Holds one string or nothing. Every `clearContents` starts a new generation: the change
// count goes up by one, so a reader that remembers the count can tell that someone wrote since, even
// when the same text was written again. Writing a string without clearing first adds it to the
// current generation (the count stays). Another app may write at any time between two calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Empties the pasteboard and returns the new change count.
    virtual int64_t clearContents() = 0;
    // Puts `text` on the pasteboard as its string.
    virtual void setString(std::string text) = 0;
    // The string on the pasteboard; none when it holds none.
    virtual std::optional<std::string> string() const = 0;
    virtual int64_t changeCount() const = 0;
};

}  // namespace ombrix
