/*
 * Runs capture jobs that picture menu bar items and files their glyphs in the image cache. start
 * arms a continuous observation of the catalog and the Screen Recording check and loads the cache;
 * each observed change runs screenCaptureChanged and then considerAutomaticCapture. capture builds
 * a Job from the picturable items and the display bars, runs it through the injected runner under
 * a deadline, and applyReport stores glyphs, updates per-item misses, logs a summary and releases
 * the counts capture took. activeCaptures_ and inFlight_ are raised in capture and lowered only in
 * applyReport, and busyReason reads activeCaptures_ first.
 */
#include "pictures/capture_coordinator.h"

#include <algorithm>
#include <cmath>

#include "menubar/drawn_items_reader.h"
#include "menubar/session_activity.h"
#include "menubar/system_item_units.h"
#include "runtime/main_thread.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

using Report = CaptureCoordinator::Report;

// Keys whose discriminator starts with this face the fingerprint comparison in keepsStoredGlyph;
// any other key keeps its stored bar-window glyph regardless of size.
constexpr const char* kRunIndexKeyPrefix = "idx:";
// A display-strip glyph replaces a menu-bar-window one only when the item's size changed more than this.
constexpr int kRunFingerprintSlack = 1;
// The summary names at most this many skipped icons.
constexpr std::size_t kRunSkippedInSummary = 6;

Instant runNow() {
    return Runtime::current().clock().now();
}

// Used when no runner is injected, so runWithDeadline still receives a report, one with no glyphs.
Task<Report> emptyRunReport() {
    co_return Report();
}

// Joins at most limit parts: eight skipped items with a limit of 6 give the first six separated by
// ", ", and no parts give an empty string.
std::string joinedForSummary(const std::vector<std::string>& parts, std::size_t limit,
                             const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size() && i < limit; ++i) {
        text += (i == 0 ? "" : separator) + parts[i];
    }
    return text;
}

}  // namespace

std::shared_ptr<CaptureCoordinator> CaptureCoordinator::make(Services services, OSVersionFlags flags) {
    return std::shared_ptr<CaptureCoordinator>(new CaptureCoordinator(std::move(services), flags));
}

// An injected capture source wins; otherwise it is derived from the OS flags, and applyReport may
// narrow it later.
CaptureCoordinator::CaptureCoordinator(Services services, OSVersionFlags flags)
    : services_(std::move(services)),
      flags_(flags),
      source_(services_.captureSource.value_or(CaptureSource::of(flags))) {}

std::optional<Instant> CaptureCoordinator::firstSeenDrawn(const MenuBarItemKey& key) const {
    auto found = firstSeenDrawn_.find(key);
    return found == firstSeenDrawn_.end() ? std::nullopt : std::optional(found->second);
}

// With no permission check injected, capture counts as granted.
bool CaptureCoordinator::isScreenCaptureGranted() const {
    return !services_.isScreenCaptureAllowed || services_.isScreenCaptureAllowed();
}

// -- Lifecycle --

void CaptureCoordinator::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    wasScreenCaptureGranted_ = isScreenCaptureGranted();
    // The generation is raised before arming, so callbacks armed by an earlier start are ignored
    // by observedChange.
    armObservation(++observationGeneration_);
    if (services_.cache) {
        // The coordinator is passed weakly, so a pending cache load does not keep it alive.
        spawn(loadThenCheck(services_.cache, weak_from_this()));
    }
}

void CaptureCoordinator::stop() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Raising the generation makes callbacks still on their way return early while the cancel ends
    // the observation; first-drawn times, the automatic task and its deadline are dropped so a
    // later start begins fresh.
    isStarted_ = false;
    firstSeenDrawn_.clear();
    hasSeenDrawn_ = false;
    ++observationGeneration_;
    observation_.cancel();
    if (automaticTask_) {
        automaticTask_->cancel();
    }
    automaticTask_.reset();
    automaticDeadline_.reset();
}

