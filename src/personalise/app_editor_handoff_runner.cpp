/*
 * Implements the runner. `apply` attaches `run` as a task keyed by the hand-off's serial. `run`
 * takes the request, clears a hiding search once, then polls every 50 ms. Each poll reads the
 * anchor rectangles and judges visibility and steadiness against the previous poll. It then opens
 * the editor, rings the pencil, scrolls, shows the missing caption or sleeps again, and calls
 * `logOutcome` at every ending except a lost list or a sleep that returns false.
 */
#include "personalise/app_editor_handoff_runner.h"

#include <chrono>
#include <utility>

#include "runtime/log.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

Instant currentInstant() {
    return Runtime::current().clock().now();
}

// A null or zero-size rectangle counts as no usable anchor.
bool isUsable(const Rect& rect) {
    return !rect.isNull() && !rect.isEmpty();
}

}  // namespace

bool AppEditorHandoffRunner::isVisible(const std::optional<AppEditorPopover::AnchorRects>& rects) {
    if (!rects || !isUsable(rects->anchor) || !isUsable(rects->visible)) {
        return false;
    }
    // A negative inset grows the visible rectangle by 0.5 on every side. Example: with visible x
    // from 0 to 100, an anchor starting at -0.5 still counts.
    const Rect grown = rects->visible.insetBy(-kVisibleSlack, -kVisibleSlack);
    return rects->anchor.minX() >= grown.minX() && rects->anchor.maxX() <= grown.maxX() &&
           rects->anchor.minY() >= grown.minY() && rects->anchor.maxY() <= grown.maxY();
}

void AppEditorHandoffRunner::logOutcome(const std::string& outcome, Instant since, int64_t scrolls,
                                        bool settingsKey) {
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(currentInstant() - since).count();
    Logger(std::string(kLogSubsystem), "settings")
        .info("handoff: {} after {} ms, {} scrolls, Settings key: {}", outcome, elapsed, scrolls,
              settingsKey ? "yes" : "no");
}

ui::View AppEditorHandoffRunner::apply(ui::View content) const {
    if (!handoff || !popover) {
        return content;
    }
    // The task gets its own copy of the runner, with its shared pointers.
    const AppEditorHandoffRunner self = *this;
    return content.task(handoff->serial(), [self] { return run(self); });
}

Task<void> AppEditorHandoffRunner::run(AppEditorHandoffRunner runner) {
    if (!runner.handoff || !runner.popover || !runner.list) {
        co_return;
    }
    AppEditorHandoff& handoff = *runner.handoff;
    const std::optional<SettingsHandoff::Request> request = handoff.takeRequest();
    if (!request) {
        co_return;
    }
    const std::shared_ptr<AppEditorPopover> popover = runner.popover;
    // The list is held only weakly and the copy's strong pointer is dropped, so the run does not
    // keep the list alive, and the loop ends once the list is gone.
    const std::weak_ptr<AppEditorList> weakList = runner.list;
    runner.list.reset();
    const std::string& owner = request->ownerID;
    const Instant start = currentInstant();
    int64_t scrolls = 0;
    std::optional<Rect> previous;

    auto scrollWithProxy = [&] {
        if (runner.scrollToRow) {
            runner.scrollToRow(owner);
        }
    };
    auto finish = [&](const char* outcome, bool settingsKey) {
        logOutcome(outcome, start, scrolls, settingsKey);
    };

    // Clears the search only when the app exists but the search hides its row, and only once,
    // before polling begins.
    if (const auto list = weakList.lock(); list && !list->listedName(owner) && list->hasApp(owner)) {
        // The search hides the row: clear it once, and the list shows every row again.
        list->setSearchText("");
    }
    while (true) {
        const std::shared_ptr<AppEditorList> list = weakList.lock();
        if (!list) {
            co_return;
        }
        const std::optional<AppEditorPopover::AnchorRects> rects = popover->anchorRects(owner);
        const bool visible = isVisible(rects);
        // Steady needs the same anchor on two consecutive visible polls. A poll that is not
        // visible resets `previous`, so opening takes at least a second visible poll, about 50 ms
        // later.
        const bool steady = visible && previous && *previous == rects->anchor;
        previous = visible ? std::optional<Rect>(rects->anchor) : std::nullopt;
        const bool settingsKey = runner.outside && runner.outside->isSettingsKey();
        const Duration elapsed = currentInstant() - start;

        if (const std::optional<std::string> name = list->listedName(owner)) {
            if (visible && settingsKey && steady) {
                const std::optional<AppEditorContext> context = list->editorContext(owner);
                // An app without an editor context opens with a default, empty context.
                popover->open(owner, *name, context.value_or(AppEditorContext{}), request->focus,
                              runner.outside);
                // The open can fail to show; the pencil is rung instead and the outcome still logs
                // the window as key.
                if (popover->isOpen(owner)) {
                    finish("editor opened", true);
                } else {
                    popover->state().ringPencil(owner);
                    finish("editor did not show, pencil ringed", true);
                }
                co_return;
            }
            if (visible) {
                // A visible row that keeps moving, or whose Settings window is not key, gets its
                // pencil rung once 400 ms have passed.
                if (elapsed >= kSteadyLimit) {
                    popover->state().ringPencil(owner);
                    finish("pencil ringed", settingsKey);
                    co_return;
                }
            } else if (elapsed < kScrollLimit) {
                // Alternately by the form's own scroll and by centring the anchor in its scroll view.
                if (scrolls % 2 == 0 || !popover->scrollAnchorToMiddle(owner)) {
                    scrollWithProxy();
                }
                ++scrolls;
            } else {
                // One last scroll attempt, then the ring, at 1 s or later.
                if (!popover->scrollAnchorToMiddle(owner)) {
                    scrollWithProxy();
                }
                popover->state().ringPencil(owner);
                finish("pencil ringed, still off screen", settingsKey);
                co_return;
            }
        } else if (elapsed >= kScrollLimit) {
            if (runner.outside) {
                // Without event monitors no caption is shown, and only the log line is written.
                if (EventMonitors* monitors = runner.outside->eventMonitors()) {
                    handoff.showMissing(request->appName, *monitors, runner.outside->announcements().get());
                }
            }
            finish("row missing", settingsKey);
            co_return;
        }
        // A sleep that returns false ends the run with no log line, ring or caption.
        if (!co_await sleepFor(kPollInterval)) {
            co_return;
        }
    }
}

}  // namespace ombrix
