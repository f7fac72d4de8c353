/*
 * Builds the image sub-editor: a square well that shows the app's stored picture or a dashed empty
 * outline, and beside it a button and a caption. The static helpers read only the stored override
 * from `AppEditorModel`, so the well never shows an import that is still running. A drop and the
 * button reach the model through a weak pointer. `isTargeted` is bound to the drop handler, and it
 * draws the accent border while a drag lies over the well.
 */
#include "personalise/image_part.h"

#include <algorithm>
#include <utility>

#include "personalise/editor_well.h"
#include "personalise/icon_caption.h"
#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/file_drag.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

// Maps each import error to its localized line; a value outside the two cases gives an empty
// string.
std::string errorText(CustomIconStore::ImportError error) {
    switch (error) {
        case CustomIconStore::ImportError::unreadable:
            return localized("names.image.error.unreadable");
        case CustomIconStore::ImportError::copyFailed:
            return localized("names.image.error.copyFailed");
    }
    return {};
}

}  // namespace

// A name comes back only when the stored override has an icon of image kind; a symbol icon or no
// icon at all gives none.
std::optional<std::string> ImagePart::storedImageName(const AppEditorModel& model) {
    const std::optional<AppOverride> stored = model.storedOverride();
    if (stored && stored->icon && stored->icon->kind == IconChoice::Kind::image) {
        return stored->icon->value;
    }
    return std::nullopt;
}

std::optional<EditorPicture> ImagePart::wellPicture(const AppEditorModel& model) {
    const std::optional<std::string> name = storedImageName(model);
    // Without a stored image name nothing is rendered; otherwise the result is whatever the model
    // renders at `kPictureSide` (28 points).
    return name ? model.rendered(PanelPicture::image(*name), kPictureSide) : std::nullopt;
}

bool ImagePart::acceptDrop(AppEditorModel& model, const std::vector<std::string>& urls) {
    // Only a file URL ever reaches the store: nothing else of a drop becomes a path.
    const auto file = std::find_if(urls.begin(), urls.end(), ui::isFileURL);
    // No file URL among the items: returning false refuses the drop and leaves the model
    // untouched.
    if (file == urls.end()) {
        return false;
    }
    // Only the first file URL is imported and the rest are ignored; a file that is not a picture
    // shows up later as the model's `imageError`.
    model.importImage(*file);
    return true;
}

ui::View ImagePart::body() const {
    if (!model) {
        return ui::View();
    }
    const std::optional<EditorPicture> picture = wellPicture(*model);
    ui::View well;
    if (picture) {
        // Filled well: the well's background with the picture framed 28 by 28 on top of it.
        well = ui::zstack({EditorWell::background(), ui::View(*picture).frame(kPictureSide, kPictureSide)});
    } else {
        // Empty well: a 1-point separator edge dashed 3 on, 2 off.
        well = EditorWell::shape().strokeBorder(
            ui::ShapeStyle::separator(),
            render::StrokeStyle{.lineWidth = kEmptyBorderWidth, .dash = {kEmptyDashOn, kEmptyDashOff}});
    }
    // Both kinds of well share the well's side, so the targeted overlay and the drop area match in
    // size.
    well = well.frame(EditorWell::kSide, EditorWell::kSide);
    if (isTargeted.get()) {
        well = well.overlay(EditorWell::shape().strokeBorder(
            ui::ShapeStyle::accent(), render::StrokeStyle{.lineWidth = kTargetedBorderWidth}));
    }
    // Weak capture: the view does not keep the model alive, and once it is gone a drop answers
    // false and the button does nothing.
    const std::weak_ptr<AppEditorModel> weak = model;
    const std::string help = localized("names.image.oneColour.help");
    // The rectangle content shape lets the whole square take the drop, including the empty well's
    // transparent inside.
    well = well.contentShape(ui::Shape::rectangle())
               .onDrop(
                   [weak](const std::vector<std::string>& urls, Point) {
                       const auto held = weak.lock();
                       return held && acceptDrop(*held, urls);
                   },
                   isTargeted.binding())
               .help(help)
               .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
               .accessibilityLabel(
                   localized(picture ? "names.image.well.a11y.set" : "names.image.well.a11y.empty"))
               .accessibilityHint(help);

    ui::View choose = ui::button(localized("names.image.button"), [weak] {
        if (const auto held = weak.lock()) {
            held->chooseImage();
        }
    });
    // After a failed import its reason replaces the usual caption, marked with a warning.
    const std::optional<CustomIconStore::ImportError>& error = model->imageError();
    ui::View note = error ? IconCaption::withWarning(IconCaption::captionText(errorText(*error)))
                          : IconCaption::captionText(localized("names.image.caption"));
    return ui::hstack(ui::VerticalAlignment::center, kSpacing,
                      {std::move(well), ui::vstack(ui::HorizontalAlignment::leading, kColumnSpacing,
                                                   {std::move(choose), std::move(note)})});
}

}  // namespace ombrix
