/*
 * Drives the divider's status item through its looks and stamps the program's own-change instant
 * after each change of its title or length. The constructor makes the item at the new length with
 * the mark and stores it as the program's divider item. Until `markPlaced` runs, `showExpanded`
 * and `showCollapsed` refuse and `setShowsMark` only records the field. `reshowIfHidden` brings
 * back the new look and unplaces the divider, so looks stay frozen until `markPlaced` succeeds
 * again.
 */
#include "separator/separator_bar.h"

#include <utility>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

SeparatorBar::SeparatorBar(StatusBar& statusBar, std::shared_ptr<ProgramContext> program)
    : program_(std::move(program)),
      item_(statusBar.statusItem(kNewLength)),
      createdAt_(Runtime::current().clock().date()) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // With no item from the status bar, nothing is configured and the program's divider item is
    // left unset.
    if (!item_) {
        return;
    }
    item_->setAutosaveName(kAutosaveName);
    item_->setVisible(true);
    if (StatusBarButton* button = item_->button()) {
        button->setTitle(kMark);
        button->setImage(std::nullopt);
        button->setAction(nullptr);
        // Pressing the divider must not light it up, and it is no control the person can use.
        button->setHighlightMask(0);
        button->setAccessibilityElement(false);
    }
    program_->ownStatusItems().setSeparatorItem(item_);
}

bool SeparatorBar::isCollapsedNow() const {
    // False with no item; any length under 1000 counts as collapsed, such as the collapsed 0 or
    // the new 24, while 10000 does not.
    return item_ && item_->length() < kCollapsedBelow;
}

void SeparatorBar::renderCollapsed() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!item_) {
        return;
    }
    if (StatusBarButton* button = item_->button()) {
        button->setTitle(showsMark_ ? kMark : "");
    }
    item_->setLength(showsMark_ ? StatusItem::kVariableLength : 0);
}

void SeparatorBar::renderExpanded(double length) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!item_) {
        return;
    }
    if (StatusBarButton* button = item_->button()) {
        button->setTitle("");
    }
    item_->setLength(length);
}

bool SeparatorBar::showExpanded(double length) {
    if (!isPlaced_) {
        return false;
    }
    renderExpanded(length);
    noteLengthChange();
    return true;
}

bool SeparatorBar::showCollapsed() {
    if (!isPlaced_) {
        return false;
    }
    renderCollapsed();
    noteLengthChange();
    return true;
}

void SeparatorBar::setShowsMark(bool showsMark) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (showsMark == showsMark_) {
        return;
    }
    showsMark_ = showsMark;
    // Before placing, only the field changes and `markPlaced` shows it later; an expanded divider
    // keeps its titleless look until its next collapse.
    if (isPlaced_ && isCollapsedNow()) {
        renderCollapsed();
        noteLengthChange();
    }
}

void SeparatorBar::clearMark() {
    if (showsMark_) {
        setShowsMark(false);
    }
}

bool SeparatorBar::reshowIfHidden() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!item_ || item_->isVisible()) {
        return false;
    }
    item_->setVisible(true);
    if (StatusBarButton* button = item_->button()) {
        button->setTitle(kMark);
    }
    item_->setLength(kNewLength);
    // Unplaced again, so the show calls refuse until `markPlaced` is called again, which also
    // restores the collapsed look.
    isPlaced_ = false;
    noteLengthChange();
    return true;
}

bool SeparatorBar::markPlaced() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isPlaced_) {
        return false;
    }
    renderCollapsed();
    isPlaced_ = true;
    noteLengthChange();
    return true;
}

void SeparatorBar::noteLengthChange() {
    program_->ownChange().note();
}

bool SeparatorBar::isUnstableReading(Instant start, std::optional<Instant> first,
                                     std::optional<Instant> last) {
    // Example: start at t, both reads at t−300 ms gives equal stamps, but 300 ms is under 500 ms,
    // so unstable; at t−600 ms it is stable; with no stamp at all it is stable.
    if (first != last) {
        return true;
    }
    return first && start - *first < kUnstableAfterChange;
}

}  // namespace ombrix
