/*
 * Runs the panel's add picker. It builds the candidates (addable catalog apps first, then addable
 * system items), keeps them current while the picker shows, moves focus by keys and type-select,
 * and commits a choice as a hidden owner. `showPicker` fills the candidates, switches the panel to
 * picker mode and calls `trackInputs`. On each observed change, `refresh` rebuilds the candidates
 * through `applyCandidates` and re-arms the tracking. `observationGeneration_` ties each refresh
 * to the arming that scheduled it, so `leavePicker` or a newer arming turns older refreshes into
 * no-ops. The panel model is held weakly, and each entry point that needs it returns early once it
 * is gone.
 */
#include "panel/panel_add_model.h"

#include <algorithm>
#include <set>
#include <utility>

#include "hiding/controller/hidden_owner_commit.h"
#include "item-rows/app_hiding_rows.h"
#include "item-rows/system_item_rows.h"
#include "panel/app_icon_table.h"
#include "panel/panel_search.h"
#include "panel/panel_view_model.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The second line of an app's row.
std::optional<std::string> note(const AppHidingRows::Input& input) {
    // The allowlist note is checked first, so an app that is not allowlistable never gets the
    // not-visible note.
    if (!input.isAllowlistable) {
        return localized("Also hides other apps outside Applications");
    }
    if (input.isRunning && input.isNotDrawn) {
        return localized("Not visible in the menu bar right now");
    }
    return std::nullopt;
}

}  // namespace

PanelAddModel::PanelAddModel(Services services, OSVersionFlags flags, std::weak_ptr<PanelViewModel> panel)
    : services_(std::move(services)), flags_(flags), panel_(std::move(panel)) {}

PanelAddModel::~PanelAddModel() = default;

void PanelAddModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

bool PanelAddModel::canChooseApps() const {
    const std::shared_ptr<PanelViewModel> held = panel();
    return held && held->canChooseApps();
}

PanelListMetrics PanelAddModel::listMetrics() const {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held) {
        // Without a panel, medium metrics are returned as they are, without the minimum row
        // height.
        return PanelListMetrics::of(PanelCellSize::medium);
    }
    PanelListMetrics metrics = PanelListMetrics::of(held->cellSizeInForce());
    // Rows never drop below `kMinimumRowHeight`, even when small cells are in force.
    metrics.rowHeight = std::max(metrics.rowHeight, kMinimumRowHeight);
    return metrics;
}

// ---- candidates

std::shared_ptr<const Image> PanelAddModel::appIcon(const std::optional<std::string>& path) const {
    // A missing path becomes an empty key, which gets the workspace's generic application icon;
    // any other key gets the icon of that file.
    const std::string key = path.value_or("");
    return icons_.icon(key, [&] {
        return key.empty() ? services_.workspace->genericApplicationIcon()
                           : services_.workspace->iconForFile(key);
    });
}

std::shared_ptr<const Image> PanelAddModel::tileIcon(const SystemItemTile& tile) const {
    // Without a symbol source, each tile gets an empty image.
    if (!services_.symbols) {
        return std::make_shared<const Image>();
    }
    return tile.image(*services_.tilePictures, *services_.symbols, kIconSide, services_.scale);
}

std::vector<AddCandidate> PanelAddModel::makeCandidates() const {
    const bool below27 = flags_.usesSeparatorMechanism();
    const std::vector<MenuBarCatalog::CatalogApp>& apps = services_.catalog->apps();
    // `byID` lets each addable input find its catalog app. `at` relies on `addableApps` returning
    // only ids taken from these inputs.
    std::map<std::string, const MenuBarCatalog::CatalogApp*> byID;
    std::vector<AppHidingRows::Input> inputs;
    inputs.reserve(apps.size());
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        byID.emplace(app.id, &app);
        inputs.push_back(AppHidingRows::input(app, below27));
    }
    std::vector<AddCandidate> made;
    // `addableApps` filters the inputs against the hidden owners, this app's own bundle ID and
    // `owners_`.
    for (const AppHidingRows::Input& input : PanelSearch::addableApps(
             inputs, services_.preferences->hiddenOwnerIDs(), services_.ownBundleID, below27, owners_)) {
        const MenuBarCatalog::CatalogApp& app = *byID.at(input.id);
        AddCandidate candidate;
        candidate.id = input.id;
        candidate.name = input.name;
        // The parent app's icon is preferred when the catalog entry has a parent path.
        candidate.icon = appIcon(app.identity.parentPath ? app.identity.parentPath : app.identity.bundlePath);
        candidate.note = note(input);
        made.push_back(std::move(candidate));
    }
    for (AddCandidate& candidate : systemCandidates()) {
        made.push_back(std::move(candidate));
    }
    return made;
}

