// OpenerHolds: what keeps an opened icon revealed until what it opened closes. Once an open succeeded,
// its hold keeps the reveal lease while the menu or window stays open, then ends the lease with one
// reason text, which lets hiding return.
//
// Thread and ownership. Main thread only; the opener owns it (always through a `std::shared_ptr`) and
// is its only caller. At most one hold runs at a time, as one task (`start`) that holds this object
// weakly: `stop`, or this object going away, cancels it, and a cancelled hold ends its lease with
// `kSupersededReason` at its next suspension. The hold learns nothing of the opener but the request it
// belongs to: whether it was quiet or for a system item, and whether it is still the newest request.
//
// Waits. Every wait is bounded by the lease's cap: the close wait stops `kCloseWaitMargin` before it so
// that the settling waits of the end (the pause, the pointer leaving the bar) fit. Every lease a hold
// was given ends before the hold returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "opening/menu_placement.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy_store.h"
#include "opening/opened_item_pictures.h"
#include "opening/opener_click.h"
#include "opening/opener_reads.h"
#include "opening/reveal_hint_presenter.h"
#include "opening/reveal_lease.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

class OpenerHolds : public std::enable_shared_from_this<OpenerHolds> {
public:
    struct Services {
        explicit Services(OSVersionFlags versionFlags) : flags(versionFlags) {}

        std::shared_ptr<MenuSessionMonitor> sessions;
        // Learns that revealing for a click worked; none learns nothing.
        std::shared_ptr<OpenStrategyStore> strategies;
        // Where the pointer is.
        std::shared_ptr<Windows> windows;
        // Every screen with its menu bar strip, top-left coordinates, in the screens' order.
        std::function<std::vector<MenuPlacement::Display>()> currentDisplays;
        // The macOS system item an icon is ("system:…"), none for an app's own icon.
        std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID;
        // The caption asking for the person's click; none shows nothing.
        std::shared_ptr<RevealHintPresenter> hint;
        OSVersionFlags flags;
    };

    // The request a hold belongs to.
    struct Request {
        // Asked quietly, and for a macOS system item: the hold's lines name neither the app nor its frames.
        bool quiet = false;
        bool unitOpen = false;
        // Whether the request is still the opener's newest; only then does the hold take the hint down.
        std::function<bool()> isCurrent;
    };

    // Every end of a hold that a newer open or a cancel cut short.
    static constexpr const char* kSupersededReason = "a newer open or cancel";
    // The two settling waits before a lease ends: the pause after a close, and at most 5 s for the
    // pointer to leave the bar. The close wait stops this long before the lease's cap so that both fit.
    static constexpr Duration kSettlePause = milliseconds(500);
    static constexpr Duration kCloseWaitMargin = kSettlePause + OpenerClick::kPointerWaitLimit;
    static constexpr Duration kRenewal = std::chrono::seconds(60);
    static constexpr Duration kBriefHold = std::chrono::seconds(1);
    // The person's click: the lease gains this much once the pointer is found in the bar, and the
    // hold then looks every `kClickPoll` for at most `kClickGrace`.
    static constexpr Duration kClickGraceRenewal = milliseconds(5250);
    static constexpr Duration kClickGrace = std::chrono::seconds(5);
    static constexpr Duration kClickPoll = milliseconds(100);

    OpenerHolds(Services services, std::shared_ptr<OpenerReads> reads, std::shared_ptr<OpenerClick> click,
                std::shared_ptr<OpenedItemPictures> pictures);
    OpenerHolds(const OpenerHolds&) = delete;
    OpenerHolds& operator=(const OpenerHolds&) = delete;

    // Starts `hold` as the one hold task, by its kind, cancelling the one before; `ended` runs once the
    // hold returned (not when it was cancelled before it started or this object went away).
    void start(OpenHold hold, MenuBarItem item, OpenAction action, Request request,
               std::function<void()> ended);
    // Cancels the running hold; it ends its lease at its next suspension.
    void stop();
    // Whether a hold task runs.
    bool isHolding() const { return task_ && !task_->isFinished(); }
    void dismissHint();

    // The name of the item in a hold's log lines: "a shown app", "a system item", its bundle
    // identifier, else its app's name.
    std::string label(const MenuBarItem& item, bool quiet) const;

    // The menu hold: keeps the lease while what `evidence` shows stays open, renewing it below macOS 27,
    // and ends it once that closed (after a picture, a pause and the pointer leaving the bar) or at the
    // lease's cap. Ends the lease before it returns.
    Task<void> holdWhileOpen(std::shared_ptr<RevealLease> lease, MenuSessionMonitor::Evidence evidence,
                             MenuBarItem item, std::string label, Request request);
    // The hold of a macOS 27 system item: until its menu closed, at most until the lease's cap.
    Task<void> holdUntilClosed(std::shared_ptr<RevealLease> lease, MenuSessionMonitor::Evidence evidence,
                               Request request);
    // Waits for the person's click on an icon revealed for it, then holds what it opened; without a
    // click the lease ends with "no click". Ends the lease before it returns.
    Task<void> holdForClick(std::shared_ptr<RevealLease> lease, std::set<uint32_t> baseline, Instant deadline,
                            MenuBarItem item, OpenAction action, std::string label, Request request);
    // Whether the window `evidence` shows is popover-sized and opened at the item's live frame in a
    // menu bar.
    Task<bool> menuSitsAtItem(MenuSessionMonitor::Evidence evidence, MenuBarItem item);

private:
    Task<void> keep(OpenHold hold, MenuBarItem item, OpenAction action, Request request,
                    std::function<void()> ended);
    // The evidence of a menu that opened again after the hold saw it close; none when nothing opened.
    Task<std::optional<MenuSessionMonitor::Evidence>> reopened(MenuBarItem item, std::set<uint32_t> baseline,
                                                               Instant closeSeen);
    // One look (or, with `within`, a wait) for a window the person's click opened.
    Task<std::optional<MenuSessionMonitor::Evidence>> clickEvidence(const MenuBarItem& item,
                                                                    std::set<uint32_t> baseline,
                                                                    Duration within);
    // The steps before a hold ends its lease: the picture (with `picture`), the pause and the wait for
    // the pointer to leave the bar. Answers the pointer wait; none once the task was cancelled.
    Task<std::optional<Duration>> settleBeforeEnd(MenuBarItem item, std::shared_ptr<RevealLease> lease,
                                                  bool picture, const Request& request);
    // Takes the hint down for the request that showed it; a newer request's hint stays.
    void dismissHintOf(const Request& request);

    Services services_;
    std::shared_ptr<OpenerReads> reads_;
    std::shared_ptr<OpenerClick> click_;
    std::shared_ptr<OpenedItemPictures> pictures_;
    Logger log_;
    std::optional<TaskHandle> task_;
};

}  // namespace ombrix
