/*
 * Runs the panel's inline rename as two observables: `session_`, the app being renamed, and
 * `text_`, what has been typed so far. `begin` checks the cell and starts a session, with the
 * keyboard handed over one turn later by `focusLater`. `commit` ends the session and then stores
 * the label; `end` alone cancels. `revalidate` moves the session when cells change, or closes it.
 * The panel and the field are both held weakly, and each step does less or nothing when one is
 * gone. `self_` is set only by `makePanelRenameModel`.
 */
#include "personalise/panel_rename_model.h"

#include <algorithm>

#include "config/personalise_name_rules.h"
#include "panel/panel_view_model.h"
#include "personalise/panel_rename_band.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

// The label the app has in the document now.
std::optional<std::string> storedLabel(const Preferences& preferences, const std::string& ownerID) {
    // None when the app has no override, or its override has no label.
    const PanelConfig& config = preferences.panelConfig();
    const auto found = config.appOverrides.find(ownerID);
    return found == config.appOverrides.end() ? std::nullopt : found->second.label;
}

// The pointer points into `cells` and stays valid only until that vector is rebuilt.
const PanelCell* findByID(const std::vector<PanelCell>& cells, const MenuBarItemKey& id) {
    auto found = std::find_if(cells.begin(), cells.end(), [&](const PanelCell& c) { return c.id == id; });
    return found == cells.end() ? nullptr : &*found;
}

const PanelCell* findByOwner(const std::vector<PanelCell>& cells, const std::string& ownerID) {
    auto found =
        std::find_if(cells.begin(), cells.end(), [&](const PanelCell& c) { return c.ownerID == ownerID; });
    return found == cells.end() ? nullptr : &*found;
}

}  // namespace

// `self_` cannot be set inside the constructor, because no owning pointer exists yet. Without it,
// `focusLater` is never given a live model and `rowField` stays empty.
std::shared_ptr<PanelRenameModel> makePanelRenameModel(PanelRenameModel::Services services,
                                                       std::weak_ptr<PanelViewModel> panel) {
    auto model = std::make_shared<PanelRenameModel>(std::move(services), std::move(panel));
    model->self_ = model;
    return model;
}

PanelRenameModel::PanelRenameModel(Services services, std::weak_ptr<PanelViewModel> panel)
    : services_(std::move(services)), panel_(std::move(panel)) {}

void PanelRenameModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

// True only while a rename runs in a panel whose layout is the grid.
bool PanelRenameModel::isRenamingInGrid() const {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    if (!isRenaming() || !panel) {
        return false;
    }
    const PanelConfig& config = panel->config();
    const std::optional<Ombrix> record = config.ombrix(panel->ombrixID());
    // The panel's own record layout, when it has one, wins over the config-wide layout.
    const LayoutChoice& layout = record && record->layout ? *record->layout : config.layout;
    return layout.style == PanelStyle::grid;
}

// Renaming needs a renameable cell, the items mode, a panel that is not empty and no drag under
// way.
bool PanelRenameModel::canRename(const PanelCell& cell) const {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    return panel && cell.canRename && panel->mode() == PanelMode::items && !panel->emptyState() &&
           !panel->isDragging();
}

