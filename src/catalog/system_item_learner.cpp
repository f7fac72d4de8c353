/*
 * Decides when to read the menu bar agent's items and folds each read into the persisted system
 * item ledger. Changes to the catalog snapshot and to the hiding state go through noteChange,
 * which posts one handleChange to the main loop. handleChange refreshes the Spotlight entry and
 * may call scheduleRead. runRead waits, then performRead copies its inputs on the main thread,
 * runs readSystemItems on the learner's queue and hands the result to fold. readTask_ holds the
 * one live read and lastReadAt_ paces the reads; every task and observer holds the learner only
 * weakly.
 */
#include "catalog/system_item_learner.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "catalog/system_item_wrappers.h"
#include "catalog/system_preference_lookups.h"
#include "menubar/drawn_items_reader.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr const char* kLearnerQueueLabel = "com.velmorn.ombrix.system-item-learner";
constexpr const char* kCampoBundleID = "com.apple.campo";
constexpr const char* kSpotlightUnitID = "system:spotlight";
// The visibility value of an item switched off in System Settings.
constexpr const char* kSwitchedOffValue = "8";

// Whether the read shows an item that only a bar nothing restricts draws.
bool showsUnrestrictedItem(const IdentifiedRead& read) {
    // This returns true at the first match. Wrappers without an identifier are skipped, and an
    // empty read returns false.
    for (const IdentifiedWrapper& wrapper : read.wrappers) {
        if (!wrapper.identifier) {
            continue;
        }
        if (wrapper.identifier->starts_with(SystemItemLearner::kLiveActivityPillPrefix)) {
            return true;
        }
        for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
            if (unit.gate27 == SystemItemUnits::Gate::macOSHides && unit.identifier == wrapper.identifier) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<SystemItemLearner> SystemItemLearner::make(std::shared_ptr<MenuBarCatalog> catalog,
                                                           Hiding hiding,
                                                           std::shared_ptr<RunningAppsMonitor> running,
                                                           std::shared_ptr<SystemItemLedgerStore> store,
                                                           OSVersionFlags flags, Services services) {
    return std::shared_ptr<SystemItemLearner>(new SystemItemLearner(std::move(catalog), std::move(hiding),
                                                                    std::move(running), std::move(store),
                                                                    flags, std::move(services)));
}

SystemItemLearner::SystemItemLearner(std::shared_ptr<MenuBarCatalog> catalog, Hiding hiding,
                                     std::shared_ptr<RunningAppsMonitor> running,
                                     std::shared_ptr<SystemItemLedgerStore> store, OSVersionFlags flags,
                                     Services services)
    : catalog_(std::move(catalog)),
      hiding_(std::move(hiding)),
      running_(std::move(running)),
      store_(std::move(store)),
      flags_(flags),
      services_(std::move(services)),
      queue_(std::make_shared<SerialQueue>(kLearnerQueueLabel)),
      releasedAt_(Runtime::current().clock().now()),
      log_("com.velmorn.ombrix", "systemItems") {}

bool SystemItemLearner::isInactive() const {
    // An empty function counts as "not inactive".
    return hiding_.isInactive && hiding_.isInactive();
}

bool SystemItemLearner::isEngaged() const {
    return hiding_.isEngaged && hiding_.isEngaged();
}

void SystemItemLearner::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // When the flags report the separator mechanism, the learner never starts.
    if (isStarted_ || flags_.usesSeparatorMechanism()) {
        return;
    }
    isStarted_ = true;
    // Recording the current state means a change that only confirms an inactive state at start is
    // not taken as a release.
    wasInactive_ = isInactive();
    // Measuring from now means a read begun less than kReleaseSettle (150 ms) after start cannot
    // count as free.
    releasedAt_ = Runtime::current().clock().now();
    // The first read happens at once, whatever the hiding state.
    scheduleRead(Duration{0});

    std::weak_ptr<SystemItemLearner> weak = weak_from_this();
    // The first closure only reads the snapshot, so that every publish of the snapshot reaches the
    // second closure.
    snapshotObservation_ = observeContinuously(
        [weak] {
            if (auto self = weak.lock()) {
                (void)self->catalog_->snapshot();
            }
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->noteChange();
            }
        });
    if (hiding_.observeState) {
        stateObservation_ = hiding_.observeState([weak] {
            if (auto self = weak.lock()) {
                self->noteChange();
            }
        });
    }
}

