// MenuBarScanner: the one object that reads every app's status items through Accessibility, and the
// per-process memory that keeps those reads fast and honest: which processes ever showed items, which
// keep timing out and are skipped for a while, and the last good read of each process, reused when a
// process with items does not answer in time.
//
// Queue. The scanner lives on its own serial queue, "com.velmorn.ombrix.scanner": every operation except
// the static ones runs there (callers elsewhere hop with `co_await scanner.queue().run(...)`), and the
// memory is read and written only there. `scanApps` blocks the queue while it reads up to
// `kMaxConcurrentReads` apps at once through the runtime's bounded fan-out (live: worker threads, the
// queue's own thread among them; under test: one after another on the test thread, each lane on its own
// virtual time); the readers touch no scanner state, and their outcomes come back in the order of the
// apps read. The readers take the apps slowest expected first (by each app's last read, or for an app
// never read, by the answer time of its first message, its read's first step), so a slow read does not
// start after the others and hold the scan up alone.
//
// Timing. An app gets a short messaging timeout (`kUnknownAppTimeout`) until it has shown items, and
// `kKnownAppTimeout` once it has (by pid, or by bundle identifier across relaunches) or while it is
// drawn; each app's read ends after `kReadBudget` in all. A scan of n apps costs about the slowest
// ⌈n / 8⌉ reads in a row.
//
// Guarantees. Nothing is thrown or reported to the caller: an app that does not answer is listed as
// unresponsive; one with known items keeps its last good records in the result, so one slow app does not
// make its icons vanish from a snapshot; one without known items that keeps failing is skipped with
// growing back-off (3, 6, 12, 24, 48, then 64 scans); an app drawn in the bar is never skipped. The
// per-process memory shrinks only through `forget`, which every snapshot calls at its end with the pids
// of the running apps, so a process's state never outlives it by more than one snapshot.
//
// Ownership. The program makes one over the platform at launch (after the runtime is installed) and keeps
// it for the life of the process; tests make their own. Non-copyable. `scanApps` and `forget` may be
// overridden by fakes.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "menubar/app_identity_cache.h"
#include "menubar/ax_element.h"
#include "menubar/bar_context.h"
#include "menubar/bar_scan.h"
#include "menubar/drawn_snapshot.h"
#include "menubar/item_layout_matching.h"
#include "menubar/menu_bar_snapshot.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "menubar/status_item_record.h"
#include "menubar/status_window.h"
#include "menubar/system_item_units.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/displays.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"

namespace ombrix {

class MenuBarScanner {
public:
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.scanner";
    // At most this many apps are read at once.
    static constexpr int kMaxConcurrentReads = 8;
    // The messaging timeout of apps known to have items, and of apps drawn in the bar.
    static constexpr float kKnownAppTimeout = 0.25f;
    // The messaging timeout of apps never seen with items: most apps have none and answer at once.
    static constexpr float kUnknownAppTimeout = 0.1f;
    // How long one app's read may take in all.
    static constexpr Duration kReadBudget = seconds(1.0);
    // Scans skipped after the first timeout of an app without items; each further one doubles it, up to
    // the most.
    static constexpr int kFirstBackOff = 3;
    static constexpr int kMaxBackOff = 64;

    // One app to read.
    struct RunningApp {
        pid_t pid = 0;
        std::optional<std::string> bundleID;
        std::optional<std::string> name;        // localized
        std::optional<std::string> bundlePath;  // file-system path of the bundle
        std::optional<Date> launchDate;
        // The Accessibility messaging timeout for every element of this app's read, in seconds.
        float timeout = kKnownAppTimeout;
        // The app runs without a Dock icon or menus of its own (an accessory app): a status item is most
        // often what it is there for.
        bool isAccessory = false;

        bool operator==(const RunningApp&) const = default;
    };

    // How many icons each process has drawn in the bar, as far as the caller's reading of the bar tells.
    using DrawnIcons = std::map<pid_t, int>;

    // The outcome of one app's read: its records (possibly none), or no answer.
    struct AppOutcome {
        struct Items {
            std::vector<StatusItemRecord> records;
            bool operator==(const Items&) const = default;
        };
        struct Unresponsive {
            bool operator==(const Unresponsive&) const = default;
        };
        std::variant<Items, Unresponsive> value;

        static AppOutcome items(std::vector<StatusItemRecord> records) { return {Items{std::move(records)}}; }
        static AppOutcome unresponsive() { return {Unresponsive{}}; }
        bool operator==(const AppOutcome&) const = default;
    };

