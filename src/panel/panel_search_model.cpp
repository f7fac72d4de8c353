/*
 * Keeps the state of typing in the panel: the query, the field's visibility, the grid shape frozen
 * while filtering, the type-select buffer and a pending VoiceOver announcement. A query change
 * goes through `setQuery`, which updates the frozen shape and visibility, has the panel reapply
 * its visible cells, moves the focus to the best match and reschedules the announcement. While
 * reapplying, the panel in turn calls `filter` and `bestMatch`, which recompute the match from
 * `PanelSearch` on every call. Work that runs later (the announcement, revealing the field during
 * composition) is spawned as tasks that reach the model again through the weak panel and recheck
 * its state.
 */
#include "panel/panel_search_model.h"

#include "panel/panel_search.h"
#include "panel/panel_view_model.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

std::vector<PanelSearch::Fields> fieldsOf(const std::vector<PanelCell>& cells) {
    std::vector<PanelSearch::Fields> fields;
    fields.reserve(cells.size());
    for (const PanelCell& cell : cells) {
        fields.push_back(PanelSearch::fields(cell));
    }
    return fields;
}

}  // namespace

// 0 gives "No matches", 1 gives "1 match", and 5 fills the format to "5 matches".
std::string matchCountText(int64_t count) {
    if (count == 0) {
        return localized("No matches");
    }
    if (count == 1) {
        return localized("1 match");
    }
    return localized("%lld matches", {count});
}

PanelSearchModel::PanelSearchModel(Services services, std::weak_ptr<PanelViewModel> panel)
    : services_(std::move(services)), panel_(std::move(panel)) {}

// A pending announcement must not run after the model is destroyed.
PanelSearchModel::~PanelSearchModel() {
    announcement_.cancel();
}

bool PanelSearchModel::filtersWhileTyping() const {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    return panel && panel->config().filtersWhileTyping;
}

bool PanelSearchModel::isFiltering() const {
    // The query is trimmed only here: a query of two spaces does not filter, yet
    // `updateFieldVisibility` still counts it as non-empty and shows the field.
    return filtersWhileTyping() && !unicode::trimmingWhitespace(query_.get()).empty();
}

bool PanelSearchModel::isActive() const {
    return filtersWhileTyping() && !isSuspended_.get();
}

bool PanelSearchModel::isVoiceOverEnabled() const {
    return services_.appearance && services_.appearance->displayOptions().voiceOver;
}

void PanelSearchModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

void PanelSearchModel::updateFieldVisibility() {
    // Visible when the untrimmed query has text, after ⌘F revealed it, or when VoiceOver was on at
    // the last `reset`.
    const bool visible =
        filtersWhileTyping() && (!query_.peek().empty() || isRevealed_ || showsFieldForVoiceOver_);
    isFieldVisible_.setIfChanged(visible);
}

void PanelSearchModel::setQuery(const std::string& text) {
    // Rejected: an unchanged text, and any non-empty text while typing does not filter or a rename
    // suspends the search. An empty text passes both, so clearing always works.
    if (text == query_.peek() || !((filtersWhileTyping() && !isSuspended_.peek()) || text.empty())) {
        return;
    }
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    // Both read before the query changes: the shape is the panel's plan as it was before the first
    // filtering character.
    const bool wasFiltering = isFiltering();
    const std::optional<PanelGridPlan::Shape> shape =
        panel ? std::optional<PanelGridPlan::Shape>(panel->plan().shape) : std::nullopt;
    query_.set(text);
    const bool filtering = isFiltering();
    // The shape is frozen only on entering filtering and cleared on leaving it; while filtering
    // continues it stays as frozen.
    if (filtering && !wasFiltering) {
        // The panel keeps the columns and rows it had when the first character filtered.
        frozenShape_.setIfChanged(shape);
    } else if (!filtering) {
        frozenShape_.setIfChanged(std::nullopt);
    }
    updateFieldVisibility();
    if (panel) {
        // Cells are reapplied first, so `bestMatch` runs over the filtered cells and its index is
        // a position in them.
        panel->applyVisibleCells();
        if (filtering) {
            if (const std::optional<int64_t> best = bestMatch(panel->cells())) {
                panel->focusCell(*best);
            } else if (panel->focusedIndex()) {
                panel->setFocusedIndex(std::nullopt);
            }
        } else if (wasFiltering && panel->focusedIndex()) {
            // The filter ended: the focused slot is brought back into view.
            panel->focusCell(*panel->focusedIndex());
        }
    }
    // Each change cancels the pending announcement and starts a new delay, so only the last of
    // quick edits is announced.
    scheduleAnnouncement();
}

std::vector<PanelCell> PanelSearchModel::filter(const std::vector<PanelCell>& cells) const {
    if (!isFiltering()) {
        return cells;
    }
    std::vector<PanelCell> matching;
    // Indices point into `cells`, in their original order.
    for (std::size_t index : PanelSearch::match(fieldsOf(cells), query_.peek()).indices) {
        matching.push_back(cells[index]);
    }
    return matching;
}

std::optional<int64_t> PanelSearchModel::bestMatch(const std::vector<PanelCell>& cells) const {
    if (!isFiltering()) {
        return std::nullopt;
    }
    const std::optional<std::size_t> best = PanelSearch::match(fieldsOf(cells), query_.peek()).best;
    return best ? std::optional<int64_t>(static_cast<int64_t>(*best)) : std::nullopt;
}

