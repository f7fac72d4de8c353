/*
 * Draws the caption that says which name and picture the panel uses for an app. body gets the
 * localized sentence from text and cuts it around the name with split. It then lays the runs side
 * by side so the name, and the picture before it, stand out. When split finds no name, the
 * sentence is one plain run with no picture. accessibilityLabel gives the whole stack one spoken
 * label.
 */
#include "settings/menubar-items/panel_name_caption.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"

namespace ombrix {

std::optional<PanelNameCaption::Parts> PanelNameCaption::split(const std::string& caption,
                                                               const std::string& name) {
    // Without this guard, rfind of an empty string would match at the caption's end, so every
    // caption would split.
    if (name.empty()) {
        return std::nullopt;
    }
    // The last occurrence: the inserted name wins over an equal word earlier in the sentence.
    const std::size_t found = caption.rfind(name);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    // Example: caption "In the panel: Mail" with name "Mail" gives before "In the panel: " and
    // after "".
    return Parts{caption.substr(0, found), caption.substr(found + name.size())};
}

std::string PanelNameCaption::text(const std::string& name) {
    return localized("names.row.caption.inPanel", {name});
}

std::string PanelNameCaption::accessibilityLabel(const std::string& name,
                                                 const std::optional<CaptionPicture>& picture) {
    if (!picture) {
        return text(name);
    }
    return localized("names.row.caption.inPanel.a11y", {name, picture->description});
}

ui::View PanelNameCaption::body() const {
    const std::string caption = text(name);
    const std::optional<Parts> parts = split(caption, name);
    std::vector<ui::View> runs;
    if (!parts) {
        runs.push_back(ui::text(caption));
    } else {
        if (!parts->before.empty()) {
            runs.push_back(ui::text(parts->before));
        }
        if (picture) {
            ui::ImageView image =
                ui::image(picture->image).resizable().interpolation(ui::ImageInterpolation::high);
            if (picture->isTemplate) {
                image = image.renderingMode(ui::ImageRenderingMode::asTemplate);
            }
            runs.push_back(ui::View(image)
                               .frame(picture->image.pointWidth(), picture->image.pointHeight())
                               .foregroundStyle(ui::ShapeStyle::primary())
                               .offset(0, kPictureBaselineDrop));
            // The stack has zero spacing, so this run is the only gap between the picture and the
            // name.
            runs.push_back(ui::text(" "));
        }
        // Priority 1 lets the name claim its width before the other runs when the single line is
        // cut.
        runs.push_back(ui::text(name).foregroundStyle(ui::ShapeStyle::primary()).layoutPriority(1));
        if (!parts->after.empty()) {
            runs.push_back(ui::text(parts->after));
        }
    }
    return ui::hstack(ui::VerticalAlignment::center, 0, std::move(runs))
        .font(ui::TextStyle::caption)
        .foregroundStyle(ui::ShapeStyle::secondary())
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::tail)
        .accessibilityElement()
        .accessibilityLabel(accessibilityLabel(name, picture));
}

}  // namespace ombrix
