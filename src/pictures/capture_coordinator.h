// CaptureCoordinator: takes the pictures of menu bar icons, so that the panel can show the real icons.
//
// For now it offers what hiding needs of it: pictures of the icons about to hide, taken before they hide,
// with a wait that hiding may cut short. The pictures themselves are taken by a capture source that the
// application environment gives it once screen capture exists; without one nothing is pictured.
//
// Main thread only. `captureBeforeHiding` never fails towards its caller: it returns a report that says
// what was asked and whether the wait ended early.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hiding/resume_once.h"
#include "runtime/task.h"

namespace ombrix {

class CaptureCoordinator : public std::enable_shared_from_this<CaptureCoordinator> {
public:
    struct Report {
        std::set<std::string> ownerIDs;  // the owners asked for; empty when nothing was pictured
        std::set<std::string> itemKeys;
        bool endedEarly = false;  // the wait ended before the pictures were done
        bool operator==(const Report&) const = default;
    };

    // Takes the pictures of the given owners and item keys; done when the returned task ends.
    using Source = std::function<Task<void>(std::set<std::string> ownerIDs, std::set<std::string> itemKeys)>;

    struct Services {
        Source source;                                 // none: nothing is ever pictured
        std::function<bool()> isScreenCaptureAllowed;  // empty: allowed
        bool picturesHiddenItems = false;              // the source sees hidden icons anyway
    };

    // The longest an apply waits for the pictures; hiding then goes ahead.
    static constexpr Duration kBeforeHidingLimit = std::chrono::seconds(2);

    static std::shared_ptr<CaptureCoordinator> make(Services services);

    void start() { isStarted_ = true; }
    bool isStarted() const { return isStarted_; }

    // Pictures the current icons of `ownerIDs` and `itemKeys` before they hide. Returns at once with an
    // empty report when not started, not allowed to capture, both sets are empty, or the source pictures
    // hidden icons anyway.
    Task<Report> captureBeforeHiding(std::set<std::string> ownerIDs, std::set<std::string> itemKeys);
    // Ends an open wait before hiding at once (a hidden app launched); nothing when no wait is open.
    void endBeforeHidingWait();
    bool isWaitingBeforeHiding() const { return beforeHidingWait_ != nullptr; }

private:
    explicit CaptureCoordinator(Services services) : services_(std::move(services)) {}
    static Task<void> capture(Source source, std::set<std::string> owners, std::set<std::string> keys,
                              std::shared_ptr<ResumeOnce<bool>> wait);
    static Task<void> limit(std::shared_ptr<ResumeOnce<bool>> wait);

    Services services_;
    bool isStarted_ = false;
    std::shared_ptr<ResumeOnce<bool>> beforeHidingWait_;
};

}  // namespace ombrix
