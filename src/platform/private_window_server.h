// The window server's private functions, which the program looks up by name at run time in the images
// already loaded (dlsym with the default search). None of them is documented; the program relies only
// on what is written here.
//
// Any thread. `hasFunction` answers whether a name is found. Calling a function that was not found is a
// programming error (on macOS a call through a null pointer): callers look every function up first and
// call none of a pair when either is missing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window_list.h"

namespace ombrix {

// The names looked up.
namespace PrivateWindowServerFunction {
inline constexpr const char* mainConnectionID = "CGSMainConnectionID";
inline constexpr const char* getWindowOwner = "CGSGetWindowOwner";
inline constexpr const char* defaultConnection = "_CGSDefaultConnection";
inline constexpr const char* setConnectionProperty = "CGSSetConnectionProperty";
}  // namespace PrivateWindowServerFunction

using WindowServerConnection = int32_t;

class PrivateWindowServer {
public:
    virtual ~PrivateWindowServer() = default;

    virtual bool hasFunction(const std::string& name) const = 0;
    // CGSMainConnectionID(): the program's main connection.
    virtual WindowServerConnection mainConnectionID() = 0;
    // CGSGetWindowOwner(connection, window, &owner): 0 and the owner's connection on success, an error
    // code otherwise (the owner is then left as it was).
    virtual int32_t getWindowOwner(WindowServerConnection connection, WindowNumber window,
                                   WindowServerConnection* owner) = 0;
    // _CGSDefaultConnection(): the program's default connection.
    virtual WindowServerConnection defaultConnection() = 0;
    // CGSSetConnectionProperty(connection, target, key, value): 0 when the property was set.
    virtual int32_t setConnectionProperty(WindowServerConnection connection, WindowServerConnection target,
                                          const std::string& key, bool value) = 0;
};

}  // namespace ombrix