std::vector<AddCandidate> PanelAddModel::systemCandidates() const {
    const bool below27 = flags_.usesSeparatorMechanism();
    std::vector<std::string> ledgerKeys;
    std::set<std::string> present;
    // With the separator mechanism, an item is present when it has a unit window in the catalog
    // snapshot. Otherwise the present items are the ledger's keys. Without a ledger, no item is
    // present.
    if (below27) {
        for (const auto& [unitID, window] : services_.catalog->snapshot().unitWindowIDs) {
            present.insert(unitID);
        }
    } else if (services_.systemItems) {
        ledgerKeys = services_.systemItems->ledger().orderedKeys();
        present.insert(ledgerKeys.begin(), ledgerKeys.end());
    }
    const std::vector<std::string> addable = PanelSearch::addableSystemItems(
        present, services_.preferences->hiddenSystemItemIDs(), *services_.hiding);
    std::map<std::string, SystemItemRows::Caption> captions;
    // Captions exist only on the ledger path; they come from rows built over the ledger's keys.
    if (!below27) {
        for (const SystemItemRows::Row& row :
             SystemItemRows::rows({}, ledgerKeys, flags_, {}, std::nullopt, {}, {}, "")) {
            if (row.caption) {
                captions.emplace(row.id, *row.caption);
            }
        }
    }
    std::vector<AddCandidate> made;
    for (const std::string& id : addable) {
        AddCandidate candidate;
        candidate.id = id;
        // An item with no known name shows its raw id.
        candidate.name = SystemItemRows::name(id).value_or(id);
        candidate.tile = SystemItemTile::tile(id);
        if (candidate.tile) {
            candidate.icon = tileIcon(*candidate.tile);
        }
        if (const auto caption = captions.find(id); caption != captions.end()) {
            candidate.note = SystemItemRows::text(caption->second);
        }
        made.push_back(std::move(candidate));
    }
    return made;
}

void PanelAddModel::applyCandidates(std::vector<AddCandidate> fresh) {
    // An identical list changes neither focus nor the panel's cells.
    if (fresh == candidates_.peek()) {
        return;
    }
    // The focused id is taken before the swap, so focus can follow the same candidate to its new
    // index.
    const std::optional<std::string> focusedID = focusedCandidateID();
    const std::optional<int64_t> oldIndex = focusedIndex_.peek();
    candidates_.set(std::move(fresh));
    // Focus moves only if one was set. For example, focus at 4 with its candidate gone and three
    // rows left finds no match and clamps to 2.
    if (oldIndex) {
        const std::vector<AddCandidate>& rows = candidates_.peek();
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const AddCandidate& candidate) {
            return candidate.id == focusedID;
        });
        if (same != rows.end()) {
            setFocus(same - rows.begin());
        } else if (rows.empty()) {
            setFocus(std::nullopt);
        } else {
            setFocus(std::min<int64_t>(*oldIndex, static_cast<int64_t>(rows.size()) - 1));
        }
    }
    if (const std::shared_ptr<PanelViewModel> held = panel()) {
        held->applyVisibleCells();
    }
}

std::optional<std::string> PanelAddModel::focusedCandidateID() const {
    const std::optional<int64_t>& focus = focusedIndex_.peek();
    const std::vector<AddCandidate>& rows = candidates_.peek();
    // An index outside the rows, or no focus at all, gives no id.
    if (!focus || *focus < 0 || *focus >= static_cast<int64_t>(rows.size())) {
        return std::nullopt;
    }
    return rows[static_cast<std::size_t>(*focus)].id;
}

// ---- showing and leaving

bool PanelAddModel::openedByKey() const {
    if (!services_.windows) {
        return false;
    }
    const std::optional<Event> event = services_.windows->currentEvent();
    // The picker counts as opened by key when the event being handled is a key-down.
    return event && event->type == EventType::keyDown;
}

void PanelAddModel::showPicker() {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held || held->isReadOnly() || held->mode() == PanelMode::addPicker) {
        return;
    }
    // The add cell sits at index `cells().size()`, one past the last cell. Remembering that focus
    // was there lets `leavePicker` put it back.
    returnsFocusToAddCell_ =
        held->showsAddCell() && held->focusedIndex() == static_cast<int64_t>(held->cells().size());
    std::vector<AddCandidate> fresh = makeCandidates();
    if (fresh != candidates_.peek()) {
        candidates_.set(std::move(fresh));
    }
    // Opening by keyboard focuses the first candidate; opening by mouse leaves no focus.
    setFocus(openedByKey() && !candidates_.peek().empty() ? std::optional<int64_t>(0) : std::nullopt);
    typeSelectBuffer_.clear();
    lastTypedAt_.reset();
    held->search().releaseField();
    held->setMode(PanelMode::addPicker);
    trackInputs();
}

