/*
 * Builds the opener and its collaborators and keeps the request bookkeeping that lets the newest
 * open win. The two shorter constructors delegate with empty hold and request services; the full
 * one wires the click, reads, presses, pictures, holds and substitute apps from the environment,
 * then hands the strategies a kit over those same collaborators. Each request raises the
 * generation, and every later step compares the generation it captured with the current one, so a
 * stale hold ends at once and only the newest request clears the busy flag.
 */
#include "opening/item_opener.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "opening/opener_strategies.h"

namespace ombrix {

ItemOpener::ItemOpener(Environment environment) : ItemOpener(std::move(environment), HoldServices{}) {}

ItemOpener::ItemOpener(Environment environment, HoldServices holds)
    : ItemOpener(std::move(environment), std::move(holds), RequestServices{}) {}

// The list runs in the members' declared order and depends on it: env_ is filled before any
// collaborator reads it, reads_ before presses_ and holds_ take it, and requests_ before
// substituteServices reads it.
ItemOpener::ItemOpener(Environment environment, HoldServices holds, RequestServices requests)
    : env_(std::move(environment)),
      click_(
          std::make_shared<OpenerClick>(OpenerClick::Services{env_.program, env_.windows, env_.quartzEvents},
                                        ScreenGeometry(env_.displays, env_.screens, env_.statusBar))),
      reads_(std::make_shared<OpenerReads>(
          OpenerReads::Services{env_.accessibility, env_.workspace, env_.windowList, env_.quartzEvents,
                                env_.currentDisplays, env_.systemItemID},
          ScreenGeometry(env_.displays, env_.screens, env_.statusBar))),
      presses_(std::make_shared<OpenerPresses>(
          OpenerPresses::Services{env_.sessions, env_.strategies, env_.running, env_.ownPID,
                                  env_.quartzEvents, env_.systemItemID, env_.currentDisplays},
          env_.flags, reads_)),
      pictures_(std::make_shared<OpenedItemPictures>(env_.flags, env_.captures)),
      log_(std::string(kLogSubsystem), "open"),
      holds_(std::make_shared<OpenerHolds>(holdServices(env_, holds), reads_, click_, pictures_)),
      requests_(std::move(requests)),
      substitutes_(std::make_unique<SubstituteApps>(substituteServices(), reads_)) {
    // By the body, leases_ has its default value and every collaborator exists, so the kit shares
    // the opener's own objects; a strategy maker in requests_ replaces the default strategies.
    StrategyKit kit{strategyServices(holds.hint), reads_, presses_, click_, leases_, pictures_};
    strategies_ = requests_.strategies ? requests_.strategies(kit) : std::make_shared<OpenerStrategies>(kit);
}

OpenerHolds::Services ItemOpener::holdServices(const Environment& environment, const HoldServices& holds) {
    OpenerHolds::Services services(environment.flags);
    services.sessions = environment.sessions;
    services.strategies = environment.strategies;
    services.windows = environment.windows;
    services.currentDisplays = environment.currentDisplays;
    services.systemItemID = environment.systemItemID;
    services.hint = holds.hint;
    return services;
}

SubstituteApps::Services ItemOpener::substituteServices() const {
    SubstituteApps::Services services(env_.flags);
    services.workspace = env_.workspace;
    services.screens = env_.screens;
    services.strategies = env_.strategies;
    services.codeSignatures = requests_.codeSignatures;
    services.fileSystem = requests_.fileSystem;
    return services;
}

std::optional<std::string> ItemOpener::undrawnTooltip(const MenuBarItem& item) const {
    return substitutes_->undrawnTooltip(item);
}

StrategyServices ItemOpener::strategyServices(std::shared_ptr<RevealHintPresenter> hint) const {
    StrategyServices services(env_.flags);
    services.accessibility = env_.accessibility;
    services.screens = env_.screens;
    services.program = env_.program;
    services.sessions = env_.sessions;
    services.strategies = env_.strategies;
    services.running = env_.running;
    services.ownPID = env_.ownPID;
    services.currentDisplays = env_.currentDisplays;
    services.systemItemID = env_.systemItemID;
    services.catalog = requests_.catalog;
    services.hiding = requests_.hiding;
    services.preferences = requests_.preferences;
    services.permissions = requests_.permissions;
    services.firstSeenDrawn = requests_.firstSeenDrawn;
    services.isDrawnStateUnsettled = requests_.isDrawnStateUnsettled;
    services.ledger = requests_.ledger;
    services.preferencesDomains = requests_.preferencesDomains;
    services.hint = std::move(hint);
    return services;
}

// Only the platform services are taken; the program, sessions, callbacks and other fields keep
// what they held, and returning *this lets the calls chain.
ItemOpener::Environment& ItemOpener::Environment::readingFrom(const Platform& platform) {
    accessibility = platform.accessibility;
    workspace = platform.workspace;
    windowList = platform.windowList;
    displays = platform.displays;
    screens = platform.screens;
    statusBar = platform.statusBar;
    quartzEvents = platform.quartzEvents;
    windows = platform.windows;
    return *this;
}

void ItemOpener::setBusy(bool busy) {
    isBusy_.setIfChanged(busy);
}

int64_t ItemOpener::beginRequest(const MenuBarItem& item, bool quiet) {
    // The first request gets generation 1. A quiet request at generation 3 stores 3, so isQuiet
    // holds until the next request raises the count to 4.
    const int64_t current = ++generation_;
    quietGeneration_ = quiet ? std::optional<int64_t>(current) : std::nullopt;
    unitGeneration_ = reads_->isSystemItem(item) ? std::optional<int64_t>(current) : std::nullopt;
    // The previous hold and its hint go before the opener is marked busy for the new request.
    holds_->stop();
    holds_->dismissHint();
    setBusy(true);
    return current;
}

void ItemOpener::startHold(std::optional<OpenHold> hold, MenuBarItem item, Action action,
                           int64_t generation) {
    if (!hold) {
        // A stale run without a hold leaves the busy flag to the newer request that is still
        // working.
        if (generation == generation_) {
            setBusy(false);
        }
        return;
    }
    if (generation != generation_) {
        hold->lease->end("a newer open started");
        return;
    }
    // The hold asks whether its request is still the newest, and nothing else of the opener.
    OpenerHolds::Request request;
    // Both flags are read now, while this generation is still current, so they describe this
    // request.
    request.quiet = isQuiet();
    request.unitOpen = isUnitOpen();
    request.isCurrent = [weak = weak_from_this(), generation] {
        auto self = weak.lock();
        // The check answers false once the opener is gone or a newer request raised the
        // generation.
        return self && self->generation_ == generation;
    };
    holds_->start(std::move(*hold), std::move(item), action, std::move(request),
                  [weak = weak_from_this(), generation] {
                      if (auto self = weak.lock()) {
                          self->finishHold(generation);
                      }
                  });
}

void ItemOpener::finishHold(int64_t generation) {
    if (generation == generation_) {
        setBusy(false);
    }
}

ItemOpener::~ItemOpener() {
    // Neither resumes again (they hold the opener weakly); cancelled, they are freed at the next turn.
    if (operation_) {
        // operation_ is empty when no run was started.
        operation_->cancel();
    }
    holds_->stop();
    // Their frames are freed without reaching the steps that end their leases, so every lease of the
    // opener's still in force ends here: the icons hide again now rather than when the grant runs out.
    leases_->endAll(kOpenerGone);
}

}  // namespace ombrix
