// The login session as the window server describes it (CGSessionCopyCurrentDictionary): whether the
// session is on the console and whether its screen is locked.
//
// Thread-safe. `copyCurrentDictionary` hands the dictionary over as the window server does: none when
// there is no session dictionary, else a value that ought to be a dictionary with string keys; any key
// may be missing or hold a value of another kind than documented.
#pragma once

#include <optional>

#include "runtime/property_list.h"

namespace ombrix {

namespace LoginSessionKey {
inline constexpr const char* onConsole = "kCGSessionOnConsoleKey";         // Boolean
inline constexpr const char* screenIsLocked = "CGSSessionScreenIsLocked";  // Boolean, present while locked
}  // namespace LoginSessionKey

class LoginSession {
public:
    virtual ~LoginSession() = default;
    virtual std::optional<PropertyListValue> copyCurrentDictionary() const = 0;
};

}  // namespace ombrix
