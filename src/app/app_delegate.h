// AppDelegate: the application's delegate, the process's front door once the entry has made the
// application an agent.
//
// It receives the process-wide objects and the launch's service steps from the composition root
// (program_root.h) and builds nothing itself. It runs the launch sequence in a fixed order (signal
// sources and the exit hook, the watchdog, the process-wide Accessibility timeout, the
// running-applications list, the launch mode, the unclean-exit ledger, the emergency shortcut ⌃⌥⌘H, the
// launch instant, then the root's service steps, which build the chevron, the object graph and the
// shortcuts, then onboarding and the updater); answers the quit, reopen and last-window questions; and brings
// every hidden icon back and records a clean exit when the application terminates.
//
// The start-up runs safe (hiding paused) when Option is held at launch or when the ledger reports a
// crash loop; the launch mode records only the Option key. Before the object graph exists every handler
// here takes its fallback: ⌃⌥⌘H releases through the shared mechanism with `emergency` (which latches
// the mechanism's stop), a reopen is answered true.
//
// Main thread only; the hot-key handlers are called there too. The entry keeps the delegate for the life
// of the process (the application holds it weakly).
#pragma once

#include <functional>
#include <memory>

#include "platform/application.h"
#include "runtime/log.h"
#include "runtime/subscription.h"

namespace ombrix {

struct AppProcess;
struct EditKeyEvent;
class StatusItemController;

class AppDelegate final : public ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    enum class LaunchMode { normal, safe };

    // The process-wide Accessibility messaging timeout, the default of every read that sets none.
    static constexpr float kAccessibilityTimeoutSeconds = 0.25f;

    // What the root's service steps built for the delegate to keep: the chevron, and the observation that
    // re-applies the panel shortcut as its inputs change.
    struct Launched {
        std::shared_ptr<StatusItemController> chevron;
        Subscription panelShortcutInputs;
    };
    // The root's service steps, run once as launching finishes, safe or not; the delegate's handlers are
    // what the shortcuts call.
    using StartServices = std::function<Launched(AppDelegate& delegate, bool safe)>;

    static std::shared_ptr<AppDelegate> make(std::shared_ptr<AppProcess> process,
                                             StartServices startServices);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching() override;
    TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    // The Edit shortcuts of the program's windows; true when the event was one and a responder took it.
    bool editKeyEquivalent(const EditKeyEvent& event, const void* sender);

    // ⌃⌥⌘H: every icon shows and hiding stays paused until the person resumes it.
    void showAllIconsHotKey();
    // The panel shortcut: closes the open panel, else opens it under the chevron (under the pointer
    // without one) with its first cell focused. Nothing before the object graph exists.
    void togglePanel();
    // The Notification Center shortcut, from macOS 27: the clock assist opens or closes Notification
    // Center, unless it is at work already. Nothing before the object graph exists.
    void toggleNotificationCenter();

    LaunchMode launchMode() const { return launchMode_; }
    bool recordsSession() const { return recordsSession_; }
    bool offersOnboarding() const { return offersOnboarding_; }
    const std::shared_ptr<AppProcess>& process() const { return process_; }
    // The chevron; none until the services start.
    const std::shared_ptr<StatusItemController>& statusItemController() const {
        return statusItemController_;
    }

private:
    AppDelegate(std::shared_ptr<AppProcess> process, StartServices startServices);
    void recordCleanExit();
    // The onboarding version the person completed; 0 when none is stored.
    int64_t completedOnboardingVersion() const;

    std::shared_ptr<AppProcess> process_;
    StartServices startServices_;
    LaunchMode launchMode_ = LaunchMode::normal;
    // The chevron, created by the service steps before the environment and kept for the life of the
    // process.
    std::shared_ptr<StatusItemController> statusItemController_;
    bool recordsSession_ = false;
    bool offersOnboarding_ = false;
    // The panel shortcut re-applies after each change of the panel document while this lives.
    Subscription panelShortcutInputs_;
    Logger log_;
};

}  // namespace ombrix
