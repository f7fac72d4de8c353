// The panel model's cells: which menu bar items become cells, and how each field of a cell is filled.
#include <algorithm>

#include "config/personalise_name_rules.h"
#include "item-rows/system_item_rows.h"
#include "menubar/curated_owners.h"
#include "panel/panel_view_model.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Owners installed here or further out are hidden by macOS 27 along with the chosen ones, and cannot be
// shown for an opening.
bool isOutsideApplications(InstallLocation location) {
    // This relies on the enum's declaration order: userApplications and every enumerator after it
    // count as outside Applications.
    return location >= InstallLocation::userApplications;
}

std::string systemItemName(const std::string& id) {
    // An ID with no row name is shown as the raw ID.
    return SystemItemRows::name(id).value_or(id);
}

Size imageSizeOf(const Image& image) {
    return Size{image.pointWidth(), image.pointHeight()};
}

}  // namespace

// All the cell-making functions read from this one gathered snapshot. config and snapshot are
// stored as pointers into config_ and the catalog, so a Gathered must not outlive them.
PanelViewModel::Gathered PanelViewModel::gather(const PointSizes& sizes) const {
    Gathered gathered;
    gathered.sizes = sizes;
    gathered.config = &config_.peek();
    // 3. Hidden owners.
    gathered.hiddenOwners = hiddenOwners();
    // 4. Hiding state.
    gathered.hidingActive = services_.hiding->state().kind == HidingController::State::Kind::active;
    // 5. The program's own process.
    gathered.ownPID = services_.processes->currentPID();
    // 6. Notifications.
    gathered.notifications = services_.notifications.get();
    gathered.showsCellDots = gathered.config->notificationSettings().showsCellDots;
    // Only an explicit false counts. Keys are lowercased here, and markNotifications lowercases
    // owner IDs the same way before it looks them up.
    for (const auto& [owner, override] : gathered.config->appOverrides) {
        if (override.badge && override.badge->showsDot == false) {
            gathered.ownersWithDotsOff.insert(unicode::lowercased(owner));
        }
    }
    // 7. Picture source.
    gathered.iconSource = services_.preferences->panelIconSource();
    // 8. Snapshot and the system item key map.
    gathered.snapshot = &services_.catalog->snapshot();
    gathered.systemItemKeys = systemItemKeys(*gathered.snapshot);
    // 9. Items: the snapshot's, then the undrawn ones of running hidden owners.
    gathered.items = gathered.snapshot->items;
    // Items for running hidden owners go after the snapshot's. When a key repeats, the snapshot's
    // copy is the one kept by makeAppAndSystemCells.
    for (MenuBarItem& item : services_.catalog->ownerStates(gathered.hiddenOwners)) {
        gathered.items.push_back(std::move(item));
    }
    return gathered;
}

std::vector<PanelViewModel::Cell> PanelViewModel::makeAppAndSystemCells(
    const Gathered& gathered, std::vector<PanelPicture>& custom) const {
    std::vector<Cell> cells;
    std::set<std::string> seen;
    for (const MenuBarItem& item : gathered.items) {
        // The program's own menu bar items never become cells.
        if (item.pid == gathered.ownPID) {
            continue;
        }
        const std::string key = item.id.description();
        // Only the first item with a given key description is used; later duplicates are skipped.
        if (!seen.insert(key).second) {
            continue;
        }
        if (!gathered.systemItemKeys.empty()) {
            // A system item key makes a system cell only while its process is alive. A dead one is
            // skipped and never falls through to an app cell.
            if (auto system = gathered.systemItemKeys.find(key); system != gathered.systemItemKeys.end()) {
                if (isAlive(item.pid)) {
                    cells.push_back(makeSystemCell(item, system->second, gathered));
                }
                continue;
            }
        }
        if (std::optional<Cell> cell = makeAppCell(item, gathered, custom)) {
            cells.push_back(std::move(*cell));
        }
    }
    return cells;
}