bool PanelAddModel::leavePicker() {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held || held->mode() != PanelMode::addPicker) {
        return false;
    }
    // Bumping the generation and cancelling the observation ensure no pending refresh acts after
    // the picker has closed.
    ++observationGeneration_;
    inputObservation_.cancel();
    held->setMode(PanelMode::items);
    if (held->search().isActive()) {
        held->search().focusField();
    }
    // Focus goes back to the add cell only if it was there before and the add cell still shows.
    if (returnsFocusToAddCell_ && held->showsAddCell()) {
        held->focusCell(static_cast<int64_t>(held->cells().size()));
    }
    return true;
}

void PanelAddModel::trackInputs() {
    ++observationGeneration_;
    const int64_t generation = observationGeneration_;
    // The first closure reads the inputs so the observation records them; the second runs on a
    // change. Both reach this model through the weak panel and `add()`.
    inputObservation_ = observeContinuously(
        [panel = panel_] {
            if (auto held = panel.lock()) {
                held->add().readInputs();
            }
        },
        [panel = panel_, generation] { refresh(panel, generation); });
}

void PanelAddModel::readInputs() const {
    (void)services_.catalog->apps();
    (void)services_.preferences->hiddenOwnerIDs();
    (void)services_.preferences->hiddenSystemItemIDs();
    if (flags_.usesSeparatorMechanism()) {
        (void)services_.catalog->snapshot();
        (void)services_.preferences->systemItemRemoval();
    } else if (services_.systemItems) {
        (void)services_.systemItems->ledger();
    }
}

// Static, and fed the weak panel, because this model may be gone by the time the change fires.
void PanelAddModel::refresh(const std::weak_ptr<PanelViewModel>& panel, int64_t generation) {
    const std::shared_ptr<PanelViewModel> held = panel.lock();
    if (!held) {
        return;
    }
    PanelAddModel& model = held->add();
    // A refresh the picker's leaving or a newer refresh overtook does nothing.
    if (model.observationGeneration_ != generation || held->mode() != PanelMode::addPicker) {
        return;
    }
    // Rebuilding the candidates and then re-arming means the next change is seen too.
    model.applyCandidates(model.makeCandidates());
    model.trackInputs();
}

// ---- focus and keys

void PanelAddModel::setFocus(std::optional<int64_t> index) {
    // An equal index neither stores nor notifies.
    focusedIndex_.setIfChanged(index);
}

void PanelAddModel::moveFocus(int64_t step, bool wraps) {
    const auto count = static_cast<int64_t>(candidates_.peek().size());
    if (count == 0) {
        return;
    }
    const std::optional<int64_t>& focus = focusedIndex_.peek();
    if (!focus) {
        setFocus(0);
        return;
    }
    const int64_t target = *focus + step;
    // Wrapping with five rows: focus 0 with step -1 gives target -1, and ((-1 % 5) + 5) % 5 = 4,
    // the last row. Page steps clamp instead: focus 3 stepping back past the top stops at 0.
    setFocus(wraps ? ((target % count) + count) % count : std::clamp<int64_t>(target, 0, count - 1));
}

void PanelAddModel::activateFocused() {
    if (const std::optional<std::string> id = focusedCandidateID()) {
        add(*id);
        return;
    }
    // With no valid focus, Return or Space focuses the first candidate instead of adding one.
    setFocus(candidates_.peek().empty() ? std::nullopt : std::optional<int64_t>(0));
}

void PanelAddModel::typeSelect(const std::string& character, double time) {
    // Within `kTypeSelectTimeout` of the previous key the character extends the buffer, so "s"
    // then "a" searches "sa". A later key starts a new buffer.
    if (lastTypedAt_ && time - *lastTypedAt_ < kTypeSelectTimeout) {
        typeSelectBuffer_ += character;
    } else {
        typeSelectBuffer_ = character;
    }
    lastTypedAt_ = time;
    std::vector<PanelSearch::Fields> fields;
    for (const AddCandidate& candidate : candidates_.peek()) {
        PanelSearch::Fields field;
        field.appName = candidate.name;
        fields.push_back(std::move(field));
    }
    // A miss beeps and leaves focus where it was, keeping the buffer that missed.
    if (const std::optional<std::size_t> match =
            PanelSearch::typeSelect(fields, typeSelectBuffer_, focusedIndex_.peek())) {
        setFocus(static_cast<int64_t>(*match));
    } else {
        beep();
    }
}