    struct ScanResult {
        std::map<pid_t, std::vector<StatusItemRecord>> records;  // every list non-empty
        std::vector<pid_t> unresponsive;                         // in the order of the apps read

        bool operator==(const ScanResult&) const = default;
    };

    // The per-process memory, a plain value whose rules are the scan's steps.
    struct Memory {
        std::set<pid_t> pidsWithItems;  // live processes that returned items in some scan
        // Their bundle identifiers; never pruned, so an app that showed items keeps its long timeout
        // after a relaunch.
        std::set<std::string> bundleIDsWithItems;
        std::map<pid_t, int> backOff;        // how many of the coming scans skip the process
        std::map<pid_t, int> timeoutStreak;  // timeouts in a row while the process had no known items
        std::map<pid_t, std::vector<StatusItemRecord>> lastRecords;  // the last non-empty read
        // How long each process's last read took, answered or not: the next scan deals the slowest first.
        std::map<pid_t, Duration> lastReadTimes;
        // Only the status-window bar scan reads and writes these two.
        std::map<std::string, uint32_t> lastUnitWindows;
        std::set<uint32_t> lastFixedWindows;

        // Which of `apps` this scan reads, in their order, each with its timeout. A drawn app is always
        // read and loses its back-off and streak; another app with back-off is skipped, which uses up one
        // scan of it.
        std::vector<RunningApp> select(const std::vector<RunningApp>& apps, const std::set<pid_t>& drawnPIDs);
        // Folds the outcomes of the apps read (index-aligned) into the scan's result.
        ScanResult fold(const std::vector<RunningApp>& read, const std::vector<AppOutcome>& outcomes,
                        const std::set<pid_t>& drawnPIDs);
        // Drops the per-process state of every process not in `livePIDs`.
        void forget(const std::set<pid_t>& livePIDs);
        // The order in which to deal `toRead` (as `select` gave it) to the readers: the longest expected
        // read first, so that no slow read starts last and keeps the scan waiting after every other lane
        // is done. A read's expected time is its last one; an app never read is expected to take as long
        // as it may (the whole budget when it is drawn, else one timed-out message), so it goes early.
        // Of equal expectations, the app with more icons drawn goes first: its read needs more messages
        // (two, and three per item); then an accessory app, which most likely has items to read, where
        // the bar draws only some icons. That is all that tells the apps apart before any reply; the
        // readers rank the rest of a first read by its first answer (`readAppsConcurrently`). Remaining
        // ties keep the apps' order. Indexes into `toRead`.
        std::vector<std::size_t> dealOrder(const std::vector<RunningApp>& toRead,
                                           const std::set<pid_t>& drawnPIDs,
                                           const DrawnIcons& drawnIcons = {}) const;
        // The expected read of each of `toRead`, as `dealOrder` ranks them.
        std::vector<Duration> expectedReads(const std::vector<RunningApp>& toRead,
                                            const std::set<pid_t>& drawnPIDs) const;

        bool operator==(const Memory&) const = default;
    };

    // Needs the runtime installed (the queue is made here).
    MenuBarScanner(std::shared_ptr<Accessibility> accessibility,
                   std::shared_ptr<RunningApplicationList> running);
    virtual ~MenuBarScanner() = default;
    MenuBarScanner(const MenuBarScanner&) = delete;
    MenuBarScanner& operator=(const MenuBarScanner&) = delete;

    SerialQueue& queue() { return queue_; }
    const std::shared_ptr<RunningApplicationList>& running() const { return running_; }

    // The apps of the running-application list, in its order, without terminated ones and pids below 1,
    // each with `kKnownAppTimeout` and its activation policy. Any thread; takes only the list's own lock.
    static std::vector<RunningApp> runningApps(const RunningApplicationList& list);

    // Reads the status items of `apps`. `drawnPIDs` are the processes known to have an icon drawn now,
    // and `drawnIcons` how many each has drawn, when the caller can tell (it orders the reads only).
    // The result maps each pid with items to its records; apps that did not answer are listed as
    // unresponsive (one line is logged naming them). An app skipped for back-off appears in neither.
    // Queue only.
    virtual ScanResult scanApps(const std::vector<RunningApp>& apps, const std::set<pid_t>& drawnPIDs,
                                const DrawnIcons& drawnIcons = {});
    // Drops the per-process state of every process not in `livePIDs`. Queue only.
    virtual void forget(const std::set<pid_t>& livePIDs);

    // Queue only.
    const Memory& memory() const { return memory_; }
    Memory& memory() { return memory_; }

    // ---- Reading the whole bar ----

