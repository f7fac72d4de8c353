/*
 * Runs the status-window pass. `waitToPicture` sleeps the job's settle time, then the quiet time
 * after the program's own last change; after that, `picture` does the blocking work in three
 * phases. First it matches the live frames of targets and competitors to the window list's status
 * windows, and keeps each target whose window is the catalog's and, unless `capturesHidden`, is
 * shown in a bar. Second, one capturer call pictures every kept window. Third, it reads the window
 * list again and keeps a glyph only for a window that kept its frame and extracted clean; every
 * refusal lands in the report.
 */
#include "pictures/status_window_pass.h"

#include <map>
#include <set>
#include <vector>

#include "menubar/item_layout_matching.h"
#include "menubar/status_window.h"
#include "pictures/capture_matching.h"
#include "pictures/glyph_extractor.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix::StatusWindowPass {

namespace {

using Report = CaptureCoordinator::Report;
using Kind = WindowCaptureError::Kind;

}  // namespace

Task<void> waitToPicture(const CaptureCoordinator::Job& job, const Services& services) {
    // Both sleeps ignore cancellation: a cancelled pass still runs to its end.
    if (job.settle > Duration{0}) {
        (void)co_await sleepFor(job.settle);
    }
    // Sleeps only while the quiet time has not yet passed. A change at 1.2 s seen at 1.5 s sleeps
    // until 1.7 s; the same change seen at 1.8 s does not sleep at all.
    if (services.ownChange) {
        if (std::optional<Instant> changed = services.ownChange->last();
            changed && Runtime::current().clock().now() < *changed + kQuietAfterOwnChange) {
            (void)co_await sleepUntil(*changed + kQuietAfterOwnChange);
        }
    }
}

Task<CaptureCoordinator::Report> run(CaptureCoordinator::Job job, bool capturesHidden,
                                     MenuBarCapturer& capturer, Services services) {
    co_await waitToPicture(job, services);
    co_return picture(job, capturesHidden, capturer, services);
}