void CaptureCoordinator::armObservation(int generation) {
    if (!services_.catalog) {
        return;
    }
    // The tracked closure holds the catalog and the permission check, not the coordinator, reading
    // both so either can fire the callback; the callback holds the coordinator weakly and passes
    // on the generation it was armed with.
    std::weak_ptr<CaptureCoordinator> weak = weak_from_this();
    observation_ = observeContinuously(
        [catalog = services_.catalog, allowed = services_.isScreenCaptureAllowed] {
            (void)catalog->snapshot();
            if (allowed) {
                (void)allowed();
            }
        },
        [weak, generation] {
            if (auto self = weak.lock()) {
                self->observedChange(generation);
            }
        });
}

void CaptureCoordinator::observedChange(int generation) {
    // Stale generations and a stopped coordinator are ignored; the permission change is handled
    // before an automatic capture is considered.
    if (!isStarted_ || generation != observationGeneration_) {
        return;
    }
    screenCaptureChanged();
    considerAutomaticCapture();
}

Task<void> CaptureCoordinator::loadThenCheck(std::shared_ptr<ItemImageCache> cache,
                                             std::weak_ptr<CaptureCoordinator> coordinator) {
    co_await cache->load();
    auto self = coordinator.lock();
    if (!self || !self->isStarted_) {
        co_return;
    }
    // Once the cache is loaded: with permission, or with nothing stored, the image revision is
    // raised; without permission, stored glyphs are forgotten.
    if (self->isScreenCaptureGranted() || cache->storedKeys().empty()) {
        if (self->services_.images) {
            self->services_.images->raiseRevision();
        }
    } else {
        self->forgetAllGlyphs("Screen Recording is not granted");
    }
    // Either way an automatic capture is considered once the cache is in place.
    self->considerAutomaticCapture();
}

// -- Display bars --

std::optional<CaptureCoordinator::DisplayBar> CaptureCoordinator::displayBar(const ScreenInfo& screen) const {
    if (!services_.geometry || !services_.screens) {
        return std::nullopt;
    }
    return displayBar(screen, *services_.geometry, services_.screens->screensHaveSeparateSpaces());
}

// -- Busy reasons, settle times, the deadline --

std::optional<std::string> CaptureCoordinator::busyReason() const {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Checked in this order, so the first matching reason is the one reported; a run counted in
    // activeCaptures_ outranks every other reason.
    if (activeCaptures_ >= 1) {
        return "a capture is running";
    }
    if (isRefreshing_.get()) {
        return "Refresh Icons is running";
    }
    if (services_.isOpenerBusy && services_.isOpenerBusy()) {
        return "an item is being opened";
    }
    if (services_.sessions && services_.sessions->isOwnMenuTracking()) {
        return "one of our menus is open";
    }
    if (services_.sessions && services_.sessions->isForeignMenuOpen(kForeignMenuWindow)) {
        return "another app's menu is open";
    }
    if (services_.loginSession && !isSessionActive(*services_.loginSession)) {
        return "the screen is locked or another user is active";
    }
    if (services_.holdsPicturesBack && services_.holdsPicturesBack()) {
        return "the clock opened Notification Center";
    }
    // While icons move, a picture of one status window may catch another; the bar window source pictures
    // what the agent draws and checks it twice.
    if (source_.kind != CaptureSource::Kind::menubarWindow && services_.isHidingApplying &&
        services_.isHidingApplying()) {
        return "hiding is moving icons";
    }
    return std::nullopt;
}

Duration CaptureCoordinator::settleTime(const MenuBarItemKey& key, std::optional<Instant> drawnSince) const {
    // Only the bar-window source waits for drawing to settle; other sources use kMinimumSettle.
    if (source_.kind != CaptureSource::Kind::menubarWindow) {
        return kMinimumSettle;
    }
    const Instant current = runNow();
    // Drawing counts from the given time, else the first time the item was seen drawn, else now,
    // so an item never seen drawn waits the whole kDrawnSettle; the wait never drops below
    // kMinimumSettle, even for an item drawn long ago.
    const Instant drawn = drawnSince.value_or(firstSeenDrawn(key).value_or(current));
    return std::max<Duration>(drawn + kDrawnSettle - current, kMinimumSettle);
}

