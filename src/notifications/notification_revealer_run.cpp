// NotificationRevealer: a showing's run, from its wait for a quiet bar through its begin to its end.
#include <algorithm>
#include <cmath>

#include "notifications/notification_revealer.h"
#include "platform/windows.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

Instant now() {
    return Runtime::current().clock().now();
}

// Installed where the restriction of macOS 27 hides every app, whatever it allows.
bool isOutsideApplications(InstallLocation location) {
    // Consulted only when the restriction service is in use, from `excludedPIDs`.
    return location == InstallLocation::userApplications || location == InstallLocation::translocated ||
           location == InstallLocation::outside || location == InstallLocation::unknown;
}

}  // namespace

// `waitForQuietBar` returns false whenever the showing did not begin: cancelled, finished
// elsewhere, or reported as not shown.
Task<void> NotificationRevealer::run(std::shared_ptr<Showing> showing) {
    if (!co_await waitForQuietBar(showing)) {
        co_return;
    }
    if (co_await isCancelled()) {
        co_return;
    }
    co_await watchShowing(std::move(showing));
}

// Without a chevron, the bar point is one point above the display's minimum y, at its middle. For
// a display spanning x 0 to 1440 and y 0 to 900, that gives (720, 1).
void NotificationRevealer::prepare(Showing& showing, const BarContext& context) const {
    showing.display = services_.reads ? services_.reads->display(context.chevron) : Rect::null();
    showing.barPoint = context.chevron ? context.chevron->center()
                                       : Point{showing.display.midX(), showing.display.minY() + 1};
    showing.notches = context.notches;
}

// Polls every `kPoll` until `kLongestWait` after the request. Each pass takes a busy reason, then
// treats the first `kQuietAfterRequest` after the request as busy as well. It then reads the bar
// asynchronously, rechecks the deadline and busyness after those awaits, and finally asks the
// policy before calling `begin`.
Task<bool> NotificationRevealer::waitForQuietBar(std::shared_ptr<Showing> showing) {
    const Instant deadline = showing->requestedAt + kLongestWait;
    const Instant quietFrom = showing->requestedAt + kQuietAfterRequest;
    // Copied into the frame: the reads outlive any await here.
    const std::shared_ptr<RevealerBarReads> reads = services_.reads;
    std::string lastReason;
    while (true) {
        if (co_await isCancelled() || showing->isFinished) {
            co_return false;
        }
        if (now() >= deadline) {
            notShown(showing, kStayedBusy);
            co_return false;
        }
        std::optional<std::string> reason = busyReason();
        if (!reason && now() < quietFrom) {
            reason = kPointerMayHaveLeft;
        }
        if (!reason) {
            const BarContext context = services_.barContext ? services_.barContext() : BarContext{};
            prepare(*showing, context);
            // Stays empty when there are no bar reads.
            std::set<uint32_t> baseline;
            if (reads) {
                auto [busy, onScreen] = co_await reads->busyReason(showing->barPoint);
                // Finished meanwhile: whoever finished it has accounted for it; nothing more is logged.
                if (co_await isCancelled() || showing->isFinished) {
                    co_return false;
                }
                reason = std::move(busy);
                baseline = std::move(onScreen);
            }
            std::optional<BarRead> read;
            // The separator mechanism records the windows visible before the proxy, which
            // `roomIsTaken` later compares against. `read` stays empty there, because `beginProxy`
            // does not use it.
            if (!reason && flags_.usesSeparatorMechanism()) {
                // Fetched again because the context taken before the await may no longer match the
                // bar.
                const BarContext fresh = services_.barContext ? services_.barContext() : BarContext{};
                showing->visibleBefore =
                    reads ? reads->barWindowIDs(fresh.ownFrames(), fresh.notches) : std::set<uint32_t>{};
            } else if (!reason) {
                if (reads) {
                    read = co_await reads->readDrawn(showing->display, true);
                    if (co_await isCancelled() || showing->isFinished) {
                        co_return false;
                    }
                }
                // A failed read does not end the wait: it becomes a reason and the loop tries
                // again until the deadline.
                if (!read) {
                    reason = kCouldNotRead;
                }
            }
            if (!reason) {
                // The awaits above may have changed everything: look again before beginning.
                if (now() >= deadline) {
                    notShown(showing, kStayedBusy);
                    co_return false;
                }
                reason = busyReason();
                if (!reason && now() < quietFrom) {
                    reason = kPointerMayHaveLeft;
                }
            }
            if (!reason) {
                const std::shared_ptr<NotificationRevealPolicy> policy = policy_.lock();
                // The policy is held weakly; once it is gone, no decision can be made and the
                // showing is reported not shown.
                if (!policy) {
                    notShown(showing, kNoReaction);
                    co_return false;
                }
                const RevealDecision decision = policy->decision(showing->ownerID, showing->event);
                if (!decision.isShow()) {
                    notShown(showing, *decision.noneReason);
                    co_return false;
                }
                // Each false path of `begin` has already reported the showing as not shown.
                co_return begin(showing, read, baseline);
            }
        }
        // One line per change of reason, so a long wait for one reason writes one line.
        if (*reason != lastReason) {
            log_.info("{}: waits, {}", showing->label, *reason);
            lastReason = *reason;
        }
        (void)co_await sleepFor(kPoll);
    }
}

