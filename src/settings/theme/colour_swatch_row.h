// ColourSwatchRow: Custom's colour wells at the trailing edge of their row, one per colour from the top
// of the panel's gradient down, and a "+" tile after them while there are fewer than three.
//
// A click, Return or Space (held ones repeat) or "Change Colour" opens the shared colour panel on a well:
// the well shows the ring, and every colour the person picks changes that well (shown at once, stored
// 0.3 s after the last pick) until another well or the Blend editor takes the panel. Delete, "Remove
// Colour" in the context menu or among the VoiceOver actions removes a well while there are two or more;
// the panel then edits none (it stays on screen) and no well is ringed. "+" appends the next colour of
// the palette and opens the panel on the new well; keyboard focus stays where it was. Going off screen,
// the row lets go of the colour panel.
//
// The row's own state is its colour-panel link, the well opened last and the keyboard focus; the colours
// are the model's. A view value; main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "settings/theme/freeform_color_link.h"
#include "settings/theme/theme_settings_model.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ColourSwatchRow {
    // A focusable place of the row: a well, or the "+" tile.
    struct Slot {
        enum class Kind { colour, add };
        Kind kind = Kind::colour;
        std::size_t index = 0;

        static Slot colour(std::size_t index) { return Slot{Kind::colour, index}; }
        static Slot add() { return Slot{Kind::add, 0}; }
        bool operator==(const Slot&) const = default;
    };

    static constexpr double kWellSide = 24;
    static constexpr double kWellCornerRadius = 4.875;
    static constexpr double kGap = 8;
    static constexpr std::size_t kMaxColours = 3;

    std::shared_ptr<ThemeSettingsModel> model;
    ui::State<std::shared_ptr<FreeformColorLink>> colorLink{FreeformColorLink::make()};
    ui::State<std::optional<std::size_t>> editing{std::nullopt};
    ui::FocusState<std::optional<Slot>> focused{std::nullopt};

    ui::View body() const;
};

}  // namespace ombrix