void PanelSearchModel::reset() {
    announcement_.cancel();
    typeSelectBuffer_.clear();
    lastTypedAt_.reset();
    isRevealed_ = false;
    showsFieldForVoiceOver_ = isVoiceOverEnabled();
    // Emptied directly: an opening refilters, focuses and announces nothing of its own.
    if (!query_.peek().empty()) {
        // Set directly rather than through `setQuery`, which would refilter, move the focus and
        // schedule an announcement.
        query_.set(std::string());
    }
    frozenShape_.setIfChanged(std::nullopt);
    updateFieldVisibility();
    // Focus or release happens only with a field connected and filtering while typing on.
    if (filtersWhileTyping()) {
        if (const std::shared_ptr<Field> control = field()) {
            if (isActive()) {
                control->focus();
            } else {
                control->release();
            }
        }
    }
}

void PanelSearchModel::reveal() {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    if (!panel) {
        return;
    }
    // Typing does not filter or a rename holds the search: the beep replaces the reveal.
    if (!filtersWhileTyping() || isSuspended_.peek()) {
        beep();
        return;
    }
    isRevealed_ = true;
    updateFieldVisibility();
    if (const std::shared_ptr<Field> control = field()) {
        control->focus();
    }
    // Field visibility enters the grid plan, so the cells are laid out again.
    panel->applyVisibleCells();
}

void PanelSearchModel::revealIfComposing() {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    const std::shared_ptr<Field> control = field();
    // Only while the field is hidden and an input method has marked text in it; everything else
    // leaves the field as it is.
    if (!panel || !filtersWhileTyping() || isSuspended_.peek() || isFieldVisible_.peek() || !control ||
        !control->hasMarkedText()) {
        return;
    }
    isRevealed_ = true;
    updateFieldVisibility();
    panel->applyVisibleCells();
}

// Looks the model up again, as the panel may be gone by the time the task runs.
Task<void> PanelSearchModel::revealLater(std::weak_ptr<PanelViewModel> panel) {
    if (const std::shared_ptr<PanelViewModel> model = panel.lock()) {
        model->search().revealIfComposing();
    }
    co_return;
}

bool PanelSearchModel::handleTyping(const ui::KeyPress& press) {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    if (!panel || isSuspended_.peek()) {
        return false;
    }
    if (filtersWhileTyping()) {
        // The field takes the keyboard and receives this key; its edit sets the query.
        if (const std::shared_ptr<Field> control = field()) {
            control->focus();
        }
        spawn(revealLater(panel_));
        // False, so the key keeps going and reaches the field that now has the focus.
        return false;
    }
    const std::string& typed = press.charactersIgnoringModifiers;
    if (typed.empty()) {
        return false;
    }
    // Keys 0.4 seconds apart build "ab"; a key 1.0 second or more after the last, or the first
    // key, starts a new buffer.
    if (!lastTypedAt_ || press.timestamp - *lastTypedAt_ >= kTypeSelectTimeout) {
        typeSelectBuffer_ = typed;
    } else {
        typeSelectBuffer_ += typed;
    }
    lastTypedAt_ = press.timestamp;
    // The current focus is passed so that repeating one key cycles on from the focused cell.
    const std::optional<std::size_t> index =
        PanelSearch::typeSelect(fieldsOf(panel->cells()), typeSelectBuffer_, panel->focusedIndex());
    if (!index) {
        // No match: the buffer is kept, and the key is reported unused.
        return false;
    }
    panel->focusCell(static_cast<int64_t>(*index));
    return true;
}

// The query is cleared first; only an empty query lets Escape hide a revealed field, and only
// after both is it passed on.
bool PanelSearchModel::handleEscape() {
    if (!query_.peek().empty()) {
        setQuery(std::string());
        return true;
    }
    if (isRevealed_) {
        isRevealed_ = false;
        updateFieldVisibility();
        if (const std::shared_ptr<PanelViewModel> panel = panel_.lock()) {
            panel->applyVisibleCells();
        }
        return true;
    }
    return false;
}

void PanelSearchModel::suspend() {
    // Cleared through `setQuery` before suspending, so the cells refilter and the frozen shape is
    // dropped.
    if (!query_.peek().empty()) {
        setQuery(std::string());
    }
    announcement_.cancel();
    isRevealed_ = false;
    isSuspended_.setIfChanged(true);
    updateFieldVisibility();
}

void PanelSearchModel::resume() {
    if (!isSuspended_.peek()) {
        return;
    }
    // After clearing the suspension, the field is focused with the insertion point at the end.
    isSuspended_.set(false);
    if (isActive()) {
        if (const std::shared_ptr<Field> control = field()) {
            control->focusAtEnd();
        }
    }
}

void PanelSearchModel::scheduleAnnouncement() {
    announcement_.cancel();
    if (isFiltering() && isVoiceOverEnabled()) {
        announcement_ = spawn(announceLater(panel_));
    }
}

void PanelSearchModel::cancelAnnouncement() {
    announcement_.cancel();
}

Task<void> PanelSearchModel::announceLater(std::weak_ptr<PanelViewModel> panel) {
    // A sleep that returns false ends the task without announcing.
    if (!co_await sleepFor(seconds(kAnnouncementDelay))) {
        co_return;
    }
    const std::shared_ptr<PanelViewModel> model = panel.lock();
    // Filtering is checked again, as the query may have been cleared during the delay.
    if (!model || !model->search().isFiltering()) {
        co_return;
    }
    PanelSearchModel& search = model->search();
    if (search.services_.announcements) {
        // While filtering, the panel's cells are only the matches and the add cell is not among
        // them, so their count is the match count.
        search.services_.announcements->announce(matchCountText(static_cast<int64_t>(model->cells().size())),
                                                 AnnouncementPriority::medium);
    }
}

}  // namespace ombrix
