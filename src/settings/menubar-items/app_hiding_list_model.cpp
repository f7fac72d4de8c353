/*
 * Builds the Menu Bar Items list. `rebuild` reads the catalog's apps into inputs, per-app item
 * lists and icon paths, skipping macOS processes and, from macOS 27, Spotlight. It then calls
 * `rebuildRows`, which makes app rows from the inputs and hidden owners, and system rows through
 * `rebuildSystemRows` where system items apply. The search and the switches call `rebuildRows`
 * directly; the switches first go through the shared hidden-owner commit. Each `rebuild` starts an
 * observation cycle whose generation number lets only the newest cycle's change job rebuild.
 */
#include "settings/menubar-items/app_hiding_list_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/personalise_name_rules.h"
#include "custom-icons/panel_picture_rules.h"
#include "hiding/controller/hidden_owner_commit.h"
#include "item-rows/system_item_ui.h"
#include "menubar/system_item_units.h"
#include "personalise/icon_strip_view.h"
#include "runtime/executor.h"
#include "runtime/main_thread.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// `setSystemItem` and `forgetSystemItemChoice` ignore any id without this prefix.
constexpr std::string_view kSystemPrefix = "system:";
// The Spotlight of macOS 27 is an app with a menu bar item, which macOS keeps: it gets no row there.
constexpr std::string_view kCampoOwnerID = "com.apple.campo";

// `image` with its scale set so that it is `side` points wide; the image itself when it has no pixels.
Image sizedTo(Image image, double side) {
    // Scale is pixels per point, so a 40-pixel-wide image at side 20 gets scale 2. A zero-width
    // image would get scale 0, so it is returned unchanged.
    if (image.width() > 0) {
        image.setScale(image.width() / side);
    }
    return image;
}

}  // namespace

Size AppHidingListModel::glyphSize(Size picture) {
    const double width = picture.width;
    const double height = picture.height;
    // NaN, infinite, zero or negative sides fall back to the 16-point square.
    if (!std::isfinite(width) || width <= 0 || !std::isfinite(height) || height <= 0) {
        return {AppHidingListModel::kGlyphPointSize, AppHidingListModel::kGlyphPointSize};
    }
    // The smallest factor wins, and 1 caps it so nothing grows. A 64 × 16 picture gives min(1,
    // 0.5, 1) = 0.5, so 32 × 8; a 10 × 10 picture stays 10 × 10.
    const double scale = std::min(
        {1.0, AppHidingListModel::kGlyphMaxWidth / width, AppHidingListModel::kGlyphMaxHeight / height});
    return {width * scale, height * scale};
}

bool AppHidingListModel::systemItemsApply(const OSVersionFlags& flags) {
    // An empty unit table gives false.
    return std::any_of(SystemItemUnits::all().begin(), SystemItemUnits::all().end(),
                       [&](const SystemItemUnits::Unit& unit) {
                           return unit.gate(flags) != SystemItemUnits::Gate::notOffered;
                       });
}

std::shared_ptr<AppHidingListModel> AppHidingListModel::make(Services services, OSVersionFlags flags) {
    // `rebuild` must run after the shared_ptr owns the model, because `startObserving` uses
    // `weak_from_this`, which is empty for an object not owned by one.
    auto model = std::make_shared<AppHidingListModel>(std::move(services), flags);
    model->rebuild();
    return model;
}

AppHidingListModel::AppHidingListModel(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags), systemItemsApply_(systemItemsApply(flags)) {
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        // Names are worked out once per unit at construction; a unit with no shown name is listed
        // by its id.
        unitNames_.emplace(unit.id, SystemItemRows::name(unit.id).value_or(unit.id));
    }
}

// ---- search

void AppHidingListModel::setSearchText(const std::string& text) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (searchText_.setIfChanged(text)) {
        rebuildRows();
    }
}