Task<void> CaptureCoordinator::deadlineTimer(Duration deadline, std::shared_ptr<ResumeOnce<Report>> once) {
    // A false result, as when runWithDeadline cancels the timer, ends it without a report.
    if (!co_await sleepFor(deadline)) {
        co_return;
    }
    Report timedOut;
    timedOut.problem = "timed out after " + std::to_string(roundedMilliseconds(deadline)) + " ms";
    once->resume(std::move(timedOut));
}

Task<Report> CaptureCoordinator::runWithDeadline(Job job) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The job gets its settle time plus kDeadlineMargin before the time-out report can win.
    const Duration deadline = job.settle + kDeadlineMargin;
    // The runner is copied out of services_ before the suspension.
    JobRunner runner = services_.runJob;
    std::optional<TaskHandle> timer;
    Report report = co_await withContinuation<Report>([&](Continuation<Report> continuation) {
        // Shared by the job's callback and the timer, so whichever report comes first resumes this
        // coroutine.
        auto once = std::make_shared<ResumeOnce<Report>>(std::move(continuation));
        // The job runs to its end even after the time-out; its late report is dropped.
        spawn(runner ? runner(std::move(job)) : emptyRunReport(),
              [once](Report own) { once->resume(std::move(own)); });
        timer = spawn(deadlineTimer(deadline, once));
    });
    // Once a report is in, the timer is cancelled so it ends without reporting.
    timer->cancel();
    co_return report;
}

// -- The capture run --

