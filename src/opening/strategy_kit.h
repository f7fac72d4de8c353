// What an opener hands its strategies, and the steps they share.
//
// `StrategyServices` are the services the strategies read; `StrategyKit` adds the opener's reads, presses
// and click, which the strategies hold weakly (the opener owns them), the lease tracker every lease they
// take goes through, and the pictures of opened icons. `OpenerStrategyBase` is what every strategy is
// built on: the kit, the open log, and the steps more than one strategy takes (the app's reveal, the draw
// wait after it and the icons it proves undrawn, since when an icon counts as drawn, and the posted
// click). No strategy reaches the opener itself.
//
// Main thread. The opener owns its strategies, so they live while it runs them; `isLive` says whether
// what they were handed is still there.
#pragma once

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "opening/menu_placement.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy_store.h"
#include "opening/opened_item_pictures.h"
#include "opening/opener_click.h"
#include "opening/opener_leases.h"
#include "opening/opener_presses.h"
#include "opening/opener_reads.h"
#include "opening/reveal_hint_presenter.h"
#include "opening/reveal_lease.h"
#include "platform/accessibility.h"
#include "platform/permissions.h"
#include "platform/preferences_domains.h"
#include "platform/screens.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

// The services the strategies read, from the opener's environment and its request services.
struct StrategyServices {
    explicit StrategyServices(OSVersionFlags versionFlags) : flags(versionFlags) {}

    OSVersionFlags flags;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<ProgramContext> program;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<RunningAppsMonitor> running;
    pid_t ownPID = 0;
    std::function<std::vector<MenuPlacement::Display>()> currentDisplays;
    std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID;
    std::shared_ptr<MenuBarCatalog> catalog;
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<Permissions> permissions;
    std::function<std::optional<Instant>(const MenuBarItemKey&)> firstSeenDrawn;
    std::function<bool(const MenuBarItem&)> isDrawnStateUnsettled;
    std::shared_ptr<SystemItemLedgerStore> ledger;
    std::shared_ptr<PreferencesDomains> preferencesDomains;
    // The caption asking for the person's click; none shows nothing.
    std::shared_ptr<RevealHintPresenter> hint;
};

struct StrategyKit {
    StrategyServices services;
    std::weak_ptr<OpenerReads> reads;
    std::weak_ptr<OpenerPresses> presses;
    std::weak_ptr<OpenerClick> click;
    std::shared_ptr<OpenerLeases> leases;
    std::weak_ptr<OpenedItemPictures> pictures;
};

// The snapshot's drawn frame of a hidden app may come from a temporary reveal: the bar was quiet when the
// drawn state was read, and the person hides the owner.
bool isDrawnStateUnsettled(const MenuBarItem& item, HidingController* hiding, const MenuBarCatalog* catalog);

// This process's launch, as the records of undrawn icons note it; empty without a program.
std::string openerLaunchIdentifier(const std::shared_ptr<ProgramContext>& program);

class OpenerStrategyBase {
public:
    using LiveItem = OpenerReads::LiveItem;
    using FoundFrames = OpenerReads::FoundFrames;
    using AgreeingFrame = OpenerReads::AgreeingFrame;
    using DrawingWatch = OpenerReads::DrawingWatch;
    // Where a posted click aims: the icon's frame now, top-left coordinates; none when not found.
    using ClickLocator = std::function<Task<std::optional<Rect>>()>;
    // Whether a menu bar is shown at a point, top-left coordinates.
    using BarTest = std::function<Task<bool>(Point)>;

    // How long an app's reveal lasts.
    static constexpr Duration kRevealFor = std::chrono::seconds(60);
    // The draw wait after a reveal.
    static constexpr Duration kDrawAfterReveal = milliseconds(1500);
    // An icon drawn before its draw wait began, with no earlier sighting known, counts as drawn this
    // long before.
    static constexpr Duration kDrawnBefore = std::chrono::seconds(1);
    // A posted click waits this long for what it opens, counted from the request to click.
    static constexpr Duration kClickEvidenceWait = milliseconds(800);
    // Every lease the reveal-then-click strategy ends, it ends with this.
    static constexpr const char* kRevealThenClickEnded = "reveal then click did not open it";
    static constexpr const char* kSpotlightID = "system:spotlight";

    explicit OpenerStrategyBase(StrategyKit kit);
    OpenerStrategyBase(const OpenerStrategyBase&) = delete;
    OpenerStrategyBase& operator=(const OpenerStrategyBase&) = delete;
    virtual ~OpenerStrategyBase() = default;

    // Whether the reads, presses and click the opener handed over are still there.
    bool isLive() const;

    // Since when the icon counts as drawn: now when it was drawn during the wait; else the pictures'
    // first sighting, or 1 s before now.
    Instant drawnSince(bool alreadyDrawn, const MenuBarItem& item) const;
    // The draw wait after a reveal: the item's app's drawn frames, or none. Where the undrawn checks
    // apply, an icon not drawn while another hidden icon was is proven undrawn (noted in the store and
    // the attempt); a drawn one forgets its app's records.
    Task<std::optional<FoundFrames>> waitUntilDrawnAfterReveal(OpenAttempt& attempt);
    // On macOS 27, after a reveal that did not draw the icon: when the catalog no longer lists it, notes
    // its process as undrawn and unlisted and marks the attempt retired.
    Task<void> retireIfUnlisted(OpenAttempt& attempt);
    // Posts a click at the centre of the frame `locator` finds, once the buttons are up and `barTest`
    // finds a shown bar there, and waits 800 ms for what it opens. Neither ends nor extends `lease`:
    // `opened` (always by `revealThenClick`) hands it on, otherwise it stays the caller's.
    Task<StrategyResult> clickAndAwaitEvidence(OpenAttempt& attempt, std::shared_ptr<RevealLease> lease,
                                               ClickLocator locator, BarTest barTest);

protected:
    std::shared_ptr<OpenerReads> reads() const { return kit_.reads.lock(); }
    std::shared_ptr<OpenerPresses> presses() const { return kit_.presses.lock(); }
    std::shared_ptr<OpenerClick> click() const { return kit_.click.lock(); }
    std::shared_ptr<OpenedItemPictures> pictures() const { return kit_.pictures.lock(); }
    bool usesRestrictionService() const { return services_.flags.usesRestrictionService(); }
    bool clicksHiddenIcons() const;
    // The opener's own rule for an unsettled drawn state.
    bool isDrawnStateUnsettled(const MenuBarItem& item) const;
    // Notes a lease taken, so that it ends should the opener go while the lease is in force.
    std::shared_ptr<RevealLease> tracked(std::shared_ptr<RevealLease> lease) const;
    // The lease for every hidden icon of the item's app (or every icon) when no peek placed it.
    std::shared_ptr<RevealLease> revealApp(const OpenAttempt& attempt, Duration duration = kRevealFor);

    StrategyKit kit_;
    const StrategyServices& services_;
    Logger log_;
};

}  // namespace ombrix