bool AppHidingListModel::isSearching() const {
    // Whitespace alone counts as no search, so `rebuildSystemRows` then publishes the unfiltered
    // rows.
    return !unicode::trimmingWhitespace(searchText_.get()).empty();
}

std::optional<std::string> AppHidingListModel::listedName(const std::string& ownerID) const {
    // Looks only at the rows shown now, so an app filtered out by the search has no listed name;
    // `hasApp` looks at all inputs.
    const std::vector<Row>& shown = rows();
    const auto found =
        std::find_if(shown.begin(), shown.end(), [&](const Row& row) { return row.id == ownerID; });
    return found == shown.end() ? std::nullopt : std::optional<std::string>(found->name);
}

bool AppHidingListModel::hasApp(const std::string& ownerID) const {
    return std::any_of(inputs_.begin(), inputs_.end(),
                       [&](const AppHidingRows::Input& input) { return input.id == ownerID; });
}

// ---- building

void AppHidingListModel::rebuild() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const bool below27 = flags_.usesSeparatorMechanism();
    const std::vector<MenuBarCatalog::CatalogApp>& apps = services_.catalog->apps();
    const PanelConfig& config = services_.preferences->panelConfig();

    // Clearing these three tables drops paths and items of apps gone from the catalog.
    // `captionIcons_` is not cleared here.
    inputs_.clear();
    itemsByApp_.clear();
    iconPaths_.clear();
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        // A repeated id keeps the first app's path and items.
        const AppIdentity& identity = app.identity;
        // The icon path prefers the parent path, then the bundle path, else empty; `icon` turns an
        // empty path into the generic application icon.
        iconPaths_.try_emplace(app.id, identity.parentPath.value_or(identity.bundlePath.value_or("")));
        itemsByApp_.try_emplace(app.id, app.items);

        AppHidingRows::Input input = AppHidingRows::input(app, below27);
        const auto override = config.appOverrides.find(app.id);
        if (override != config.appOverrides.end()) {
            input.customName = override->second.label;
        }
        // The processes of macOS never get an app row; on macOS 27 neither does its Spotlight.
        const std::vector<std::string> keys = AppHidingRows::ownerKeys(input);
        // Spotlight is matched against every owner key of the input, and only from macOS 27 on.
        const bool isCampo = !below27 && std::find(keys.begin(), keys.end(), kCampoOwnerID) != keys.end();
        if (AppHidingRows::isPartOfMacOS(input, owners_) || isCampo) {
            continue;
        }
        inputs_.push_back(std::move(input));
    }
    systemRecords_.clear();
    if (below27) {
        // Below macOS 27 the system records come from the bar's current reading; later versions
        // use the ledger keys read in `rebuildSystemRows`.
        systemRecords_ = SystemItemUI::unitInputs(services_.catalog->snapshot().items);
    }
    rebuildRows();
    // Bumps the generation, so a job still queued from the previous cycle finds itself stale.
    startObserving();
}