bool CaptureCoordinator::isNeverCapturedItem(const MenuBarItem& item) {
    // Items without an owner identifier or an accessibility identifier are never treated as
    // never-captured.
    if (!item.owner.bundleID || !item.axIdentifier) {
        return false;
    }
    std::string owner = *item.owner.bundleID;
    // The identifier is lower-cased byte by byte before the lookup.
    std::transform(owner.begin(), owner.end(), owner.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return SystemItemUnits::isNeverCaptured(owner, item.axIdentifier);
}

std::vector<MenuBarItem> CaptureCoordinator::picturable(const std::vector<MenuBarItem>& items) const {
    std::vector<MenuBarItem> kept;
    for (const MenuBarItem& item : items) {
        // Our own process's items and the system items that must not be pictured are left out.
        if (item.pid != services_.ownPID && !isNeverCapturedItem(item)) {
            kept.push_back(item);
        }
    }
    return kept;
}

std::vector<CaptureCoordinator::DisplayBar> CaptureCoordinator::currentDisplayBars() const {
    if (!services_.geometry || !services_.screens) {
        return {};
    }
    return displayBars(*services_.geometry, *services_.screens);
}

std::optional<CaptureCoordinator::Job> CaptureCoordinator::makeJob(
    const std::vector<MenuBarItem>& items, bool useLiveFrames, Duration settle,
    std::optional<Instant> discardAfter) const {
    Job job;
    job.displays = currentDisplayBars();
    const std::vector<MenuBarItem> kept = picturable(items);
    // No job when nothing is left to picture or no display bar is known; capture then returns 0
    // without touching any count.
    if (kept.empty() || job.displays.empty()) {
        return std::nullopt;
    }
    const MenuBarSnapshot empty;
    const MenuBarSnapshot& snapshot = services_.catalog ? services_.catalog->snapshot() : empty;
    for (const MenuBarItem& item : kept) {
        Target target;
        target.key = item.id;
        target.pid = item.pid;
        target.index = item.index;
        target.axIdentifier = item.axIdentifier;
        target.drawnFrame = item.drawnFrame;
        // At least 1, so the fingerprint's item count is never zero; without a catalog it is 1.
        target.itemsOfProcess =
            services_.catalog ? std::max<int64_t>(1, services_.catalog->itemCount(item)) : 1;
        std::optional<Size> size;
        if (item.appFrame) {
            size = item.appFrame->size;
        }
        // Pairs the item count with the app frame's size when there is one; keepsStoredGlyph
        // compares it later.
        target.fingerprint = GlyphFingerprint::make(static_cast<int>(target.itemsOfProcess), size);
        // Status windows are looked up by the item key's description.
        if (auto window = snapshot.statusWindowIDs.find(item.id.description());
            window != snapshot.statusWindowIDs.end()) {
            target.statusWindowID = window->second;
        }
        job.targets.push_back(std::move(target));
    }
    job.useLiveFrames = useLiveFrames;
    job.settle = settle;
    job.discardAfter = discardAfter;
    job.source = source_;
    // Only sources other than the bar window need our own frames, the status windows' owner and
    // the competing processes' PIDs.
    if (source_.kind != CaptureSource::Kind::menubarWindow) {
        if (services_.ownFrames) {
            job.ownFrames = services_.ownFrames();
        }
        job.windowOwner = statusWindowOwner(flags_, services_.workspace.get());
        job.competitorPIDs = competitorPIDs(job.windowOwner, snapshot, services_.ownPID);
    }
    if (services_.workspace) {
        job.agentPID = DrawnItemsReader::menuBarAgentPID(*services_.workspace);
    }
    return job;
}

Task<int> CaptureCoordinator::capture(std::vector<MenuBarItem> items, std::string reason, bool useLiveFrames,
                                      Duration settle, std::optional<Instant> discardAfter, bool briefOutcome,
                                      std::function<bool()> isStillWanted) {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<Job> job = makeJob(items, useLiveFrames, settle, discardAfter);
    if (!job) {
        co_return 0;
    }
    // The run goes on to its bookkeeping even when the last other owner lets go meanwhile.
    auto self = shared_from_this();
    // The same filter makeJob applied, so the items applyReport walks are the job's targets.
    const std::vector<MenuBarItem> run = picturable(items);
    // Counts, not flags: an item in two overlapping runs stays in flight until both have applied
    // their reports.
    for (const Target& target : job->targets) {
        ++inFlight_[target.key];
    }
    // Lowered again at the end of applyReport, once for each capture that built a job.
    ++activeCaptures_;
    const Instant started = runNow();
    Report report = co_await runWithDeadline(*job);
    co_return applyReport(run, *job, std::move(report), reason, started, briefOutcome, isStillWanted);
}

bool CaptureCoordinator::keepsStoredGlyph(const MenuBarItemKey& key, const CachedGlyph& glyph) const {
    // Only a display-strip glyph with a fingerprint can be held back, and only against a stored
    // bar-window glyph; called only while the cache exists.
    if (!glyph.isFromDisplayStrip || !glyph.fingerprint) {
        return false;
    }
    std::optional<CachedGlyph> stored = services_.cache->glyph(key);
    if (!stored || stored->isFromDisplayStrip) {
        return false;
    }
    // A picture of the bar window is sharper than a strip of the display: it stays while it still
    // belongs to the item.
    if (!key.discriminator.starts_with(kRunIndexKeyPrefix)) {
        return true;
    }
    const GlyphFingerprint& fresh = *glyph.fingerprint;
    // For run-index keys the stored glyph stays only while the process's item count is unchanged
    // and both sides moved by at most kRunFingerprintSlack: 16×14 against 17×14 keeps it, against
    // 18×14 replaces it.
    if (!stored->fingerprint || stored->fingerprint->itemsOfProcess != fresh.itemsOfProcess) {
        return false;
    }
    const GlyphFingerprint& old = *stored->fingerprint;
    // A size missing on either side keeps the stored glyph.
    if (!old.width || !old.height || !fresh.width || !fresh.height) {
        return true;
    }
    return std::abs(*old.width - *fresh.width) <= kRunFingerprintSlack &&
           std::abs(*old.height - *fresh.height) <= kRunFingerprintSlack;
}

int CaptureCoordinator::applyReport(const std::vector<MenuBarItem>& items, const Job& job, Report report,
                                    const std::string& reason, Instant started, bool briefOutcome,
                                    const std::function<bool()>& isStillWanted) {
    if (report.axErrorCode) {
        log_.notice("capture: MenuBarAgent's tree read with AX error {}", *report.axErrorCode);
    }
    // When the caller says the pictured items are no longer wanted, every glyph is dropped and the
    // run reports a problem.
    if (!report.glyphs.empty() && isStillWanted && !isStillWanted()) {
        report.glyphs.clear();
        report.problem = "what was pictured is gone already";
    }
    // After one refusal of a hidden status window, the source stops picturing hidden items for the
    // rest of the session.
    if (report.hiddenRefused && source_ == CaptureSource::statusWindows(true)) {
        source_ = CaptureSource::statusWindows(false);
        log_.notice(
            "a hidden status window was refused as on macOS 26: hidden items are captured only while they "
            "show "
            "for the rest of the session");
    }

    int count = 0;
    // Nothing is stored without permission or a cache; a glyph held back by keepsStoredGlyph is
    // logged as skipped and counted as a miss.
    if (isScreenCaptureGranted() && services_.cache) {
        for (const auto& [key, glyph] : report.glyphs) {
            if (keepsStoredGlyph(key, glyph)) {
                report.skipped.push_back(key.logDescription() + " kept its Menubar window glyph");
                report.missed.insert(key);
                continue;
            }
            services_.cache->store(glyph, key);
            ++count;
        }
    }

    const Date date = Runtime::current().clock().date();
    // A missed item's count grows by one each run, e.g. 2 after two misses in a row, with its
    // drawn width noted; a pictured item loses its record, and an item neither missed nor pictured
    // keeps what it had.
    for (const MenuBarItem& item : items) {
        if (report.missed.contains(item.id)) {
            auto old = misses_.find(item.id);
            Miss miss;
            miss.date = date;
            miss.count = old == misses_.end() ? 1 : old->second.count + 1;
            if (item.drawnFrame) {
                miss.drawnWidth = item.drawnFrame->size.width;
            }
            misses_[item.id] = miss;
        } else if (report.glyphs.contains(item.id)) {
            misses_.erase(item.id);
        }
    }
    // The date and the image revision move only when at least one glyph was stored.
    if (count > 0) {
        lastCaptureDate_.setIfChanged(Runtime::current().clock().date());
        if (services_.images) {
            services_.images->raiseRevision();
        }
    }

    const int n = static_cast<int>(items.size());
    const int64_t ms = roundedMilliseconds(runNow() - started);
    if (briefOutcome) {
        // Stored glyphs are counted against all items walked: 3 of 5 gives "some not pictured", 0
        // of 5 "none pictured".
        const char* outcome = count == n ? "all pictured" : count > 0 ? "some not pictured" : "none pictured";
        std::optional<std::string> problem;
        // The brief form names only a kind of problem, and only when nothing was stored.
        if (count == 0 && report.problem) {
            problem = "a picture failed";
        } else if (count == 0 && !report.skipped.empty()) {
            problem = "items were skipped";
        }
        lastProblem_.setIfChanged(problem);
        log_.info("capture ({}): {} in {} ms{}", reason, outcome, ms,
                  report.problem ? "; a picture failed" : "");
    } else {
        std::optional<std::string> problem;
        // The detailed form records a problem only when nothing was stored: the report's own
        // problem, else the first skipped item, else none.
        if (count == 0) {
            problem = report.problem           ? report.problem
                      : report.skipped.empty() ? std::nullopt
                                               : std::optional(report.skipped.front());
        }
        lastProblem_.setIfChanged(problem);
        const auto templates = std::count_if(report.glyphs.begin(), report.glyphs.end(),
                                             [](const auto& entry) { return entry.second.isTemplate; });
        const std::string methods =
            report.methods.empty() ? ""
                                   : "; " + joinedForSummary(report.methods, report.methods.size(), ", ");
        const std::string skipped =
            report.skipped.empty()
                ? ""
                : "; skipped " + joinedForSummary(report.skipped, kRunSkippedInSummary, ", ");
        const std::string problemTail = report.problem ? "; " + *report.problem : "";
        log_.info("capture ({}): {} of {} glyphs ({} template) in {} ms{}{}{}", reason, count, n, templates,
                  ms, methods, skipped, problemTail);
    }

    // Releases what capture took; each key's count drops by one and its entry is erased at zero.
    --activeCaptures_;
    for (const Target& target : job.targets) {
        auto held = inFlight_.find(target.key);
        if (held != inFlight_.end() && --held->second <= 0) {
            inFlight_.erase(held);
        }
    }
    return count;
}

}  // namespace ombrix
