/*
 * Draws the caption line under the icon tiles from a caption value. `text` maps each caption to
 * its localized words, `captionText` gives any text the small, secondary, wrapping look, and
 * `body` chooses how much to add: plain text for the four informational captions, a warning
 * triangle for the three about something missing, and an "Open Safety…" link button for the Screen
 * Recording one.
 */
#include "personalise/icon_caption.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/environment_values.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"

namespace ombrix {

ui::View IconCaption::captionText(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font::system(kFontSize))
        .foregroundStyle(ui::ShapeStyle::secondary())
        .lineLimit(std::nullopt)
        .fixedSize(false, true);
}

ui::View IconCaption::withWarning(ui::View content) {
    // The triangle's orange follows the colour scheme read from the environment: the dark variant
    // only for the dark scheme, the light one for any other.
    const bool dark = ui::environment().colorScheme == ui::ColorScheme::dark;
    ui::View warning = ui::symbol(kWarningSymbol)
                           .font(ui::Font::system(kFontSize))
                           .foregroundStyle(ui::ShapeStyle::color(dark ? kDarkOrange : kLightOrange))
                           .accessibilityHidden();
    // Aligned on the first text baseline, so the triangle sits on the caption's first line even
    // when the text wraps onto several.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, kSymbolSpacing,
                      {std::move(warning), std::move(content)});
}

std::string IconCaption::text(PanelPictureCaption caption) {
    switch (caption) {
        case PanelPictureCaption::samePanelMenuBar:
            return localized("names.icon.caption.samePanel.menuBar");
        case PanelPictureCaption::samePanelApp:
            return localized("names.icon.caption.samePanel.app");
        case PanelPictureCaption::noScreenRecording:
            return localized("names.icon.caption.noScreenRecording");
        case PanelPictureCaption::noPicture:
            return localized("names.icon.caption.noPicture");
        case PanelPictureCaption::noPicture26:
            return localized("names.icon.caption.noPicture.26");
        case PanelPictureCaption::symbolUnavailable:
            return localized("names.symbol.unavailable");
        case PanelPictureCaption::imageMissing:
            return localized("names.image.error.missing");
        case PanelPictureCaption::none:
            break;
    }
    // `none` breaks out of the switch to here and gets the empty string.
    return {};
}

ui::View IconCaption::body() const {
    switch (caption) {
        case PanelPictureCaption::none:
            return ui::View();
        case PanelPictureCaption::samePanelMenuBar:
        case PanelPictureCaption::samePanelApp:
        case PanelPictureCaption::noPicture:
        case PanelPictureCaption::noPicture26:
            return captionText(text(caption));
        case PanelPictureCaption::symbolUnavailable:
        case PanelPictureCaption::imageMissing:
        case PanelPictureCaption::noScreenRecording:
            break;
    }
    // Only the three warning captions get past the switch, each with its text set ahead of any
    // link.
    ui::View content = captionText(text(caption));
    if (caption == PanelPictureCaption::noScreenRecording) {
        // The action is copied into the button's closure; an empty `openSafety` makes the click do
        // nothing.
        const std::function<void()> action = openSafety;
        ui::View link = ui::button(localized("Open Safety…"),
                                   [action] {
                                       if (action) {
                                           action();
                                       }
                                   })
                            .font(ui::Font::system(kFontSize))
                            .environment(ui::buttonStyleKey, ui::ButtonStyle::link);
        content =
            ui::vstack(ui::HorizontalAlignment::leading, kLinkSpacing, {std::move(content), std::move(link)});
    }
    return withWarning(std::move(content));
}

}  // namespace ombrix