CaptureCoordinator::Report picture(const CaptureCoordinator::Job& job, bool capturesHidden,
                                   MenuBarCapturer& capturer, const Services& services) {
    Report report;
    const Clock& clock = Runtime::current().clock();
    // The competitors' live frames join the targets' frames in the records that the matching
    // assigns windows among.
    std::set<pid_t> pids = job.competitorPIDs;
    for (const CaptureCoordinator::Target& target : job.targets) {
        pids.insert(target.pid);
    }
    const CaptureMatching::LiveFrames live = CaptureMatching::readLiveFrames(services.accessibility, pids);
    const std::vector<StatusWindow> windows = StatusWindow::all(*services.windowList);
    std::vector<Rect> bars;
    // Without a display list, `bars` stays empty. Each bar is the display's whole bounds, not just
    // its menu bar strip.
    for (DisplayID display : services.displays->activeDisplayList().value_or(std::vector<DisplayID>{})) {
        bars.push_back(services.displays->displayBounds(display));
    }
    std::vector<ItemLayoutMatching::Record> records;
    for (const auto& [pid, frames] : live) {
        for (const CaptureMatching::LiveFrame& frame : frames) {
            records.push_back(
                ItemLayoutMatching::Record{ItemLayoutMatching::Ref{pid, frame.index}, frame.frame});
        }
    }
    // The assignments map a (pid, live-frame index) reference to one status window. A target whose
    // reference has no entry gets no window.
    const ItemLayoutMatching::Match assignment =
        ItemLayoutMatching::match(windows, records, services.ownPID, job.ownFrames, job.windowOwner, bars);
    std::vector<Rect> notches;
    for (const CaptureCoordinator::DisplayBar& display : job.displays) {
        if (display.notch) {
            notches.push_back(*display.notch);
        }
    }

    std::vector<std::pair<CaptureCoordinator::Target, StatusWindow>> work;
    for (const CaptureCoordinator::Target& target : job.targets) {
        auto frames = live.find(target.pid);
        std::optional<CaptureMatching::LiveFrame> own =
            CaptureMatching::liveFrame(target, frames == live.end() ? nullptr : &frames->second);
        if (!own) {
            report.skip(target.key, " has no status window", false);
            continue;
        }
        auto window = assignment.assignments.find(ItemLayoutMatching::Ref{target.pid, own->index});
        if (window == assignment.assignments.end()) {
            report.skip(target.key, " has no status window", false);
            continue;
        }
        // A target tied to a window ID by the catalog is refused when the matching picked a
        // different window. A target without an ID skips this check.
        if (target.statusWindowID && *target.statusWindowID != window->second.id) {
            report.skip(target.key, " is not in the window the catalog saw", false);
            continue;
        }
        if (!capturesHidden && !window->second.isInMenuBar(bars, notches)) {
            report.skip(target.key, " not shown", false);
            continue;
        }
        work.emplace_back(target, window->second);
    }
    // With nothing to picture, the capturer is never called and the report carries no method
    // entry.
    if (work.empty()) {
        return report;
    }

    const Instant start = clock.now();
    std::vector<StatusWindow> asked;
    for (const auto& [target, window] : work) {
        asked.push_back(window);
    }
    // Results are keyed by window ID, so each one is looked up again through `window.id` below.
    const std::map<uint32_t, MenuBarCapturer::WindowResult> shots = capturer.captureWindows(asked);
    report.methods.push_back(std::to_string(work.size()) + " windows by statusWindow in " +
                             std::to_string(roundedMilliseconds(clock.now() - start)) + " ms");
    // Past the job's discard instant, the whole pass is refused, even for shots already taken, and
    // no glyph is reported.
    if (job.discardAfter && clock.now() > *job.discardAfter) {
        report.problem = "the capture ended too late to trust";
        return report;
    }

    // The second window-list read comes after the pictures, so a window that moved or vanished
    // during the capture is caught against its frame from before.
    std::map<uint32_t, StatusWindow> fresh;
    for (const StatusWindow& window : StatusWindow::all(*services.windowList)) {
        fresh.emplace(window.id, window);
    }
    // One timestamp serves for every glyph of this pass.
    const Date capturedAt = clock.date();
    for (const auto& [target, window] : work) {
        auto shot = shots.find(window.id);
        if (shot == shots.end()) {
            report.skip(target.key, " gone", false);
            continue;
        }
        // Only `offScreenRefused` sets `hiddenRefused`. Any other unlisted error kind sets
        // `problem`, which a later error overwrites, and the loop still goes on to the remaining
        // targets.
        if (const auto* error = std::get_if<WindowCaptureError>(&shot->second)) {
            switch (error->kind) {
                case Kind::notListed:
                    report.skip(target.key, " gone", false);
                    break;
                case Kind::moved:
                    report.skip(target.key, " moved before its picture", false);
                    break;
                case Kind::offScreenRefused:
                    report.skip(target.key, " refused off the screen", false);
                    report.hiddenRefused = true;
                    break;
                default:
                    report.problem = target.key.logDescription() + ": " + error->text();
                    break;
            }
            continue;
        }
        const WindowShot& picture = std::get<WindowShot>(shot->second);
        auto now = fresh.find(window.id);
        if (now == fresh.end() || !CaptureMatching::isSameFrame(now->second.frame, window.frame)) {
            report.skip(target.key, " moved", true);
            continue;
        }
        std::optional<GlyphExtractor::Glyph> glyph =
            GlyphExtractor::extract(picture.image, false, window.frame, window.frame, picture.scale);
        if (!glyph) {
            report.skip(target.key, " empty or highlighted", true);
            continue;
        }
        // The target's own fingerprint: the picture says nothing of the item's layout.
        report.glyphs.insert_or_assign(
            target.key, CachedGlyph::cut(*glyph, picture.scale, capturedAt, target.fingerprint, false));
    }
    return report;
}

}  // namespace ombrix::StatusWindowPass
