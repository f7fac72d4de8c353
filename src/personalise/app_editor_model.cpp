/*
 * Implements the editor model. Names go through `commitName` into the owner's label. Icon tiles go
 * through `choose`, `chooseSymbol`, `setEmoji` and the image import into `applyIcon`, which writes
 * the owner's picture choice through `Preferences` only when it differs from the stored one. Every
 * icon action except `applyIcon` itself first advances the shared per-owner count, and
 * `finishImport` applies an import only while the count it started under stands. The picture half
 * maps tiles and stored choices to `EditorPicture`s, falling back to the app icon where no glyph
 * or rendering is available.
 */
#include "personalise/app_editor_model.h"

#include <utility>
#include <variant>

#include "config/personalise_name_rules.h"
#include "runtime/main_thread.h"

namespace ombrix {

// The automatic and built-in kinds have no tile of their own, so they show as Automatic.
IconTile tileOf(const std::optional<IconChoice>& icon) {
    if (!icon) {
        return IconTile::automatic;
    }
    switch (icon->kind) {
        case IconChoice::Kind::menuBarIcon:
            return IconTile::menuBar;
        case IconChoice::Kind::appIcon:
            return IconTile::app;
        case IconChoice::Kind::symbol:
            return IconTile::symbol;
        case IconChoice::Kind::emoji:
            return IconTile::emoji;
        case IconChoice::Kind::image:
            return IconTile::image;
        case IconChoice::Kind::automatic:
        case IconChoice::Kind::builtIn:
            break;
    }
    return IconTile::automatic;
}

// Only the three tiles with a sub-editor map to a kind; `choose` stores the other three at once.
std::optional<IconChoice::Kind> valueKind(IconTile tile) {
    switch (tile) {
        case IconTile::symbol:
            return IconChoice::Kind::symbol;
        case IconTile::emoji:
            return IconChoice::Kind::emoji;
        case IconTile::image:
            return IconChoice::Kind::image;
        case IconTile::automatic:
        case IconTile::menuBar:
        case IconTile::app:
            break;
    }
    return std::nullopt;
}

int64_t AppEditorModel::IconGenerations::count(const std::string& ownerID) const {
    OMBRIX_ASSERT_MAIN_THREAD();
    const auto found = counts_.find(ownerID);
    // An owner never advanced counts 0, so its first advance gives 1.
    return found == counts_.end() ? 0 : found->second;
}

int64_t AppEditorModel::IconGenerations::advance(const std::string& ownerID) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A missing owner is inserted at 0 before the increment.
    return ++counts_[ownerID];
}

std::shared_ptr<AppEditorModel> AppEditorModel::make(Services services,
                                                     std::shared_ptr<IconGenerations> generations,
                                                     Opening opening, Actions actions) {
    // Built with `new` because the constructor is private and out of reach of `make_shared`.
    std::shared_ptr<AppEditorModel> model(new AppEditorModel(std::move(services), std::move(generations),
                                                             std::move(opening), std::move(actions)));
    const std::optional<AppOverride> stored = model->storedOverride();
    // No override, or one without a label, gives an empty field. `nameAtFocus_` starts equal to
    // the field, so Escape restores the stored label.
    const std::string label = stored && stored->label ? *stored->label : std::string();
    model->name_.set(label);
    model->nameAtFocus_ = label;
    return model;
}

AppEditorModel::AppEditorModel(Services services, std::shared_ptr<IconGenerations> generations,
                               Opening opening, Actions actions)
    : services_(std::move(services)),
      generations_(std::move(generations)),
      opening_(std::move(opening)),
      actions_(std::move(actions)) {}

void AppEditorModel::close() const {
    if (actions_.close) {
        actions_.close();
    }
}

void AppEditorModel::openSafety() const {
    if (actions_.openSafety) {
        actions_.openSafety();
    }
}

std::optional<AppOverride> AppEditorModel::storedOverride() const {
    const PanelConfig& config = services_.preferences->panelConfig();
    const auto found = config.appOverrides.find(opening_.ownerID);
    return found == config.appOverrides.end() ? std::nullopt : std::optional<AppOverride>(found->second);
}

std::optional<IconChoice> AppEditorModel::storedIcon() const {
    const std::optional<AppOverride> stored = storedOverride();
    return stored ? stored->icon : std::nullopt;
}

IconTile AppEditorModel::storedTile() const {
    return tileOf(storedIcon());
}

std::optional<IconTile> AppEditorModel::subEditorTile() const {
    if (const std::optional<IconTile>& pending = pendingTile_.get()) {
        return pending;
    }
    const IconTile stored = storedTile();
    return valueKind(stored) ? std::optional<IconTile>(stored) : std::nullopt;
}

void AppEditorModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