void AppHidingListModel::rebuildRows() {
    const bool below27 = flags_.usesSeparatorMechanism();
    const Preferences& preferences = *services_.preferences;
    const std::set<std::string>& hidden = preferences.hiddenOwnerIDs();
    const PanelConfig& config = preferences.panelConfig();
    std::vector<Row> rows;
    for (AppHidingRows::Row& result :
         AppHidingRows::rows(inputs_, hidden, searchText_.peek(), services_.ownBundleID, below27, owners_)) {
        Row row;
        row.id = result.app.id;
        row.name = result.app.name;
        row.detail = AppHidingRows::detail(result.app);
        // Icon and glyphs are fetched for every row on every rebuild; the icon table keeps icon
        // work to one build per path.
        row.icon = icon(row.id);
        row.glyphs = rowGlyphs(row.id);
        row.isRunning = result.app.isRunning;
        row.itemCount = result.app.itemCount;
        row.isShownInMenuBar = result.isShownInMenuBar;
        row.canBeShown = result.app.isAllowlistable;
        row.canChange = result.canChange;
        if (result.notice) {
            row.notice = result.notice->text();
            row.noticeKind = result.notice;
        }
        row.canPersonalise = PersonaliseNameRules::canPersonalise(result.app, services_.ownBundleID, below27);
        const auto override = config.appOverrides.find(row.id);
        if (override != config.appOverrides.end()) {
            row.customName = override->second.label;
            row.customIcon = override->second.icon;
            // Only a custom icon yields a caption picture; a custom name alone gives none.
            if (row.customIcon) {
                row.captionPicture = captionPicture(row.id, *row.customIcon);
            }
        }
        rows.push_back(std::move(row));
    }
    hasApps_.setIfChanged(!inputs_.empty());
    // `Row` and `Glyph` compare by value, so an identical rebuild does not notify.
    rows_.setIfChanged(std::move(rows));

    // When system items do not apply, `rebuildSystemRows` is not called and the system observables
    // keep their last values. A seen, hidden system item below macOS 27 settles the answer as true
    // without looking at apps.
    if (systemItemsApply_ && rebuildSystemRows()) {
        hasHiddenIcons_.setIfChanged(true);
        return;
    }
    hasHiddenIcons_.setIfChanged(
        std::any_of(inputs_.begin(), inputs_.end(), [&](const AppHidingRows::Input& input) {
            // Otherwise hidden icons exist only when a hidden app is running with at least one
            // item.
            return hidden.contains(input.id) && input.isRunning && input.itemCount > 0;
        }));
}

bool AppHidingListModel::rebuildSystemRows() {
    const bool below27 = flags_.usesSeparatorMechanism();
    const Preferences& preferences = *services_.preferences;
    std::optional<std::string> removalUnitID;
    if (below27) {
        // A pending removal matters only below macOS 27; its unit id goes into the rows and its
        // name is published.
        if (const std::optional<SystemItemUnits::Move>& removal = preferences.systemItemRemoval()) {
            removalUnitID = removal->unitID;
        }
    }
    std::vector<std::string> ledgerKeys;
    // The ledger is read only from macOS 27 on, and only when a ledger store was handed in.
    if (!below27 && services_.systemItems) {
        ledgerKeys = services_.systemItems->ledger().orderedKeys();
    }
    // Excluded units are passed on only while the panel shows hidden system items.
    const std::set<std::string> excluded = preferences.systemItemsPanelShowsHidden()
                                               ? preferences.systemItemsPanelExcluded()
                                               : std::set<std::string>{};
    const std::set<std::string>& hidden = preferences.hiddenSystemItemIDs();
    const auto rowsFor = [&](std::string_view search) {
        return SystemItemRows::rows(systemRecords_, ledgerKeys, flags_, hidden, removalUnitID, excluded,
                                    unitNames_, search);
    };
    // The unfiltered rows come first, so `listedUnitIDs_`, `anySeenHidden` and `hasSystemItems_`
    // ignore the search. `setSystemItem` refuses to hide a unit that is not in `listedUnitIDs_`.
    std::vector<SystemItemRows::Row> all = rowsFor("");
    listedUnitIDs_.clear();
    for (const SystemItemRows::Row& row : all) {
        listedUnitIDs_.insert(row.id);
    }
    const bool anySeenHidden = std::any_of(all.begin(), all.end(), [](const SystemItemRows::Row& row) {
        return row.isSeen && !row.isShownInMenuBar;
    });
    hasSystemItems_.setIfChanged(!all.empty());
    // While searching, the rows are built a second time with the text; otherwise the unfiltered
    // rows are moved in, after everything above has read them.
    systemRows_.setIfChanged(isSearching() ? rowsFor(searchText_.peek()) : std::move(all));
    removedSystemItemName_.setIfChanged(removalUnitID ? SystemItemRows::name(*removalUnitID) : std::nullopt);
    return below27 && anySeenHidden;
}

// ---- switches