std::optional<PanelViewModel::Cell> PanelViewModel::makeAppCell(const MenuBarItem& item,
                                                                const Gathered& gathered,
                                                                std::vector<PanelPicture>& custom) const {
    const std::string ownerID = item.owner.ownerID();
    const bool chosen = gathered.hiddenOwners.contains(ownerID);
    const bool on27 = !flags_.usesSeparatorMechanism();
    const bool outside = isOutsideApplications(item.owner.location);
    // macOS 27 hides every undrawn icon of an app outside Applications while any icon is hidden.
    const bool collateral = on27 && gathered.hidingActive && outside && !item.drawnFrame;
    // A cell needs an owner that is chosen or collateral, and a live process. On macOS 27 with
    // hiding active, an unchosen app outside Applications with no drawn frame is collateral: it
    // gets a cell with isCollateral set.
    if (!(chosen || collateral) || !isAlive(item.pid)) {
        return std::nullopt;
    }
    Cell cell;
    cell.id = item.id;
    cell.item = item;
    cell.ownerID = ownerID;
    cell.appName = CuratedOwners::displayName(item.owner.bundleID, item.owner.parentName, item.owner.name);
    const auto override = gathered.config->appOverrides.find(ownerID);
    const AppOverride* appOverride =
        override == gathered.config->appOverrides.end() ? nullptr : &override->second;
    cell.customName =
        PersonaliseNameRules::customLabel(appOverride ? appOverride->label : std::nullopt, cell.appName);
    cell.name = cell.customName.value_or(cell.appName);
    // Apps outside Applications on macOS 27 cannot be revealed. The same flag decides whether the
    // owner can be allowlisted in the personalise rules.
    cell.canReveal = !(on27 && outside);
    AppHidingRows::Input owner;
    owner.id = ownerID;
    owner.bundleID = item.owner.bundleID;
    owner.isAllowlistable = cell.canReveal;
    cell.canRename =
        PersonaliseNameRules::canPersonalise(owner, services_.ownBundleID, flags_.usesSeparatorMechanism());
    const PanelPicture picture =
        PanelPictureRules::picture(pictureInput(item, appOverride ? appOverride->icon : std::nullopt));
    // Symbol, emoji and image pictures are added to the caller's custom list. Captured glyphs and
    // app icons are not.
    if (picture.kind == PanelPicture::Kind::symbol || picture.kind == PanelPicture::Kind::emoji ||
        picture.kind == PanelPicture::Kind::image) {
        custom.push_back(picture);
    }
    const DrawnPicture drawn = cellImage(picture, item, gathered.sizes.iconSize);
    cell.image = drawn.image;
    cell.isTemplateImage = drawn.isTemplate;
    const bool picturedByGlyph = picture.kind == PanelPicture::Kind::capturedGlyph;
    // A bar tone is read only for a captured glyph that is not a template, and only when captured
    // pictures are available.
    if (picturedByGlyph && capturedImages_ && !drawn.isTemplate) {
        cell.glyphBarTone = capturedImages_->barTone(item);
    }
    // A fallback icon is given the square icon size. Any other picture is fitted from its own
    // point size under the scale cap.
    cell.imageSize = drawn.isFallbackIcon
                         ? Size{gathered.sizes.iconSize, gathered.sizes.iconSize}
                         : fittedSize(imageSizeOf(drawn.image), gathered.sizes, gathered.sizes.scaleCap);
    cell.isCollateral = !chosen;
    cell.keepsFullStrengthWhenDimmed = picture.isFullColour();
    // The undrawn note comes from the opener when one exists and is unset otherwise.
    cell.undrawnNote = services_.opener ? services_.opener->undrawnTooltip(item) : std::nullopt;
    markNotifications(cell, picturedByGlyph, gathered);
    return cell;
}