    // The re-reads the catalog allows a bar read to settle.
    static constexpr int kCatalogReadAttempts = 3;
    // The pause before each re-read while a bar read settles; the queue waits through it.
    static constexpr Duration kSettlePause = seconds(0.12);
    // A reading that began sooner than this after the program changed its own status items is not
    // stable: the bar may still be moving from that change.
    static constexpr Duration kOwnChangeQuiet = seconds(0.5);
    // From macOS 26 on an app this young may have an icon drawn that its status window does not show yet.
    static constexpr Duration kRecentLaunch = seconds(30);
    static constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
    static constexpr const char* kControlCenterItemIdentifier = "com.apple.menuextra.controlcenter";
    static constexpr const char* kClockItemIdentifier = "com.apple.menuextra.clock";
    // The visibility value with which macOS shows that a system item is switched off (macOS 15).
    static constexpr const char* kSwitchedOffValue = "0";
    // A drawn wrapper catches the records whose midpoint lies within this many points of its frame.
    static constexpr double kCatchMargin = 2;

    // The key of one record: its process and its index among the process's records.
    using ItemRef = ItemLayoutMatching::Ref;
    // The drawn frame matched to each record.
    using DrawnFrames = std::map<ItemRef, Rect>;

    // What reading the whole bar uses beyond the per-app reads. Every pointer is set; the two functions
    // may be empty (no own change; every visibility value unset).
    struct BarSources {
        explicit BarSources(OSVersionFlags flags) : flags(flags) {}

        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Displays> displays;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<AppIdentityCache> identities;
        std::shared_ptr<Bundles> bundles;
        std::shared_ptr<FileSystem> fileSystem;
        OSVersionFlags flags;
        pid_t ownPID = 0;
        // The instant the program last changed one of its own status items, copied under its lock.
        std::function<std::optional<Instant>()> ownChangeInstant;
        // macOS's own visibility value of a system item as text, "(missing)" when unset.
        std::function<std::string(const SystemItemUnits::VisibilityDefault&)> systemPreferenceValue;

        // The platform's services, a fresh identity cache over them, `geometry`, `flags` and `ownPID`;
        // the two handlers are left for the caller.
        static BarSources over(const Platform& platform, std::shared_ptr<ScreenGeometry> geometry,
                               OSVersionFlags flags, pid_t ownPID);
    };

    // A scanner that also reads the whole bar (`snapshot`, `snapshotFromStatusWindows`, `readBarLayout`).
    MenuBarScanner(std::shared_ptr<Accessibility> accessibility,
                   std::shared_ptr<RunningApplicationList> running, BarSources sources);

    // macOS 27 and later: settles the agent's drawn items (at most `readAttempts` re-reads), reads every
    // app, matches each drawn wrapper to one of its owner's records, orders the items, checks that the
    // layout held still while it read, and prunes per-process memory to the running apps. Not trusted
    // for Accessibility: the untrusted snapshot at once, with nothing read, pruned or logged. Queue only.
    virtual MenuBarSnapshot snapshot(int readAttempts);
    // macOS 15 to 26: settles the status window list (at most `readAttempts` re-reads), runs the bar scan
    // and judges stability: stable only when the list settled, did not move during the scan, and the
    // program neither changed its own items during the scan nor less than `kOwnChangeQuiet` before it.
    // Prunes per-process memory to the running apps. Logs the status windows a stable read finds
    // without an app item when they differ from the last stable read's. Queue only.
    MenuBarSnapshot snapshotFromStatusWindows(const BarContext& context, int readAttempts);
    // One pass over a window list and an app list. Updates the per-app reads' memory and the remembered
    // unit and fixed windows. Queue only.
    BarScan barScan(const std::vector<StatusWindow>& windows, const std::vector<RunningApp>& apps,
                    const BarContext& context, const std::vector<Rect>& displays);
    // A fresh layout read over the current windows, apps and displays: no pause, no stability verdict.
    // Queue only.
    BarLayoutRead readBarLayout(const BarContext& context);