void AppEditorModel::commitName() {
    const std::string collapsed = PersonaliseNameRules::collapseWhitespace(name_.peek());
    std::optional<std::string> label;
    // The app's own name, however spaced, is no custom name.
    if (collapsed != opening_.realName &&
        collapsed != PersonaliseNameRules::collapseWhitespace(opening_.realName)) {
        label = PersonaliseNameRules::clean(collapsed);
    }
    const std::optional<AppOverride> stored = storedOverride();
    const std::optional<std::string> storedLabel = stored ? stored->label : std::nullopt;
    // Writes only when the cleaned label differs from the stored one, so committing unchanged text
    // makes no edit.
    if (label != storedLabel) {
        services_.preferences->setEditorLabel(label, opening_.ownerID);
    }
    // The field now shows what was stored: the cleaned label, or empty when the label was removed.
    name_.setIfChanged(label.value_or(""));
}

void AppEditorModel::choose(IconTile tile) {
    // Even a tile that only opens a sub-editor advances the count, so it supersedes an import
    // under way.
    generations_->advance(opening_.ownerID);
    imageError_.setIfChanged(std::nullopt);
    if (const std::optional<IconChoice::Kind> kind = valueKind(tile)) {
        const std::optional<IconChoice> stored = storedIcon();
        // With the tile's kind already stored nothing pends, since `subEditorTile` shows the
        // stored tile anyway; otherwise the tile pends until something of its kind is stored.
        pendingTile_.setIfChanged(stored && stored->kind == *kind ? std::nullopt
                                                                  : std::optional<IconTile>(tile));
        return;
    }
    switch (tile) {
        case IconTile::menuBar:
            applyIcon(IconChoice{IconChoice::Kind::menuBarIcon, std::nullopt});
            break;
        case IconTile::app:
            applyIcon(IconChoice{IconChoice::Kind::appIcon, std::nullopt});
            break;
        // Only Automatic reaches here, since the valued tiles returned above; it removes the
        // picture choice.
        default:
            applyIcon(std::nullopt);
            break;
    }
}

void AppEditorModel::applyIcon(const std::optional<IconChoice>& icon) {
    // Pending is cleared even when nothing is written, so the sub-editor follows the stored
    // choice.
    pendingTile_.setIfChanged(std::nullopt);
    if (icon == storedIcon()) {
        return;
    }
    services_.preferences->setCustomIcon(icon, opening_.ownerID);
}

void AppEditorModel::chooseSymbol(const std::string& symbol) {
    generations_->advance(opening_.ownerID);
    applyIcon(IconChoice{IconChoice::Kind::symbol, symbol});
}

void AppEditorModel::setEmoji(const std::string& text) {
    // Text with no visible character neither stores nor advances the count, so it leaves a running
    // import alone.
    const std::optional<std::string> character = PersonaliseNameRules::lastVisibleCharacter(text);
    if (!character) {
        return;
    }
    generations_->advance(opening_.ownerID);
    applyIcon(IconChoice{IconChoice::Kind::emoji, *character});
}

void AppEditorModel::chooseImage() {
    // Choosing does not advance the count; the import that a pick starts does.
    imageError_.setIfChanged(std::nullopt);
    if (!services_.iconStore) {
        return;
    }
    // The chooser keeps the editor until the person picks or cancels, so a pick after closing counts.
    std::shared_ptr<AppEditorModel> self = shared_from_this();
    services_.iconStore->chooseImage(self, [self](std::string path) { self->importImage(path); });
}

void AppEditorModel::importImage(const std::string& url) {
    // The count taken now is the one `finishImport` checks the result against.
    const int64_t generation = generations_->advance(opening_.ownerID);
    imageError_.setIfChanged(std::nullopt);
    if (!services_.iconStore) {
        return;
    }
    std::shared_ptr<AppEditorModel> self = shared_from_this();
    services_.iconStore->importImage(url, [self, generation](const CustomIconStore::ImportResult& result) {
        self->finishImport(result, generation);
    });
}

void AppEditorModel::finishImport(const CustomIconStore::ImportResult& result, int64_t generation) {
    // Example: an import starts at count 3, and Symbol is then chosen, making it 4; when the
    // result arrives 4 differs from 3 and it is dropped.
    if (generations_->count(opening_.ownerID) != generation) {
        // A later icon action won; the copy stays unnamed until the start-up clean-up.
        return;
    }
    if (const auto* error = std::get_if<CustomIconStore::ImportError>(&result)) {
        imageError_.setIfChanged(*error);
        // A failure is recorded even after the editor closed, but the beep sounds only while it is
        // open.
        if (!isClosed_) {
            beep();
        }
        return;
    }
    imageError_.setIfChanged(std::nullopt);
    // On success the result's string is stored as the image choice's value.
    applyIcon(IconChoice{IconChoice::Kind::image, std::get<std::string>(result)});
}