// Collects the own PID, the PIDs of every catalog app hidden by id (compared lowercased) or, under
// the restriction service, installed outside, and the PIDs of every current showing. The set
// collapses duplicates.
std::set<pid_t> NotificationRevealer::excludedPIDs() const {
    std::set<pid_t> excluded{services_.ownPID};
    const std::set<std::string> hidden = lowercasedHiddenOwners();
    if (services_.catalogApps) {
        for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
            const bool taken =
                (flags_.usesRestrictionService() && isOutsideApplications(app.identity.location)) ||
                hidden.contains(unicode::lowercased(app.id));
            if (!taken) {
                continue;
            }
            for (const MenuBarItem& item : app.items) {
                excluded.insert(item.pid);
            }
        }
    }
    for (const auto& [key, showing] : showings_) {
        excluded.insert(showing->pids.begin(), showing->pids.end());
    }
    return excluded;
}

bool NotificationRevealer::begin(const std::shared_ptr<Showing>& showing, const std::optional<BarRead>& read,
                                 const std::set<uint32_t>& baseline) {
    // The showing needs a catalog app with at least one item. Its items and PIDs are copied before
    // branching, so both the proxy path and the reveal path have them.
    const std::optional<MenuBarCatalog::CatalogApp> app = catalogApp(showing->ownerID);
    if (!app || app->items.empty()) {
        notShown(showing, kNoIcon);
        return false;
    }
    showing->items = app->items;
    showing->pids.clear();
    for (const MenuBarItem& item : app->items) {
        showing->pids.insert(item.pid);
    }
    showing->excluded = excludedPIDs();
    // The showing's own PIDs are added again so they are excluded whether or not the showing is
    // already in `showings_`.
    showing->excluded.insert(showing->pids.begin(), showing->pids.end());
    showing->seconds = showingSeconds(showing->ownerID);
    if (flags_.usesSeparatorMechanism()) {
        return beginProxy(showing);
    }
    if (!read) {
        notShown(showing, kCouldNotRead);
        return false;
    }
    showing->windowBaseline = baseline;
    RevealWatch watch;
    // Visible keys are recorded only when the read names items, otherwise the watch keeps the
    // default.
    if (read->namesItems) {
        watch.visibleBefore = read->visibleKeys(showing->excluded);
    }
    // Records whether the chevron's own process was among those drawn before the reveal.
    watch.chevronDrawnBefore = read->pids().contains(services_.ownPID);
    showing->watch = std::move(watch);

    RevealLease::Reveal reveal;
    reveal.bundleIDs = leaseKeys(app->identity, showing->key);
    if (services_.grantLease) {
        // The lease writes the showing's "revealing an app" line itself.
        showing->lease = services_.grantLease(std::move(reveal), showing->label, log_, kLeaseDuration);
    }
    // Set even when no lease service exists, so `leasedAt` marks the begin in either case.
    showing->leasedAt = now();
    didBegin(showing, "showing");
    return true;
}

