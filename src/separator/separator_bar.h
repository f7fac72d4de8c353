// SeparatorBar: the divider, a status item of the program's own that macOS places left of the chevron.
// The separator mechanism hides icons by keeping them left of the divider and making it 10000 points
// long, which pushes everything left of it off the screen; collapsing it brings them back. This type
// owns the status item and its looks: just created or shown again ("‖" at 24 points), collapsed with
// the mark ("‖" at variable length, so the person can ⌘-drag icons across it), collapsed without it
// (no title, length 0) and expanded (no title, 10000 points).
//
// Ownership and threads: created only by the mechanism's install, kept for the life of the process;
// every member but the own-change instant runs on the main thread. While the divider is not placed the
// mark operations change only the field: the look follows at the next collapse.
//
// Every change of the divider's length or look stamps the program's own-change instant, kept in its
// program context, so that readers of the bar let it settle.
#pragma once

#include <memory>
#include <optional>

#include "menubar/program_context.h"
#include "platform/status_bar.h"
#include "runtime/clock.h"

namespace ombrix {

class SeparatorBar {
public:
    // The divider's place in the bar is kept under this name.
    static constexpr const char* kAutosaveName = "OmbrixSeparator";
    // U+2016 DOUBLE VERTICAL LINE.
    static constexpr const char* kMark = "\u2016";
    // The length of a new divider, or one shown again after macOS hid it.
    static constexpr double kNewLength = 24;
    static constexpr double kExpandedLength = 10000;
    // A divider shorter than this counts as collapsed.
    static constexpr double kCollapsedBelow = 1000;
    // A reading of the bar that began this soon after the program's own change is not settled.
    static constexpr Duration kUnstableAfterChange = std::chrono::milliseconds(500);

    // Creates the status item, names it, makes it visible, gives its button the mark with no picture, no
    // action, no highlight and no Accessibility element, and stores it as the program's divider item.
    SeparatorBar(StatusBar& statusBar, std::shared_ptr<ProgramContext> program);
    SeparatorBar(const SeparatorBar&) = delete;
    SeparatorBar& operator=(const SeparatorBar&) = delete;

    const std::shared_ptr<StatusItem>& item() const { return item_; }
    // macOS has drawn the divider where the program asked for it.
    bool isPlaced() const { return isPlaced_; }
    bool showsMark() const { return showsMark_; }
    Date createdAt() const { return createdAt_; }

    // The collapsed look for the current mark. Does not look at `isPlaced`; its callers do.
    void renderCollapsed();
    // The expanded look (no title), at `length` points.
    void renderExpanded(double length);
    // A placed divider takes the expanded look at `length` points and stamps the instant; one macOS has
    // not placed yet is left alone, since placing it gives the collapsed look anyway. Answers whether
    // the divider changed.
    bool showExpanded(double length);
    // A placed divider takes the collapsed look and stamps the instant; one not placed is left alone.
    // Answers whether the divider changed.
    bool showCollapsed();
    // Stores the mark; a placed, collapsed divider shows it at once and stamps the instant.
    void setShowsMark(bool showsMark);
    // `setShowsMark(false)`, doing nothing when the mark is not shown.
    void clearMark();
    // When macOS hid the item: shows it again as new ("‖", 24 points), counts it as not placed, stamps
    // the instant and answers true. A visible divider changes nothing and answers false.
    bool reshowIfHidden();
    // The placed test found the divider in the bar: the first time, the collapsed look, `isPlaced` and a
    // stamp. Answers whether this call placed it.
    bool markPlaced();

    // Stamps the program's own-change instant with the continuous clock's now. Callers stamp after the
    // change to the bar is made, never before.
    void noteLengthChange();
    // The readers' rule: a reading that began at `start`, read the instant as `first` right after and as
    // `last` when it ended, is unstable when the two differ (the program changed the bar meanwhile) or
    // when `first` is less than `kUnstableAfterChange` older than the start.
    static bool isUnstableReading(Instant start, std::optional<Instant> first, std::optional<Instant> last);

private:
    bool isCollapsedNow() const;

    std::shared_ptr<ProgramContext> program_;
    std::shared_ptr<StatusItem> item_;
    bool isPlaced_ = false;
    bool showsMark_ = false;
    Date createdAt_;
};

}  // namespace ombrix
