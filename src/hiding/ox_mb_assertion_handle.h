// OXMBAssertionHandle: one restriction assertion of the private framework, with a simple life: created,
// activated at most once, invalidated. Errors are values (`FrameworkError` in the shim's domain); no
// framework exception ever reaches the caller.
//
// Threads: any, several at once. The handle's fields live under its own lock; the framework is called
// outside it. `invalidate` may come from any thread while an activation is under way, any number of
// times; the framework's `-invalidate` is called once for it. A success the framework reports after the
// handle was invalidated (or let go) is undone at once. Dropping the last reference invalidates.
// Handles are shared: always held by `std::shared_ptr` (the activation's completion holds it weakly).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hiding/ox_menu_bar_shim.h"
#include "platform/restriction_framework.h"

namespace ombrix {

class OXMBAssertionHandle : public std::enable_shared_from_this<OXMBAssertionHandle> {
public:
    using Completion = std::function<void(std::optional<FrameworkError>)>;

    // A handle over a new configuration of the two lists and a new assertion; the error when the
    // framework is unavailable (code 1), raised an exception (2) or an initializer returned nothing (3).
    static std::variant<std::shared_ptr<OXMBAssertionHandle>, FrameworkError> make(
        std::shared_ptr<const OXMenuBarShim> shim, const std::vector<int64_t>& systemItems,
        const std::vector<std::string>& bundleIdentifiers);

    ~OXMBAssertionHandle();
    OXMBAssertionHandle(const OXMBAssertionHandle&) = delete;
    OXMBAssertionHandle& operator=(const OXMBAssertionHandle&) = delete;

    // Hands the activation to the framework: none when it took it (the completion then comes once,
    // later, on a thread of the framework's choosing, or never), else why not: already activated
    // (code 4), invalidated before (code 1), an exception (code 2; the handle is then invalidated).
    std::optional<FrameworkError> activate(Completion completion);
    // Ends the assertion; safe any number of times, from any thread.
    void invalidate();
    bool isInvalidated() const;

private:
    OXMBAssertionHandle(std::shared_ptr<const OXMenuBarShim> shim,
                        std::shared_ptr<RestrictionAssertion> assertion,
                        std::shared_ptr<RestrictionConfiguration> configuration);

    std::shared_ptr<const OXMenuBarShim> shim_;
    mutable std::mutex lock_;
    std::shared_ptr<RestrictionAssertion> assertion_;  // none after invalidation
    std::shared_ptr<RestrictionConfiguration> configuration_;
    bool activated_ = false;
    bool invalidated_ = false;
};

}  // namespace ombrix