// Keeps each hidden key of the app that passes `passesKeyFilter` against the hidden owners other
// than the showing's own key. The result is empty when there is no `hiddenKeys` service.
std::set<std::string> NotificationRevealer::leaseKeys(const AppIdentity& app, const std::string& key) const {
    // The app's own keys: a key that the person hides as an owner of its own stays hidden.
    std::set<std::string> others = lowercasedHiddenOwners();
    others.erase(unicode::lowercased(key));
    std::set<std::string> keys;
    if (services_.hiddenKeys) {
        for (const std::string& hidden : services_.hiddenKeys(app)) {
            if (passesKeyFilter(hidden, others)) {
                keys.insert(hidden);
            }
        }
    }
    return keys;
}

// Rounds the picture width plus padding up to whole points and never goes below `kProxyMinWidth`.
// A sum of 25.2 gives 26 unless the minimum is larger.
double NotificationRevealer::proxyWidth(double pictureWidth) {
    return std::max(kProxyMinWidth, std::ceil(pictureWidth + kProxyPadding));
}

// The proxy pictures the showing's first item. Without a picture, or without a window behind the
// chevron, the showing is reported not shown.
bool NotificationRevealer::beginProxy(const std::shared_ptr<Showing>& showing) {
    std::optional<ProxyPicture> picture = proxyPicture(showing->items.front());
    if (!picture || !chevronHasWindow()) {
        notShown(showing, kNoPicture);
        return false;
    }
    showing->proxyWidth = proxyWidth(picture->image.pointWidth());
    showing->proxyPicture = std::move(picture);
    didBegin(showing, "showing a proxy");
    return true;
}

// `didStart` must be set before `updateProxies`, whose filter requires it, or the new proxy would
// not reach the host.
void NotificationRevealer::didBegin(const std::shared_ptr<Showing>& showing, const char* line) {
    showing->phase = Phase::revealing;
    showing->didStart = true;
    if (auto policy = policy_.lock()) {
        policy->didReact(showing->ownerID);
    }
    notifyShownChange();
    updateProxies();
    log_.info("{}: {}, {} at once", showing->label, line, activeShowingCount());
}

// Unless the preference asks for app icons, it tries the captured image, taking the template flag
// from the cached glyph, then the bundle image. The app icon is the last fallback. A bar tone is
// looked up only for a picture that is not a template.
std::optional<NotificationRevealer::ProxyPicture> NotificationRevealer::proxyPicture(
    const MenuBarItem& item) const {
    const std::shared_ptr<CapturedImageProvider>& images = services_.images;
    if (!images) {
        return std::nullopt;
    }
    ProxyPicture picture;
    const bool appIcons =
        services_.preferences && services_.preferences->panelIconSource() == PanelIconSource::appIcon;
    std::optional<Image> image;
    if (!appIcons) {
        if ((image = images->capturedImage(item, kProxyPointSize))) {
            const std::optional<CachedGlyph> glyph = images->cachedGlyph(item, false);
            picture.isTemplate = glyph && glyph->isTemplate;
        } else if ((image = images->bundleImage(item, kProxyPointSize))) {
            // A bundle glyph is always drawn as a template.
            picture.isTemplate = true;
        }
    }
    if (!image) {
        image = images->appIcon(item, kProxyPointSize);
    }
    // A picture with nothing in it gives no proxy, which `beginProxy` reports as `kNoPicture`.
    if (image->isEmpty()) {
        return std::nullopt;
    }
    picture.image = std::move(*image);
    if (!picture.isTemplate) {
        const std::optional<CachedGlyph> glyph = images->cachedGlyph(item, true);
        picture.barTone = glyph ? glyph->barTone : std::nullopt;
    }
    return picture;
}