void PanelViewModel::markNotifications(Cell& cell, bool picturedByGlyph, const Gathered& gathered) const {
    // Without a notification source, or with dots turned off for the owner, the cell keeps no
    // notification and no dot.
    if (!gathered.notifications || gathered.ownersWithDotsOff.contains(unicode::lowercased(cell.ownerID))) {
        return;
    }
    const std::optional<OwnerNotificationState> state = gathered.notifications->state(cell.ownerID);
    if (!state || !state->badge) {
        return;
    }
    // An owner counts as having a notification only when its state exists and has a badge.
    cell.hasNotification = true;
    // A picture captured since the badge changed already shows the app's own badge: no dot on top.
    if (picturedByGlyph && capturedImages_) {
        if (std::optional<CachedGlyph> glyph = capturedImages_->cachedGlyph(cell.item, false)) {
            // With a cached captured glyph, a dot shows only if the badge changed after the
            // capture. Captured at 10 and changed at 12 gives a dot; captured at 15 gives none. An
            // unknown change time gives no dot.
            cell.showsNotificationDot =
                gathered.showsCellDots && state->changedAt && glyph->capturedAt < *state->changedAt;
            return;
        }
    }
    // Without a captured glyph the dot follows only the global cell-dot setting.
    cell.showsNotificationDot = gathered.showsCellDots;
}

PanelViewModel::Cell PanelViewModel::makeSystemCell(const MenuBarItem& item, const std::string& systemID,
                                                    const Gathered& gathered) const {
    Cell cell;
    cell.id = item.id;
    cell.item = item;
    cell.ownerID = systemID;
    cell.appName = systemItemName(systemID);
    cell.name = cell.appName;
    fillSystemPicture(cell, systemID, gathered);
    return cell;
}

void PanelViewModel::fillSystemPicture(Cell& cell, const std::string& systemID,
                                       const Gathered& gathered) const {
    const double icon = gathered.sizes.iconSize;
    // The captured path needs a picture provider, an icon source other than the app icon, and a
    // known unit that is not marked neverCaptured. Success clears any tile.
    if (capturedImages_ && gathered.iconSource != PanelIconSource::appIcon) {
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(systemID);
        if (unit && !unit->neverCaptured) {
            if (std::optional<Image> captured = capturedImages_->capturedImage(cell.item, icon)) {
                const std::optional<CachedGlyph> glyph = capturedImages_->cachedGlyph(cell.item, false);
                cell.image = std::move(*captured);
                cell.isTemplateImage = glyph && glyph->isTemplate;
                cell.glyphBarTone = glyph && !glyph->isTemplate ? glyph->barTone : std::nullopt;
                cell.imageSize = fittedSize(imageSizeOf(cell.image), gathered.sizes, gathered.sizes.scaleCap);
                cell.tile = std::nullopt;
                return;
            }
        }
    }
    // Without a captured picture: the tile, else the app icon.
    cell.tile = SystemItemTile::tile(systemID);
    if (cell.tile && services_.symbols) {
        cell.image = *cell.tile->image(*services_.tilePictures, *services_.symbols, icon, services_.scale);
    } else if (services_.images) {
        cell.image = services_.images->appIcon(cell.item, icon);
    }
    cell.isTemplateImage = false;
    cell.glyphBarTone = std::nullopt;
    cell.imageSize = Size{icon, icon};
}

