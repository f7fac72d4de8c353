// The small pieces the Menu Bar Items tab's views share: secondary text, caption labels, link buttons
// and the warning colour. Main thread, like every view.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "render/color.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/view.h"

namespace ombrix::TabViewParts {

// The system orange of a warning.
inline constexpr render::Color kWarningOrange = render::Color::fromRgb8(255, 149, 0);
inline constexpr double kLabelSpacing = 4;

inline ui::View secondary(std::string text) {
    return ui::text(std::move(text)).foregroundStyle(ui::ShapeStyle::secondary());
}

// A symbol and a text in the caption font, secondary, the text wrapping.
inline ui::View captionLabel(const char* symbol, std::string text) {
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, kLabelSpacing,
                      {ui::symbol(symbol).foregroundStyle(ui::ShapeStyle::secondary()),
                       secondary(std::move(text)).fixedSize(false, true)})
        .font(ui::TextStyle::caption);
}

inline ui::View link(std::string title, std::function<void()> action) {
    return ui::button(std::move(title), std::move(action))
        .environment(ui::buttonStyleKey, ui::ButtonStyle::link);
}

}  // namespace ombrix::TabViewParts