void AppHidingListModel::commit(const std::string& id, bool hidden) {
    commitHiddenOwner(*services_.preferences, *services_.hiding, services_.setPrivacyClient, id, hidden);
    // Rebuilds at once; no new observation cycle starts here.
    rebuildRows();
}

void AppHidingListModel::setApp(const std::string& id, bool shown) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Only hiding is checked against the inputs. Showing is allowed for any id, even one not
    // listed.
    if (!shown) {
        const auto input =
            std::find_if(inputs_.begin(), inputs_.end(),
                         [&](const AppHidingRows::Input& candidate) { return candidate.id == id; });
        if (input == inputs_.end() || !AppHidingRows::isChangeable(*input, services_.ownBundleID, owners_)) {
            return;
        }
    }
    // The requested state already holds. For example, `shown` false for an app already hidden
    // returns without a commit.
    if (services_.preferences->isHidden(id) == !shown) {
        return;
    }
    commit(id, !shown);
}

void AppHidingListModel::setSystemItem(const std::string& id, bool shown) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!systemItemsApply_ || !id.starts_with(kSystemPrefix)) {
        return;
    }
    // Hiding needs the unit in the unfiltered system rows and the hiding controller's consent;
    // showing needs neither.
    if (!shown && (!listedUnitIDs_.contains(id) || !services_.hiding->canHide(id))) {
        return;
    }
    if (services_.preferences->isHidden(id) == !shown) {
        return;
    }
    commit(id, !shown);
}

void AppHidingListModel::forgetSystemItemChoice(const std::string& id) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Only a hidden system id is unhidden; anything else returns without a commit.
    if (!id.starts_with(kSystemPrefix) || !services_.preferences->isHidden(id)) {
        return;
    }
    commit(id, false);
}

void AppHidingListModel::showSystemItemInPanel(const std::string& id) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Edits a copy of the excluded set and writes it back whole. An id not in the set still causes
    // a write and a row rebuild.
    std::set<std::string> excluded = services_.preferences->systemItemsPanelExcluded();
    excluded.erase(id);
    services_.preferences->setSystemItemsPanelExcluded(std::move(excluded));
    rebuildRows();
}

// ---- pictures

std::shared_ptr<const Image> AppHidingListModel::icon(const std::string& ownerID) const {
    const auto found = iconPaths_.find(ownerID);
    const std::string path = found != iconPaths_.end() ? found->second : std::string();
    // The closure builds the picture for a path: an empty path, no file system or a missing file
    // gives the generic icon, sized to 20 points.
    return services_.rowIcons->icon(path, [&] {
        const bool exists = !path.empty() && services_.fileSystem && services_.fileSystem->fileExists(path);
        return sizedTo(
            exists ? services_.workspace->iconForFile(path) : services_.workspace->genericApplicationIcon(),
            kIconSide);
    });
}

Image AppHidingListModel::captionIcon(const std::string& ownerID) {
    const auto found = captionIcons_.find(ownerID);
    // Cached by owner id; the first request scales the row icon to 12 points.
    if (found != captionIcons_.end()) {
        return found->second;
    }
    Image made = sizedTo(*icon(ownerID), kCaptionSide);
    captionIcons_.emplace(ownerID, made);
    return made;
}

bool AppHidingListModel::hasPicture(const MenuBarItem& item) const {
    // Without a provider no item has a picture, so `rowGlyphs` and `firstItemWithPicture` find
    // nothing.
    return services_.images && services_.images->hasPicture(item);
}

bool AppHidingListModel::hasCapturedGlyph(const MenuBarItem& item) const {
    return services_.images && services_.images->cachedGlyph(item, false).has_value();
}

