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

#include <sys/types.h>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hiding/resume_once.h"
#include "menubar/item_layout_matching.h"
#include "menubar/menu_bar_item_key.h"
#include "menubar/menu_bar_snapshot.h"
#include "menubar/screen_geometry.h"
#include "pictures/capture_source.h"
#include "pictures/glyph_fingerprint.h"
#include "pictures/item_image_cache.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"

namespace ombrix {

class CaptureCoordinator : public std::enable_shared_from_this<CaptureCoordinator> {
public:
    // One item to picture, as a capture job carries it off the main thread.
    struct Target {
        MenuBarItemKey key;
        pid_t pid = 0;
        int64_t index = 0;  // among the status items of its process
        std::optional<std::string> axIdentifier;
        std::optional<Rect> drawnFrame;          // where the menu bar agent draws it, top-left points
        int64_t itemsOfProcess = 1;              // at least 1
        GlyphFingerprint fingerprint;            // stored with its picture
        std::optional<uint32_t> statusWindowID;  // the window the catalog's snapshot tied to it

        bool operator==(const Target&) const = default;
    };

    // The menu bar strip of one display, top-left points.
    struct DisplayBar {
        uint32_t displayID = 0;
        Rect bar;
        double barHeight = 0;
        std::optional<Rect> notch;

        bool operator==(const DisplayBar&) const = default;
    };

    // One self-contained capture request: everything a pass needs, so that it reads no main-thread state.
    struct Job {
        std::vector<Target> targets;
        std::vector<DisplayBar> displays;  // in the order of the screen list
        bool useLiveFrames = false;
        Duration settle{0};
        std::optional<Instant> discardAfter;  // pictures arriving later are not kept
        CaptureSource source;
        std::vector<Rect> ownFrames;  // the program's chevron and divider; empty for the bar window source
        ItemLayoutMatching::WindowOwner windowOwner = ItemLayoutMatching::WindowOwner::itemApp();
        std::set<pid_t> competitorPIDs;
        std::optional<pid_t> agentPID;
    };

    // What one capture job (and a wait before hiding) answers. A pass never fails as a whole: every
    // refusal is a skipped line of the key's log text and a fixed reason, a refusal on the picture itself
    // also joins `missed`, every capture call adds a method line, and whatever makes the whole result
    // doubtful is the one problem (a later one replaces an earlier one).
    struct Report {
        std::set<std::string>
            ownerIDs;  // the owners asked for before hiding; empty when nothing was pictured
        std::set<std::string> itemKeys;
        bool endedEarly = false;  // the wait before hiding ended before the pictures were done

        std::optional<int32_t> axErrorCode;  // the menu bar agent's read failed in part
        std::unordered_map<MenuBarItemKey, CachedGlyph> glyphs;
        std::vector<std::string> methods;
        std::vector<std::string> skipped;
        std::unordered_set<MenuBarItemKey> missed;
        std::optional<std::string> problem;
        bool hiddenRefused = false;  // an off-screen status window was refused

        // Leaves an item out: its key's log text and the reason; `missed` when it counts against it.
        void skip(const MenuBarItemKey& key, const std::string& reason, bool isMissed) {
            skipped.push_back(key.logDescription() + reason);
            if (isMissed) {
                missed.insert(key);
            }
        }

        bool operator==(const Report&) const = default;
    };

    // What the coordinator remembers of one item's failed attempts in a row.
    struct Miss {
        Date date;
        int count = 1;
        std::optional<double> drawnWidth;

        bool operator==(const Miss&) const = default;
    };

    // Takes the pictures of the given owners and item keys; done when the returned task ends.
    using Source = std::function<Task<void>(std::set<std::string> ownerIDs, std::set<std::string> itemKeys)>;

    struct Services {
        Source source;                                 // none: nothing is ever pictured
        std::function<bool()> isScreenCaptureAllowed;  // empty: allowed
        bool picturesHiddenItems = false;              // the source sees hidden icons anyway
    };

    // -- Building jobs (main thread) and the waits before a capture --

    // The display bar of one screen: only a screen at (0, 0) has a menu bar unless every screen has its
    // own Spaces. None without one.
    static std::optional<DisplayBar> displayBar(const ScreenInfo& screen, const ScreenGeometry& geometry,
                                                bool screensHaveSeparateSpaces);
    // One per screen that has a bar, in the order of the screen list.
    static std::vector<DisplayBar> displayBars(const ScreenGeometry& geometry, const Screens& screens);
    // Who owns the app items' status windows: each app below macOS 26; from 26 Control Center, with its
    // pid when it runs (none also while there is no workspace to ask, before the program is built).
    static ItemLayoutMatching::WindowOwner statusWindowOwner(int osMajorVersion, const Workspace* workspace);
    // Every app item's pid but the program's own and the unresponsive ones, when one process owns the
    // windows; empty when each app owns its own.
    static std::set<pid_t> competitorPIDs(const ItemLayoutMatching::WindowOwner& owner,
                                          const MenuBarSnapshot& snapshot, pid_t ownPID);

    // How often the waits look while what they wait for is missing, and while it is there but not yet
    // shown twice alike.
    static constexpr Duration kAbsentInterval = std::chrono::milliseconds(50);
    static constexpr Duration kSettleInterval = std::chrono::milliseconds(120);
    // True once every awaited status window is in a menu bar and two window lists in a row had the same
    // frames; false at the limit or when the task is cancelled.
    static Task<bool> waitForStatusWindows(std::set<uint32_t> windowIDs, Duration limit,
                                           std::shared_ptr<WindowList> windowList,
                                           std::shared_ptr<Displays> displays);
    // True once every awaited process has a drawn item and two agent reads in a row had the same layout.
    static Task<bool> waitForDrawnItems(std::set<pid_t> pids, Duration limit,
                                        std::shared_ptr<Accessibility> accessibility,
                                        std::shared_ptr<Workspace> workspace);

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

    // -- The icon an open revealed (pictures nothing yet) --
    // Pictures the opened item while it is revealed; `drawnAt` is since when it is known to be drawn.
    Task<void> captureOpenedItem(MenuBarItem /*item*/, std::optional<Instant> /*drawnAt*/,
                                 bool /*isSystemItem*/) {
        co_return;
    }
    // When the icon with `key` was first seen drawn; none when it never was.
    std::optional<Instant> firstSeenDrawn(const MenuBarItemKey& /*key*/) const { return std::nullopt; }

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