void SystemItemLearner::noteChange() {
    if (changePending_) {
        return;
    }
    // The flag is cleared inside the posted block before handleChange runs, so a change that
    // arrives during handleChange posts a new block.
    changePending_ = true;
    Runtime::current().mainLoop().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->changePending_ = false;
            self->handleChange();
        }
    });
}

void SystemItemLearner::handleChange() {
    const bool inactive = isInactive();
    // This runs on every change, whatever the hiding state.
    noteSpotlightApp();
    if (inactive) {
        const Instant now = Runtime::current().clock().now();
        if (!wasInactive_) {
            // Hiding has just been released: give the bar a moment to draw everything again.
            releasedAt_ = now;
            scheduleRead(kReleaseSettle);
        } else if (!isEngaged() && !readTask_ && !(lastReadAt_ && now - *lastReadAt_ < kReadInterval)) {
            scheduleRead(Duration{0});
        }
    }
    // This is updated on every change, so hiding that becomes active and is then released again
    // counts as a new release.
    wasInactive_ = inactive;
}

void SystemItemLearner::scheduleRead(Duration delay) {
    // Cancelling first keeps a single read task: a settle read scheduled on release replaces a
    // read that is pending or running.
    if (readTask_) {
        readTask_->cancel();
    }
    readTask_ = spawn(runRead(weak_from_this(), delay));
}

Task<void> SystemItemLearner::runRead(std::weak_ptr<SystemItemLearner> weak, Duration delay) {
    if (delay > Duration{0} && !co_await sleepFor(delay)) {
        co_return;
    }
    if (co_await isCancelled() || weak.expired()) {
        co_return;
    }
    co_await performRead(weak);
    // A cancelled task's handle has already been replaced by a newer task, so resetting readTask_
    // here would drop the newer task.
    if (co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->readTask_.reset();
    }
}

Task<void> SystemItemLearner::performRead(std::weak_ptr<SystemItemLearner> weak) {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<PreferencesDomains> domains;
    std::shared_ptr<SerialQueue> queue;
    pid_t agentPID = 0;
    std::optional<OSVersionFlags> flags;
    bool wasFree = false;
    Duration sinceRelease{0};
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        const std::optional<pid_t> agent = self->running_->pid(DrawnItemsReader::kAgentBundleID);
        // Returning before lastReadAt_ is set lets the next change try again at once when no agent
        // is running.
        if (!agent) {
            co_return;
        }
        const Instant now = Runtime::current().clock().now();
        self->lastReadAt_ = now;
        // The free state and the time since release are captured as the read begins; fold checks
        // the state again afterwards.
        wasFree = self->isInactive() && !self->isEngaged();
        sinceRelease = now - self->releasedAt_;
        accessibility = self->services_.accessibility;
        domains = self->services_.preferencesDomains;
        queue = self->queue_;
        agentPID = *agent;
        flags = self->flags_;
    }
    auto job = [&accessibility, &domains, agentPID, &flags] {
        return readSystemItems(accessibility, *domains, agentPID, *flags);
    };
    std::optional<Result> result = co_await queue->run(std::move(job));
    // A read that failed or was cancelled changes nothing in the ledger.
    if (!result || co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->fold(*result, wasFree, sinceRelease);
    }
}

