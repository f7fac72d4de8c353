// AppEditorHandoffRunner: carries the panel's "Change Icon…" (a request of `AppEditorHandoff`) to the
// app's row in Settings › Menu Bar Items. It brings the row into view, waits until the row stands still
// in the key Settings window and opens the editor there on the requested focus; when it cannot, it rings
// the row's pencil, or, when the app is no longer listed, shows the missing-row caption. Every run that
// took a request ends with one line in the "settings" log naming its outcome:
//   "handoff: <outcome> after <ms> ms, <n> scrolls, Settings key: <yes|no>".
//
// A view modifier that the tab applies to its form: a task keyed by the request's serial, so a new
// request cancels a run and starts another, and the form going away cancels it silently (no log line,
// no ring, no caption). Main thread; the polls are 0.05 s apart on the continuous clock, and the run
// gives up about 1 s after its start. A run that finds no request (or one older than 2 s) does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_list.h"
#include "personalise/app_editor_popover.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"
#include "ui/view.h"

namespace ombrix {

struct AppEditorHandoffRunner {
    static constexpr Duration kPollInterval = milliseconds(50);
    // A visible row that has not settled by then gets its pencil rung.
    static constexpr Duration kSteadyLimit = milliseconds(400);
    // A row still off screen, or an app not listed, by then ends the run.
    static constexpr Duration kScrollLimit = seconds(1);
    // The anchor may stand out of the visible rectangle by this much and still count as visible.
    static constexpr double kVisibleSlack = 0.5;

    // The program's hand-off, whose request the runner takes.
    std::shared_ptr<AppEditorHandoff> handoff;
    // The program's editor, which the runner opens, or whose pencil it rings.
    std::shared_ptr<AppEditorPopover> popover;
    std::shared_ptr<AppEditorList> list;
    std::shared_ptr<AppEditorPopover::Outside> outside;
    // Scrolls the form so that the row with this owner id stands in the middle.
    std::function<void(const std::string& ownerID)> scrollToRow;

    // Whether an anchor counts as visible in `visible`.
    static bool isVisible(const std::optional<AppEditorPopover::AnchorRects>& rects);
    static void logOutcome(const std::string& outcome, Instant since, int64_t scrolls, bool settingsKey);

    // `content` with the runner's task.
    ui::View apply(ui::View content) const;
    static Task<void> run(AppEditorHandoffRunner runner);
};

}  // namespace ombrix