void PanelRenameModel::begin(const PanelCell& cell) {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    // A refused start beeps; a read-only panel refuses every cell.
    if (!panel || panel->isReadOnly() || !canRename(cell)) {
        beep();
        return;
    }
    const std::vector<PanelCell>& ordered = panel->orderedCells();
    const PanelCell* target = findByID(ordered, cell.id);
    if (!target) {
        // The given cell may be stale, so the app is looked up in whichever cell now holds it.
        target = findByOwner(ordered, cell.ownerID);
    }
    if (!target) {
        beep();
        return;
    }
    // Same app: no new session, no stored label reread, text kept.
    if (session_.peek() && session_.peek()->ownerID == target->ownerID) {
        // The same app: the rename keeps its cell and only takes the keyboard back.
        if (const std::shared_ptr<Field> field = field_.lock()) {
            field->focus();
        }
        return;
    }
    // Copied: saving another app's rename may rebuild the cells the target points into.
    const PanelCell chosen = *target;
    // Saves another app's running rename before the new session replaces it; without one it does
    // nothing.
    commit(false);
    // Search is suspended for the rename; `end` resumes it.
    panel->search().suspend();
    const std::optional<std::string> start = storedLabel(*services_.preferences, chosen.ownerID);
    // `startLabel` is kept to decide later whether saving announces a rename, a reset or nothing.
    session_.setIfChanged(Session{chosen.ownerID, chosen.id, chosen.appName, start});
    // The field starts from the stored label, or empty when there is none, which shows the
    // real-name placeholder.
    text_.setIfChanged(start.value_or(""));
    panel->applyVisibleCells();
    const std::vector<PanelCell>& visible = panel->cells();
    if (auto found = std::find_if(visible.begin(), visible.end(),
                                  [&](const PanelCell& c) { return c.id == chosen.id; });
        found != visible.end()) {
        // The index is taken in the visible cells, which `focusedIndex` counts, not in the ordered
        // ones.
        const auto index = static_cast<int64_t>(found - visible.begin());
        if (panel->focusedIndex() != index) {
            panel->setFocusedIndex(index);
        }
    }
    // The field attaches in the view update that follows: the keyboard goes to it a turn later.
    spawn(focusLater(self_));
}

// The zero sleep yields until a later turn, by which time the view update has connected the field.
// The session is checked again because it may have ended in between.
Task<void> PanelRenameModel::focusLater(std::weak_ptr<PanelRenameModel> weak) {
    co_await sleepFor(Duration{0});
    if (const std::shared_ptr<PanelRenameModel> model = weak.lock(); model && model->isRenaming()) {
        if (const std::shared_ptr<Field> field = model->field_.lock()) {
            field->focus();
        }
    }
}

// True only when the field has the keyboard and either VoiceOver runs or an input method is
// composing; without an appearance service, VoiceOver counts as off.
bool PanelRenameModel::isFieldEditing() const {
    const std::shared_ptr<Field> field = field_.lock();
    if (!isRenaming() || !field || !field->hasKeyboard()) {
        return false;
    }
    const bool voiceOver = services_.appearance && services_.appearance->displayOptions().voiceOver;
    return voiceOver || field->hasMarkedText();
}

std::optional<Rect> PanelRenameModel::fieldFrameInWindow() const {
    const std::shared_ptr<Field> field = field_.lock();
    return field ? field->frameInWindow() : std::nullopt;
}

// False, with nothing ended, when there is no session or the panel is read-only. Closing the panel
// saves without sending focus back to the cell.
bool PanelRenameModel::commit(bool panelClosed) {
    if (!session_.peek()) {
        return false;
    }
    if (const std::shared_ptr<PanelViewModel> panel = panel_.lock(); panel && panel->isReadOnly()) {
        return false;
    }
    // Both are copied first because `end` clears the observables they live in.
    const std::string kept = text_.peek();
    const Session session = *session_.peek();
    end(!panelClosed);
    storeLabel(kept, session);
    return true;
}

void PanelRenameModel::end(bool returningFocus) {
    const std::optional<Session> ended = session_.peek();
    session_.setIfChanged(std::nullopt);
    text_.setIfChanged("");
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    if (!panel) {
        return;
    }
    panel->search().resume();
    panel->applyVisibleCells();
    // Focus goes back only when asked for and when the ended cell is still visible. The serial
    // grows by one on each request (a previous 4 gives 5, none gives 1), so a repeat request for
    // the same cell still reads as new.
    if (returningFocus && ended && findByID(panel->cells(), ended->cellID)) {
        const std::optional<PanelViewModel::AccessibilityFocusRequest>& previous =
            panel->accessibilityFocusRequest();
        panel->setAccessibilityFocusRequest(
            PanelViewModel::AccessibilityFocusRequest{ended->cellID, previous ? previous->serial + 1 : 1});
    }
}