bool PanelAddModel::handleKeyDown(const ui::KeyPress& press) {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held || held->mode() != PanelMode::addPicker) {
        return false;
    }
    const auto count = static_cast<int64_t>(candidates_.peek().size());
    // With no candidates, `last` is none, so End clears focus.
    const std::optional<int64_t> last = count > 0 ? std::optional<int64_t>(count - 1) : std::nullopt;
    const uint64_t modifiers = press.deviceIndependentModifiers();
    if (const std::optional<ui::SpecialKey> special = press.specialKey()) {
        switch (*special) {
            case ui::SpecialKey::upArrow:
            case ui::SpecialKey::backTab:
                moveFocus(-1, true);
                break;
            case ui::SpecialKey::downArrow:
                moveFocus(1, true);
                break;
            case ui::SpecialKey::tab:
                // Shift-Tab moves back like Back Tab.
                moveFocus((modifiers & ModifierFlag::shift) != 0 ? -1 : 1, true);
                break;
            case ui::SpecialKey::pageUp:
                moveFocus(-kPageStep, false);
                break;
            case ui::SpecialKey::pageDown:
                moveFocus(kPageStep, false);
                break;
            case ui::SpecialKey::home:
                setFocus(count > 0 ? std::optional<int64_t>(0) : std::nullopt);
                break;
            case ui::SpecialKey::end:
                setFocus(last);
                break;
            case ui::SpecialKey::carriageReturn:
            case ui::SpecialKey::enter:
            case ui::SpecialKey::newline:
                activateFocused();
                break;
            case ui::SpecialKey::leftArrow:
            case ui::SpecialKey::rightArrow:
                break;
        }
        // Every special key is consumed while the picker shows, including Left and Right, which do
        // nothing.
        return true;
    }
    const std::vector<std::string_view> characters = unicode::characters(press.charactersIgnoringModifiers);
    if (characters.empty()) {
        return true;
    }
    const std::string_view first = characters.front();
    // Space activates the focused row like Return.
    if (first == " ") {
        activateFocused();
    } else if ((modifiers & (ModifierFlag::control | ModifierFlag::option)) == 0 &&
               PanelSearch::isSearchCharacter(first)) {
        typeSelect(std::string(first), press.timestamp);
    }
    return true;
}

// ---- adding

void PanelAddModel::add(const std::string& ownerID) {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held || held->isReadOnly()) {
        return;
    }
    // Candidates are rebuilt at commit time. An id that is no longer addable beeps and refreshes
    // the list instead of being committed.
    std::vector<AddCandidate> fresh = makeCandidates();
    const auto chosen = std::find_if(fresh.begin(), fresh.end(),
                                     [&](const AddCandidate& candidate) { return candidate.id == ownerID; });
    if (chosen == fresh.end()) {
        beep();
        applyCandidates(std::move(fresh));
        return;
    }
    const std::string name = chosen->name;
    // Below macOS 27 the divider moves the icon, which must not happen under an open panel.
    if (flags_.usesSeparatorMechanism()) {
        // The panel is asked to close before the commit moves the icon.
        held->requestClose();
    }
    commitHiddenOwner(*services_.preferences, *services_.hiding, services_.setPrivacyClient, ownerID, true);
    // Clearing the flag keeps `leavePicker` from returning focus to the add cell; the newly added
    // cell takes focus below.
    returnsFocusToAddCell_ = false;
    leavePicker();
    // The rebuild makes the new hidden owner appear among the cells, so it can be found and
    // focused.
    held->rebuild();
    const std::vector<PanelCell>& cells = held->cells();
    const auto added = std::find_if(cells.begin(), cells.end(),
                                    [&](const PanelCell& cell) { return cell.ownerID == ownerID; });
    if (added != cells.end()) {
        held->focusCell(added - cells.begin());
    }
    if (services_.announcements) {
        // The name was copied before the commit, because `fresh` and its iterator belong to the
        // earlier candidate list.
        services_.announcements->announce(localized("Added %@", {name}), AnnouncementPriority::high);
    }
}

void PanelAddModel::manageInSettings() {
    const std::shared_ptr<PanelViewModel> held = panel();
    if (!held) {
        return;
    }
    // Settings open first; leaving the picker afterwards does nothing if the panel is no longer in
    // picker mode.
    held->openSettings(
        PanelViewModel::SettingsDestination::of(PanelViewModel::SettingsDestination::Kind::chooseApps));
    leavePicker();
}

}  // namespace ombrix
