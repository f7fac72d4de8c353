// FreeformEditor: the 140-point square of the Theme section where the person builds a Blend tint: up to
// five colour points placed freely, shown over a checkerboard as the Blend will look.
//
// Each point is a small tile. A drag (from 3 points of travel, measured in the square's "freeform" space,
// origin top-left) moves it: the tile follows the pointer exactly while the point itself is clamped to
// the square and shown at once by the editor and the preview, and stored when the drag ends; released
// more than 24 points outside the square (the tile shows at 30 % there), the point is removed, unless
// only two remain, when it stays where the drag last put it. A click on a tile, Return or the "Change
// Colour" action opens the shared colour panel for it; the arrow keys nudge it by 1 % (10 % with Shift)
// and store at once; Delete removes it. Held keys do not repeat on a point. The "+" tile in the middle
// (while there are fewer than five points) and a click on an empty place add a point, which is selected
// with the colour panel open for it; a held Return or Space on "+" keeps adding until the Blend is full.
//
// The editor holds no Blend: it reads the Custom values of the model and sends every change back to it.
// Its own state is the drag, the selected point, the keyboard focus and its colour-panel link, which is
// let go when the editor leaves the screen. Moving the focus to a point selects it without opening the
// panel.
//
// A view value; main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "runtime/geometry.h"
#include "settings/theme/freeform_color_link.h"
#include "settings/theme/theme_settings_model.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct FreeformEditor {
    // A focusable place of the editor: a point's tile, or the "+" tile.
    struct Slot {
        enum class Kind { point, add };
        Kind kind = Kind::point;
        std::size_t index = 0;

        static Slot point(std::size_t index) { return Slot{Kind::point, index}; }
        static Slot add() { return Slot{Kind::add, 0}; }
        bool operator==(const Slot&) const = default;
    };
    // The point being dragged and the pointer's place in the "freeform" space.
    struct Dragging {
        std::size_t index = 0;
        Point location;
        bool operator==(const Dragging&) const = default;
    };

    static constexpr const char* kSpace = "freeform";
    static constexpr double kSide = 140;
    // How far outside the square a released point still counts as dropped on it.
    static constexpr double kDropMargin = 24;
    static constexpr double kPointSide = 18;
    static constexpr double kPlusSide = 22;
    static constexpr double kCornerRadius = 14;
    static constexpr double kDragStart = 3;
    static constexpr double kOutsideOpacity = 0.3;
    static constexpr double kStep = 0.01;
    static constexpr double kShiftStep = 0.1;
    static constexpr double kActionStep = 0.1;
    static constexpr std::size_t kMaxPoints = 5;

    // The generous drop area: the square grown by 24 points, its top and left edges in, its bottom and
    // right edges out.
    static bool dropAreaContains(Point location);

    std::shared_ptr<ThemeSettingsModel> model;
    ui::State<std::optional<Dragging>> dragging{std::nullopt};
    ui::State<std::shared_ptr<FreeformColorLink>> colorLink{FreeformColorLink::make()};
    ui::FocusState<std::optional<Slot>> focused{std::nullopt};
    ui::State<std::optional<std::size_t>> selected{std::nullopt};

    ui::View body() const;
};

}  // namespace ombrix