// False while hiding is being applied or without a lease. In the active state it is true only when
// none of the leased IDs is hidden, compared lowercased: lease {"com.a"} against hidden {"COM.A"}
// is false. Inactive counts only when the pause reason is that nothing needs hiding.
bool NotificationRevealer::leaseIsInForce(const Showing& showing) const {
    if ((services_.isHidingApplying && services_.isHidingApplying()) || !showing.lease) {
        return false;
    }
    const HidingController::State state =
        services_.hidingState ? services_.hidingState() : HidingController::State::inactive({});
    switch (state.kind) {
        case HidingController::State::Kind::active: {
            std::set<std::string> leased;
            for (const std::string& id : showing.lease->bundleIDs()) {
                leased.insert(unicode::lowercased(id));
            }
            return std::none_of(
                state.hiddenBundleIDs.begin(), state.hiddenBundleIDs.end(),
                [&](const std::string& id) { return leased.contains(unicode::lowercased(id)); });
        }
        case HidingController::State::Kind::inactive:
            return state.reason.kind == HidingController::PauseReason::Kind::nothingToHide;
        case HidingController::State::Kind::applying:
            return false;
    }
    return false;
}

// `drawnAt` uses the clock and the schedule uses uptime. At uptime 100 with 5 seconds, the
// schedule runs from 100 to 105.
void NotificationRevealer::markDrawn(const std::shared_ptr<Showing>& showing) {
    const double uptime = uptimeNow();
    showing->drawnAt = now();
    if (showing->lease) {
        showing->lease->setDrawnAt(*showing->drawnAt);
    }
    showing->schedule =
        RevealSchedule{uptime, static_cast<double>(showing->seconds), uptime + showing->seconds};
}

// After the begin: below macOS 27 the proxy's watch; from 27 the reveal's watch and its judgement.
Task<void> NotificationRevealer::watchShowing(std::shared_ptr<Showing> showing) {
    if (flags_.usesSeparatorMechanism()) {
        co_await watchProxy(std::move(showing));
        co_return;
    }
    const RevealOutcome outcome = co_await watchReveal(showing);
    if (co_await isCancelled() || showing->isFinished) {
        co_return;
    }
    // Reached only when the run was neither cancelled nor finished during the reveal's watch.
    co_await judge(std::move(showing), outcome);
}

// `isFinished` makes repeated ends do nothing. Under the restriction service, a showing with PIDs
// is removed only after its icons are checked. Otherwise it is removed at once.
Task<void> NotificationRevealer::end(std::shared_ptr<Showing> showing, std::string reason) {
    if (showing->isFinished) {
        co_return;
    }
    finish(showing, reason);
    showing->phase = Phase::ending;
    if (flags_.usesRestrictionService() && !showing->pids.empty()) {
        co_await checkStillDrawn(std::move(showing));
        co_return;
    }
    remove(showing);
}

// Polls every `kStillDrawnPoll` until `kStillDrawnCheck` has passed, skipping failed or incomplete
// reads. `kReadsWithoutApp` complete reads in a row without the app's frames remove the showing at
// once. Past the deadline it is counted as still drawn, unless the opener or refresher is busy,
// and removed either way.
Task<void> NotificationRevealer::checkStillDrawn(std::shared_ptr<Showing> showing) {
    const std::shared_ptr<RevealerBarReads> reads = services_.reads;
    const Instant deadline = now() + kStillDrawnCheck;
    int readsWithout = 0;
    while (now() < deadline) {
        (void)co_await sleepUntil(now() + kStillDrawnPoll);
        if (co_await isCancelled()) {
            // Whoever cancelled the run has removed the showing.
            co_return;
        }
        const std::optional<BarRead> read =
            reads ? co_await reads->readDrawn(showing->display, false) : std::nullopt;
        if (co_await isCancelled()) {
            co_return;
        }
        if (!read || !read->isComplete) {
            continue;
        }
        if (!read->frames(showing->pids).empty()) {
            // Any read that still finds frames resets the count, so only consecutive reads without
            // them are counted.
            readsWithout = 0;
        } else if (++readsWithout >= kReadsWithoutApp) {
            // Its icons left the bar.
            remove(showing);
            co_return;
        }
    }
    // An icon the opener opens, or one the refresher shows, is drawn for their sake, not the showing's.
    const bool drawnForOthers = (services_.isOpenerBusy && services_.isOpenerBusy()) ||
                                (services_.isRefreshing && services_.isRefreshing());
    if (!drawnForOthers) {
        ++counts_.stillDrawn;
        log_.info("{}: still drawn 3 s after its end", showing->label);
    }
    remove(showing);
}

}  // namespace ombrix
