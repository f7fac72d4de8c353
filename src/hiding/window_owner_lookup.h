// WindowOwnerLookup: what the direct moves need of the window server's private functions: the
// connection that owns an icon's window (`windowOwnerConnection`), whether that lookup can be made at
// all, and `setsCursorInBackground`, the once-computed permission to hide the pointer while the program
// is in the background.
//
// Any thread. Each pair of functions is looked up by name once, the first time it is needed; when
// either of a pair is missing, neither is ever called. The application makes one lookup and keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/private_window_server.h"
#include "platform/window_list.h"

namespace ombrix {

class WindowOwnerLookup {
public:
    explicit WindowOwnerLookup(std::shared_ptr<PrivateWindowServer> windowServer);
    WindowOwnerLookup(const WindowOwnerLookup&) = delete;
    WindowOwnerLookup& operator=(const WindowOwnerLookup&) = delete;

    // The connection of the window's owner; none when the functions are missing, the call fails or the
    // owner is 0.
    std::optional<WindowServerConnection> windowOwnerConnection(WindowNumber window) const;
    // Whether both functions of the owner lookup were found.
    bool hasOwnerFunctions() const;
    // Whether the window server let the program set the cursor while in the background. Computed once.
    bool setsCursorInBackground() const;

private:
    const std::shared_ptr<PrivateWindowServer> windowServer_;
    mutable std::once_flag ownerOnce_;
    mutable bool hasOwnerFunctions_ = false;
    mutable std::once_flag cursorOnce_;
    mutable bool setsCursorInBackground_ = false;
};

}  // namespace ombrix