std::vector<PanelViewModel::Cell> PanelViewModel::makeCells(const Gathered& gathered) const {
    std::vector<Cell> cells;
    // These cells exist only on macOS 27, where the separator mechanism is off. They also need a
    // system items service and active hiding; otherwise the list is empty.
    if (flags_.usesSeparatorMechanism() || !services_.systemItems || !gathered.hidingActive) {
        return cells;
    }
    const Preferences& preferences = *services_.preferences;
    const std::optional<HidingTarget>& held = services_.hiding->heldTarget();
    const std::set<std::string> noneOmitted;
    // The held target's omitted unit IDs are passed on, or an empty set when nothing is held.
    const std::vector<SystemItemRows::PanelCell27> systemCells = SystemItemRows::panelCells27(
        services_.systemItems->ledger().orderedKeys(), flags_, held ? held->omittedUnitIDs : noneOmitted,
        preferences.systemItemsPanelShowsHidden(), preferences.systemItemsPanelExcluded());
    for (const SystemItemRows::PanelCell27& systemCell : systemCells) {
        const std::string& key = systemCell.id;
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(key);
        const bool collateral = systemCell.isHiddenByMacOS;
        const std::optional<MenuBarItem> standIn = systemItemStandIn(*unit, gathered.snapshot->items);
        if (!standIn || !isAlive(standIn->pid)) {
            continue;
        }
        Cell cell;
        cell.id = standIn->id;
        cell.item = *standIn;
        cell.ownerID = key;
        cell.appName = systemItemName(key);
        cell.name = cell.appName;
        cell.isCollateral = collateral;
        if (collateral) {
            // macOS hides it whatever the person chose: a plain template symbol, never enlarged.
            std::shared_ptr<const Image> symbol;
            if (const std::optional<SystemItemTile> tile = SystemItemTile::tile(key);
                tile && services_.symbols) {
                symbol = tile->symbolImage(*services_.tilePictures, *services_.symbols,
                                           gathered.sizes.iconSize, services_.scale);
            }
            if (symbol) {
                cell.image = *symbol;
                cell.isTemplateImage = true;
            } else if (services_.images) {
                cell.image = services_.images->appIcon(cell.item, gathered.sizes.iconSize);
            }
            // The fit is capped at 1.0 here instead of the gathered scale cap.
            cell.imageSize = fittedSize(imageSizeOf(cell.image), gathered.sizes, 1.0);
        } else {
            fillSystemPicture(cell, key, gathered);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

PanelViewModel::DrawnPicture PanelViewModel::cellImage(const PanelPicture& picture, const MenuBarItem& item,
                                                       double pointSize) const {
    switch (picture.kind) {
        case PanelPicture::Kind::symbol:
        case PanelPicture::Kind::emoji:
        case PanelPicture::Kind::image:
            // Custom pictures are drawn by the renderer at the service's scale. Without a renderer
            // or a drawn result, the app icon is used and marked as a fallback.
            if (services_.renderer) {
                if (std::optional<TemplatedImage> drawn = services_.renderer->image(picture, pointSize)) {
                    return {drawn->bitmap(services_.scale), drawn->isTemplate, false};
                }
            }
            return {services_.images ? services_.images->appIcon(item, pointSize) : Image(), false, true};
        case PanelPicture::Kind::capturedGlyph:
            // Captured glyphs go through capturedPicture, which has its own chain of fallbacks.
            return capturedPicture(item, pointSize);
        case PanelPicture::Kind::appIcon:
            return {services_.images ? services_.images->appIcon(item, pointSize) : Image(), false, false};
    }
    return {};
}

PanelViewModel::DrawnPicture PanelViewModel::capturedPicture(const MenuBarItem& item,
                                                             double pointSize) const {
    if (!capturedImages_) {
        // Without a picture provider, the images service's item image is used and is not marked as
        // a fallback.
        return {services_.images ? services_.images->image(item, pointSize) : Image(), false, false};
    }
    if (std::optional<Image> captured = capturedImages_->capturedImage(item, pointSize)) {
        const std::optional<CachedGlyph> glyph = capturedImages_->cachedGlyph(item, false);
        // A fresh capture is a template only when its cached glyph says so.
        return {std::move(*captured), glyph && glyph->isTemplate, false};
    }
    // A bundle glyph is a mask, always drawn in the text colour.
    if (std::optional<Image> bundle = capturedImages_->bundleImage(item, pointSize)) {
        return {std::move(*bundle), true, false};
    }
    // The provider's app icon is the last resort, marked as a fallback so the cell gets the square
    // icon size.
    return {capturedImages_->appIcon(item, pointSize), false, true};
}

// ---- cell inputs

PanelCellText::Input PanelCell::textInput() const {
    PanelCellText::Input input;
    input.name = appName;
    // The item label is the first of title, description and help text, and falls back to the
    // curated display name.
    if (item.title) {
        input.itemLabel = *item.title;
    } else if (item.descriptionText) {
        input.itemLabel = *item.descriptionText;
    } else if (item.help) {
        input.itemLabel = *item.help;
    } else {
        input.itemLabel =
            CuratedOwners::displayName(item.owner.bundleID, item.owner.parentName, item.owner.name);
    }
    input.processName = item.owner.name;
    input.isSystemItem = Preferences::isSystemItemID(ownerID);
    input.undrawnNote = undrawnNote;
    // Collateral cells are hidden by macOS, as a system item or as an app outside Applications.
    // Chosen cells are hidden by the person, split by whether they can be revealed.
    if (isCollateral) {
        input.hiddenBy =
            input.isSystemItem ? PanelHiddenBy::macOSSystemItem : PanelHiddenBy::macOSOutsideApplications;
    } else {
        input.hiddenBy = canReveal ? PanelHiddenBy::person : PanelHiddenBy::personOutsideApplications;
    }
    input.customName = customName;
    return input;
}

PanelPictureRules::Input PanelViewModel::pictureInput(const MenuBarItem& item,
                                                      const std::optional<IconChoice>& icon) const {
    PanelPictureRules::Input input{.osVersion = flags_};
    input.icon = icon;
    input.iconSource = services_.preferences->panelIconSource();
    // Without a provider of captured pictures: no glyph, no permission answer, no bundle picture.
    if (capturedImages_) {
        input.hasCapturedGlyph = capturedImages_->cachedGlyph(item, false).has_value();
        input.screenRecordingGranted = capturedImages_->isScreenRecordingAllowed();
        input.hasBundlePicture = !input.hasCapturedGlyph && capturedImages_->hasPicture(item);
    }
    if (icon && icon->kind == IconChoice::Kind::symbol) {
        // Symbol existence is asked only for a symbol choice, and the stored image only for an
        // image choice. Both stay at their defaults without a renderer.
        input.symbolExists = services_.renderer && services_.renderer->symbolExists(icon->value.value_or(""));
    }
    if (icon && icon->kind == IconChoice::Kind::image) {
        input.imageCopyExists =
            services_.renderer && services_.renderer->storedImage(icon->value.value_or("")).has_value();
    }
    return input;
}

std::optional<MenuBarItem> PanelViewModel::systemItemStandIn(const SystemItemUnits::Unit& unit,
                                                             const std::vector<MenuBarItem>& items) const {
    // On macOS 27 the unit's macOS 27 owner is used when it has one; otherwise the owner below 27
    // is used.
    const std::string owner =
        !flags_.usesSeparatorMechanism() && unit.owner27 ? *unit.owner27 : unit.ownerBelow27;
    // Only a unit without an identifier is searched for in the items, by bundle ID ignoring case,
    // and the first match is taken.
    if (!unit.identifier) {
        const std::string lowered = unicode::lowercased(owner);
        auto found = std::find_if(items.begin(), items.end(), [&](const MenuBarItem& item) {
            return item.owner.bundleID && unicode::lowercased(*item.owner.bundleID) == lowered;
        });
        if (found != items.end()) {
            return *found;
        }
    }
    if (!services_.running) {
        return std::nullopt;
    }
    const std::optional<pid_t> pid = services_.running->pid(owner);
    if (!pid) {
        return std::nullopt;
    }
    MenuBarItem made;
    made.id = MenuBarItemKey::discriminated(owner, unit.identifier, 0);
    made.owner.bundleID = owner;
    made.owner.name = systemItemName(unit.id);
    made.owner.location = InstallLocation::system;
    made.pid = *pid;
    made.index = 0;
    made.axIdentifier = unit.identifier;
    return made;
}

}  // namespace ombrix