// Called when the panel's cells change. An empty panel saves and ends the rename; the same cell
// still present changes nothing; the app found in another cell moves the session there.
void PanelRenameModel::revalidate() {
    const std::shared_ptr<PanelViewModel> panel = panel_.lock();
    if (!session_.peek() || !panel) {
        return;
    }
    if (panel->emptyState()) {
        commit(false);
        return;
    }
    const std::vector<PanelCell>& ordered = panel->orderedCells();
    if (findByID(ordered, session_.peek()->cellID)) {
        return;
    }
    if (const PanelCell* other = findByOwner(ordered, session_.peek()->ownerID)) {
        Session moved = *session_.peek();
        moved.cellID = other->id;
        session_.setIfChanged(std::move(moved));
        return;
    }
    // The app left the panel: what was typed is still saved for it.
    commit(false);
}

bool PanelRenameModel::handleFieldCommand(const std::string& selector) {
    // Return and Tab variants save. Escape ends without saving and is claimed even when no rename
    // runs, so the field does not act on it. Any other selector is left to the field.
    static constexpr std::string_view kCommits[] = {
        "insertNewline:", "insertLineBreak:", "insertNewlineIgnoringFieldEditor:",
        "insertTab:",     "insertBacktab:",   "insertTabIgnoringFieldEditor:"};
    if (std::find(std::begin(kCommits), std::end(kCommits), selector) != std::end(kCommits)) {
        commit(false);
        return true;
    }
    if (selector == "cancelOperation:") {
        if (isRenaming()) {
            end(true);
        }
        return true;
    }
    return false;
}

void PanelRenameModel::storeLabel(const std::string& text, const Session& session) {
    const std::string collapsed = PersonaliseNameRules::collapseWhitespace(text);
    std::optional<std::string> label;
    // Text equal to the real name, as typed or with its whitespace collapsed, stores no label:
    // typing "Music" for an app named Music clears its label.
    if (collapsed != session.realName &&
        collapsed != PersonaliseNameRules::collapseWhitespace(session.realName)) {
        label = PersonaliseNameRules::clean(collapsed);
    }
    // None removes the app's label from its override.
    services_.preferences->setPanelLabel(label, session.ownerID);
    std::optional<std::string> announcement;
    // Announces a rename only when the label differs from the one the session started with;
    // clearing a label that existed announces a reset; otherwise nothing is said.
    if (label && label != session.startLabel) {
        announcement = localized("names.panel.announce.renamed", {*label});
    } else if (!label && session.startLabel) {
        announcement = localized("names.panel.announce.reset", {session.realName});
    }
    if (announcement) {
        // `announcements` may be none; it is passed as a raw pointer either way.
        postAccessibilityAnnouncement(services_.announcements.get(), *announcement);
    }
}

std::string PanelRenameModel::fieldAccessibilityLabel() const {
    // With no session the label is built around an empty name.
    return localized("names.panel.field.a11y", {session_.peek() ? session_.peek()->realName : std::string()});
}

std::string PanelRenameModel::limitBandText() {
    return localized("names.name.limit.band", {kLimit});
}

void PanelRenameModel::noteLimitReached() const {
    beep();
    postAccessibilityAnnouncement(services_.announcements.get(), PersonaliseNameRules::limitCaption());
}

std::optional<MenuBarItemKey> PanelRenameModel::renamedCellID() const {
    // Reads through `get`, as the observed accessors do, where the model's own logic uses `peek`.
    const std::optional<Session>& session = session_.get();
    return session ? std::optional<MenuBarItemKey>(session->cellID) : std::nullopt;
}

ui::View PanelRenameModel::rowField(const OSVersionFlags& osVersion) const {
    const std::shared_ptr<PanelRenameModel> self = self_.lock();
    const std::optional<Session>& session = session_.get();
    // Empty without a session, or when the model was not built by `makePanelRenameModel`.
    if (!self || !session) {
        return ui::View();
    }
    return renameFieldWithCaption(self, *session, osVersion);
}

ui::View PanelRenameModel::band(const OSVersionFlags& osVersion) const {
    // A panel or self that is already gone goes in as null, and the band then draws nothing.
    return ui::View(PanelRenameBand{.model = panel_.lock(), .rename = self_.lock(), .osVersion = osVersion});
}

}  // namespace ombrix
