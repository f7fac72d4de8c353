// IconCaption: the line under the editor's icon tiles that says what the panel will show for the app,
// or why it cannot show the picture chosen. Which caption applies is the picture rules' decision
// (`PanelPictureRules::caption`); this view only draws it, and `text` gives its words, which the
// Automatic tile also uses as its tooltip and spoken value.
//
// A value, rebuilt on every render; main thread. Every caption is set small and secondary and wraps
// onto as many lines as it needs, never cut off. `none` draws nothing and takes no room. A caption
// about something missing leads with an orange warning triangle that VoiceOver skips; the Screen
// Recording caption adds an "Open Safety…" link under its text, which runs `openSafety` once per click.
#pragma once

#include <functional>
#include <string>

#include "custom-icons/panel_picture_rules.h"
#include "render/color.h"
#include "ui/view.h"

namespace ombrix {

struct IconCaption {
    static constexpr double kFontSize = 11;
    static constexpr double kSymbolSpacing = 6;
    static constexpr double kLinkSpacing = 2;
    static constexpr const char* kWarningSymbol = "exclamationmark.triangle.fill";
    // The system orange of each appearance, the warning's colour.
    static constexpr render::Color kLightOrange = render::Color::fromRgb8(255, 149, 0);
    static constexpr render::Color kDarkOrange = render::Color::fromRgb8(255, 159, 10);

    PanelPictureCaption caption = PanelPictureCaption::none;
    std::function<void()> openSafety;

    // The caption's words in the program's language; the empty text for `none`.
    static std::string text(PanelPictureCaption caption);
    // A caption's look: small, secondary, on as many lines as it needs. The image well's caption and
    // the emoji well's use it too.
    static ui::View captionText(std::string text);
    // `content` after the orange warning triangle, on its first baseline; VoiceOver skips the triangle.
    static ui::View withWarning(ui::View content);

    ui::View body() const;
};

}  // namespace ombrix