void SystemItemLearner::fold(const Result& result, bool wasFree, Duration sinceRelease) {
    std::vector<SystemItemWrappers::Wrapper> wrappers;
    wrappers.reserve(result.read.wrappers.size());
    for (const IdentifiedWrapper& wrapper : result.read.wrappers) {
        wrappers.push_back({wrapper.identifier, wrapper.frame.minX()});
    }
    std::optional<double> campoMinX;
    if (std::optional<MenuBarItem> campo = campoItem()) {
        // An undrawn campo item still exists; it goes after everything drawn.
        campoMinX = campo->drawnFrame ? campo->drawnFrame->minX() : std::numeric_limits<double>::max();
    }
    SystemItemLedger::Reading reading;
    reading.seen = SystemItemWrappers::seenUnitIDs(wrappers, campoMinX, flags_);
    // A read that overlapped a change of hiding, came too soon after the release, missed part of the
    // agent, or shows nothing only an unrestricted bar draws may lack items that exist.
    reading.isFree = wasFree && isInactive() && !isEngaged() && result.read.isComplete &&
                     sinceRelease >= kReleaseSettle && showsUnrestrictedItem(result.read);
    reading.offInSettings = result.offInSettings;
    reading.withSetting = result.withSetting;
    reading.at = Runtime::current().clock().date();
    log_.info("system items read: {} ({})",
              reading.seen.empty() ? "none" : fmt::format("{}", fmt::join(reading.seen, ", ")),
              reading.isFree ? "free" : "not free");
    // The ledger is copied, updated and then saved whole, never edited in place.
    SystemItemLedger ledger = store_->ledger();
    ledger.updateLedger(reading);
    store_->save(ledger);
}

std::optional<SystemItemLearner::Result> SystemItemLearner::readSystemItems(
    const std::shared_ptr<Accessibility>& accessibility, PreferencesDomains& domains, pid_t agentPID,
    const OSVersionFlags& flags) {
    std::optional<IdentifiedRead> read =
        DrawnItemsReader::identifiedRead(accessibility, agentPID, DrawnItemsReader::kTimeout);
    if (!read) {
        return std::nullopt;
    }
    Result result;
    result.read = std::move(*read);
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        const std::optional<SystemItemUnits::VisibilityDefault> visibility =
            SystemItemUnits::visibilityDefault(unit, flags);
        if (!visibility) {
            continue;
        }
        const std::string value = systemPreferenceValue(domains, *visibility);
        // A unit with no stored value goes into neither set. Any other value puts the unit in
        // withSetting, and the value "8" also puts it in offInSettings.
        if (value == kMissingPreferenceValue) {
            continue;
        }
        result.withSetting.insert(unit.id);
        if (value == kSwitchedOffValue) {
            result.offInSettings.insert(unit.id);
        }
    }
    return result;
}

std::optional<MenuBarItem> SystemItemLearner::campoItem() const {
    for (const MenuBarItem& item : catalog_->snapshot().items) {
        // The bundle identifier is compared lower-cased, an absent one as "", and the first
        // matching item in snapshot order is returned.
        if (unicode::lowercased(item.owner.bundleID.value_or("")) == kCampoBundleID) {
            return item;
        }
    }
    return std::nullopt;
}

void SystemItemLearner::noteSpotlightApp() {
    if (!campoItem()) {
        return;
    }
    const SystemItemLedger& current = store_->ledger();
    // Nothing is saved while a fresh Spotlight entry exists. Otherwise a reading that is not free,
    // holding only Spotlight, adds the entry at the next order or clears its staleness while
    // keeping its order.
    if (auto entry = current.entries.find(kSpotlightUnitID);
        entry != current.entries.end() && !entry->second.isStale) {
        return;
    }
    SystemItemLedger::Reading reading;
    reading.seen = {kSpotlightUnitID};
    reading.at = Runtime::current().clock().date();
    SystemItemLedger ledger = current;
    ledger.updateLedger(reading);
    store_->save(ledger);
}

}  // namespace ombrix