    // The drawn items whose midpoint lies on the main display, in order; all of them when none of those
    // is a system item. Pure.
    static std::vector<DrawnItem> mainDisplayDrawnItems(const std::vector<DrawnItem>& items,
                                                        const Rect& mainBounds);
    struct DrawnMatch {
        DrawnFrames frames;
        std::vector<DrawnItem> unmappedDrawn;  // on the main display, in read order
    };
    // Pairs each non-system drawn item with the nearest unmatched record of its pid whose midpoint lies
    // within `kCatchMargin` of it. Pure.
    static DrawnMatch matchDrawn(const std::vector<DrawnItem>& drawn,
                                 const std::vector<StatusItemRecord>& records, const Rect& mainBounds);
    // The records by pid, each list in record order. Pure.
    static std::map<pid_t, std::vector<StatusItemRecord>> groupByPID(
        const std::vector<StatusItemRecord>& records);
    // The key owner of each pid: its running app's bundle identifier, "pid<n>" without one, and the
    // bundle identifier followed by "@pid<n>" for every process of it but the lowest. Pure.
    static std::map<pid_t, std::string> ownerKeys(const std::set<pid_t>& pids,
                                                  const std::vector<RunningApp>& apps);
    // One item per record, in bar order, each with its owner's identity and the drawn frame matched to
    // it. Any thread; reads the identity cache under its lock.
    std::vector<MenuBarItem> items(const std::map<pid_t, std::vector<StatusItemRecord>>& records,
                                   const std::vector<RunningApp>& apps, const DrawnFrames& drawnFrames) const;
    struct SettledRead {
        std::optional<DrawnSnapshot> read;  // the best complete read
        bool settled = false;
    };
    // Reads the drawn items until two complete reads in a row show the same layout, pausing
    // `kSettlePause` before each of at most `attempts` re-reads. Queue only.
    SettledRead settledDrawnRead(int attempts);

    // A scanner that reads the whole bar only.
    const BarSources& sources() const { return *sources_; }

    // One app's status items, flattened in tree order ("AXGroup" children count as items); an empty list
    // when the app has none; none when it did not answer: an Accessibility error other than those that
    // mean nothing is there (no value, not implemented, attribute unsupported, invalid element), or a read
    // that ran past `kReadBudget`. Any thread; touches no shared state.
    static std::optional<std::vector<StatusItemRecord>> readRecords(
        const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app);
    // `readRecords` in two steps. The first, one message, asks for the app's extras menu bar: it ends the
    // read of an app without one (an empty list) or of one that did not answer (none), and otherwise gives
    // the bar, whose items `readBar` reads, ending as `readRecords` does once past `deadline`. Its answer
    // time tells what the rest of the read will cost before it is made.
    struct BarProbe {
        std::variant<std::optional<std::vector<StatusItemRecord>>, AXUIElement> value;
    };
    static BarProbe probeBar(const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app);
    static std::optional<std::vector<StatusItemRecord>> readBar(
        const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app, AXUIElement bar,
        Instant deadline);
    // An element's "AXChildren": the elements among its value (none is an empty list), an empty list for
    // the errors that mean nothing is there, none for any other error.
    static std::optional<std::vector<AXUIElement>> children(const AXElement& element);

private:
    // The untrusted snapshot: nothing read, taken at `start` (a read of the monotonic clock).
    static MenuBarSnapshot untrustedSnapshot(Instant start, Date takenAt);
    // Drops the identities and the per-process memory of every process not among `apps`.
    void pruneToRunning(const std::vector<RunningApp>& apps);
    // "<n> items (<n> drawn), <n> system, <n> unmapped, stable <bool>, <n> unresponsive, <seconds>", the
    // body of both reads' log line.
    static std::string summary(const MenuBarSnapshot& snapshot);

    struct TimedOutcome {
        AppOutcome outcome;
        Duration took{0};  // the read's own time on its lanes
    };
    // How the readers take the apps (each vector index-aligned with the apps but `order`).
    struct ReadPlan {
        std::vector<std::size_t> order;  // `dealOrder`: who goes first of equal expectations
        std::vector<Duration> expected;  // `expectedReads`
        // Never read before: its read starts with its bar's first answer (`probeBar`), which tells what
        // the rest will cost before it is made.
        std::vector<bool> probe;
        std::vector<int> icons;  // drawn, as the caller told
    };
    // One outcome per app, in the apps' order, at most `kMaxConcurrentReads` reads at once. A reader that
    // comes free takes the longest read expected of those nobody took yet: an app's whole read, the first
    // step of an app never read, or the rest of an app's read once its first step answered, expected to
    // take that answer time for each message it still needs. So an app found slow by its first answer
    // does not wait behind the faster apps dealt before it.
    std::vector<TimedOutcome> readAppsConcurrently(const std::vector<RunningApp>& apps,
                                                   const ReadPlan& plan) const;

    std::shared_ptr<Accessibility> accessibility_;
    std::shared_ptr<RunningApplicationList> running_;
    SerialQueue queue_;
    Logger log_;
    Memory memory_;
    // Set for a scanner that also reads the whole bar.
    std::optional<BarSources> sources_;
    // What the last stable read logged of the status windows without an app item ("" for none).
    std::string lastUnmatchedReport_;
};

}  // namespace ombrix