std::optional<AppHidingListModel::Picture> AppHidingListModel::picture(const MenuBarItem& item,
                                                                       double pointSize) const {
    CapturedImageProvider* images = services_.images.get();
    if (!images) {
        return std::nullopt;
    }
    // Order of choice: the captured image, a template only when its cached glyph says so; then the
    // bundle image, always a template; then the app icon, never a template. With a provider the
    // result is never empty.
    if (std::optional<Image> captured = images->capturedImage(item, pointSize)) {
        const std::optional<CachedGlyph> glyph = images->cachedGlyph(item, false);
        return Picture{std::move(*captured), glyph && glyph->isTemplate};
    }
    if (std::optional<Image> bundle = images->bundleImage(item, pointSize)) {
        return Picture{std::move(*bundle), true};
    }
    return Picture{images->appIcon(item, pointSize), false};
}

const MenuBarItem* AppHidingListModel::firstItemWithPicture(const std::string& ownerID) const {
    const auto items = itemsByApp_.find(ownerID);
    if (items == itemsByApp_.end()) {
        return nullptr;
    }
    const auto found = std::find_if(items->second.begin(), items->second.end(),
                                    [&](const MenuBarItem& item) { return hasPicture(item); });
    // Points into `itemsByApp_`, valid until the next `rebuild` clears it.
    return found != items->second.end() ? &*found : nullptr;
}

std::vector<AppHidingListModel::Glyph> AppHidingListModel::rowGlyphs(const std::string& ownerID) const {
    std::vector<Glyph> glyphs;
    const auto items = itemsByApp_.find(ownerID);
    if (items == itemsByApp_.end() || !services_.images) {
        return glyphs;
    }
    std::set<std::string> used;
    for (const MenuBarItem& item : items->second) {
        if (glyphs.size() >= kMaxGlyphs) {
            break;
        }
        // Items whose id description repeats an earlier one are skipped, so they take no slot
        // among the three glyphs.
        if (used.contains(item.id.description()) || !hasPicture(item)) {
            continue;
        }
        std::optional<Picture> made = picture(item, kGlyphPointSize);
        if (!made) {
            continue;
        }
        used.insert(item.id.description());
        Glyph glyph;
        glyph.id = item.id;
        glyph.size = glyphSize({made->image.pointWidth(), made->image.pointHeight()});
        glyph.isTemplate = made->isTemplate;
        // A bar tone is fetched only for coloured glyphs.
        glyph.barTone = made->isTemplate ? std::nullopt : services_.images->barTone(item);
        glyph.image = std::move(made->image);
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

AppEditorContext AppHidingListModel::editorContext(const Row& row) {
    AppEditorContext context;
    const MenuBarItem* item = firstItemWithPicture(row.id);
    if (item) {
        if (std::optional<Picture> made = picture(*item, kEditorPointSize)) {
            context.menuBarPicture = std::move(made->image);
            context.menuBarPictureIsTemplate = made->isTemplate;
        }
        context.hasCapturedGlyph = hasCapturedGlyph(*item);
        // An item has a picture through its captured glyph or its owner's bundle glyph.
        context.hasBundleGlyph = !context.hasCapturedGlyph;
    }
    // A row without an icon gives the editor an empty image.
    context.appIcon = row.icon ? *row.icon : Image();
    context.iconCount = row.itemCount;
    context.screenRecordingGranted = services_.images && services_.images->isScreenRecordingAllowed();
    return context;
}

std::optional<AppEditorContext> AppHidingListModel::editorContext(const std::string& ownerID) {
    // Searches the shown rows, so an owner filtered out by the search gets no context.
    const std::vector<Row>& rows = rows_.peek();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == ownerID; });
    if (found == rows.end()) {
        return std::nullopt;
    }
    return editorContext(*found);
}