void AppEditorModel::resetNameAndIcon() {
    // Advancing first makes any import still under way lose to the reset.
    generations_->advance(opening_.ownerID);
    services_.preferences->resetNameAndIcon(opening_.ownerID);
    name_.setIfChanged("");
    // Cleared so that Escape cannot bring the reset name back.
    nameAtFocus_.clear();
    pendingTile_.setIfChanged(std::nullopt);
    imageError_.setIfChanged(std::nullopt);
}

std::optional<EditorPicture> AppEditorModel::menuBarGlyph() const {
    const AppEditorContext& context = opening_.context;
    // A picture with neither flag set is the app icon standing in, so it does not count as a
    // glyph.
    if (!context.menuBarPicture || !(context.hasCapturedGlyph || context.hasBundleGlyph)) {
        return std::nullopt;
    }
    return EditorPicture{*context.menuBarPicture, context.menuBarPictureIsTemplate};
}

EditorPicture AppEditorModel::appIcon() const {
    return EditorPicture{opening_.context.appIcon, false};
}

std::optional<EditorPicture> AppEditorModel::tilePicture(IconTile tile, double pointSize) const {
    switch (tile) {
        case IconTile::automatic:
            // Automatic follows the panel-wide icon source: the glyph when that source is the menu
            // bar icon, else the app icon.
            if (services_.preferences->panelIconSource() == PanelIconSource::menuBarIcon) {
                return menuBarGlyph().value_or(appIcon());
            }
            return appIcon();
        case IconTile::menuBar:
            return menuBarGlyph().value_or(appIcon());
        case IconTile::app:
            return appIcon();
        case IconTile::symbol:
        case IconTile::emoji:
        case IconTile::image:
            break;
    }
    const std::optional<IconChoice> stored = storedIcon();
    // A valued tile shows something only when its own kind is stored; a Symbol tile with an emoji
    // stored gets none.
    if (!stored || stored->kind != valueKind(tile)) {
        return std::nullopt;
    }
    const PanelPicture resolved = PanelPictureRules::picture(pictureInput(stored));
    if (resolved.kind == PanelPicture::Kind::capturedGlyph || resolved.kind == PanelPicture::Kind::appIcon) {
        // The rules fell back: the stored symbol or copy cannot be drawn here.
        return std::nullopt;
    }
    return image(resolved, pointSize);
}

EditorPicture AppEditorModel::image(const PanelPicture& picture, double pointSize) const {
    switch (picture.kind) {
        case PanelPicture::Kind::capturedGlyph:
            return menuBarGlyph().value_or(appIcon());
        case PanelPicture::Kind::appIcon:
            return appIcon();
        case PanelPicture::Kind::symbol:
        case PanelPicture::Kind::emoji:
        case PanelPicture::Kind::image:
            break;
    }
    // A rendering that fails falls back to the app icon.
    return rendered(picture, pointSize).value_or(appIcon());
}

std::optional<EditorPicture> AppEditorModel::rendered(const PanelPicture& picture, double pointSize) const {
    if (!services_.renderer) {
        return std::nullopt;
    }
    const std::optional<TemplatedImage> drawn = services_.renderer->image(picture, pointSize);
    if (!drawn || drawn->bitmaps.empty()) {
        return std::nullopt;
    }
    // The sharpest bitmap: the editor draws it at whatever scale its window has.
    return EditorPicture{drawn->bitmaps.back().image, drawn->isTemplate};
}

PanelPictureRules::Input AppEditorModel::pictureInput(const std::optional<IconChoice>& icon) const {
    const AppEditorContext& context = opening_.context;
    PanelPictureRules::Input input{.osVersion = services_.osVersion};
    input.icon = icon;
    input.iconSource = services_.preferences->panelIconSource();
    input.hasCapturedGlyph = context.hasCapturedGlyph;
    input.screenRecordingGranted = context.screenRecordingGranted;
    if (icon && icon->kind == IconChoice::Kind::symbol) {
        // Existence is checked only for the kind in question; with no renderer both checks give
        // false.
        input.symbolExists = services_.renderer && services_.renderer->symbolExists(icon->value.value_or(""));
    }
    if (icon && icon->kind == IconChoice::Kind::image) {
        input.imageCopyExists =
            services_.renderer && services_.renderer->storedImage(icon->value.value_or("")).has_value();
    }
    // Only a glyph read from the bundle counts: an app icon standing in for the glyph is no picture of it.
    input.hasBundlePicture = !context.hasCapturedGlyph && context.hasBundleGlyph && context.menuBarPicture;
    return input;
}

}  // namespace ombrix