std::optional<CaptionPicture> AppHidingListModel::captionPicture(const std::string& ownerID,
                                                                 const IconChoice& icon) {
    std::optional<std::string> description = IconStripView::valueDescription(icon.kind, icon.value);
    // An icon choice with no description gives no caption picture at all.
    if (!description) {
        return std::nullopt;
    }
    const MenuBarItem* item = firstItemWithPicture(ownerID);
    const bool captured = item && hasCapturedGlyph(*item);
    CustomIconRenderer* renderer = services_.renderer.get();
    const std::string value = icon.value.value_or("");

    PanelPictureRules::Input input{.osVersion = flags_};
    input.icon = icon;
    input.iconSource = services_.preferences->panelIconSource();
    input.hasCapturedGlyph = captured;
    input.screenRecordingGranted = services_.images && services_.images->isScreenRecordingAllowed();
    if (icon.kind == IconChoice::Kind::symbol) {
        input.symbolExists = renderer && renderer->symbolExists(value);
    }
    if (icon.kind == IconChoice::Kind::image) {
        // The stored name comes from the document: only the renderer, which refuses names not of the
        // program's own form, turns it into a file read.
        input.imageCopyExists = renderer && renderer->storedImage(value).has_value();
    }
    // As in `editorContext`, the captured and bundle flags are opposites when an item exists, and
    // both are false without one.
    input.hasBundlePicture = item && !captured;
    const PanelPicture shown = PanelPictureRules::picture(input);

    CaptionPicture made;
    made.description = std::move(*description);
    // Whichever kind the rules pick, a failure to draw falls back to the owner's caption icon, so
    // a made caption always has an image.
    switch (shown.kind) {
        case PanelPicture::Kind::symbol:
        case PanelPicture::Kind::emoji:
        case PanelPicture::Kind::image: {
            std::optional<TemplatedImage> drawn =
                renderer ? renderer->image(shown, kCaptionSide) : std::nullopt;
            if (drawn && !drawn->bitmaps.empty()) {
                // The last bitmap of the rendered set is the one used.
                made.image = drawn->bitmaps.back().image;
                made.isTemplate = drawn->isTemplate;
            } else {
                made.image = captionIcon(ownerID);
            }
            break;
        }
        case PanelPicture::Kind::capturedGlyph: {
            std::optional<Picture> glyph = item ? picture(*item, kCaptionSide) : std::nullopt;
            if (glyph) {
                made.image = std::move(glyph->image);
                made.isTemplate = glyph->isTemplate;
            } else {
                made.image = captionIcon(ownerID);
            }
            break;
        }
        case PanelPicture::Kind::appIcon:
            made.image = captionIcon(ownerID);
            break;
    }
    return made;
}

// ---- keeping current

void AppHidingListModel::trackInputs() const {
    (void)services_.catalog->apps();
    (void)services_.preferences->hiddenOwnerIDs();
    // Reading each input inside the tracking closure registers it; the values are thrown away.
    // System item inputs are read only where system items apply, matching what the rows use.
    if (services_.images) {
        (void)services_.images->revision();
    }
    (void)services_.preferences->panelConfig();
    if (systemItemsApply_) {
        (void)services_.catalog->snapshot();
        (void)services_.preferences->hiddenSystemItemIDs();
        (void)services_.preferences->systemItemRemoval();
        if (services_.systemItems) {
            (void)services_.systemItems->ledger();
        }
        (void)services_.preferences->systemItemsPanelShowsHidden();
        (void)services_.preferences->systemItemsPanelExcluded();
    }
}

void AppHidingListModel::startObserving() {
    // Each cycle gets a fresh number; a job from an older cycle sees a different one and does
    // nothing.
    const int64_t generation = ++observationGeneration_;
    withObservationTracking([this] { trackInputs(); },
                            [weak = weak_from_this(), generation] {
                                // The change handler only posts. The rebuild runs later on the
                                // main loop, and the weak pointer lets a released model skip it.
                                Executor::mainLoop().post([weak, generation] {
                                    if (const std::shared_ptr<AppHidingListModel> model = weak.lock()) {
                                        model->rebuildIfCurrent(generation);
                                    }
                                });
                            });
}

void AppHidingListModel::rebuildIfCurrent(int64_t generation) {
    if (generation == observationGeneration_) {
        rebuild();
    }
}

}  // namespace ombrix
