// MenuBarSymbolPicker: the General tab's row of the chevron's six pictures. Each tile previews one
// `MenuBarSymbol` in the light and the dark menu bar (two `SymbolSample`s), is ringed in the accent colour
// while it is the chosen one, and chooses it when clicked. `menuBarSymbolDisplayName` names each picture
// (the tiles' tooltips and accessibility labels).
//
// Main thread, like every view. The pictures come from `SymbolPictures`, the chevron's own drawing of a
// symbol in its closed state.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "config/preference_choices.h"
#include "panel/chevron/chevron_count_image.h"
#include "platform/appearance.h"
#include "platform/platform.h"
#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix {

// The chevron's closed picture for a symbol; none when it cannot be drawn.
using SymbolPictures = std::function<std::optional<ChevronPicture>(MenuBarSymbol)>;
// The chevron's own pictures on this platform.
SymbolPictures chevronSymbolPictures(const Platform& platform);

// The person's name for a symbol ("Stacked arrows, two-tone").
std::string menuBarSymbolDisplayName(MenuBarSymbol symbol);

// One sample: the symbol's picture unscaled and centred, a template drawn white in the dark appearance
// and black in any other; a picture in colour as it is.
struct SymbolSample {
    MenuBarSymbol symbol = MenuBarSymbol::stacked;
    AppearanceName appearance = AppearanceName::aqua;
    SymbolPictures pictures;

    ui::View body() const;
};

struct MenuBarSymbolPicker {
    static constexpr double kSampleWidth = 40;
    static constexpr double kSampleHeight = 22;
    static constexpr double kTileSpacing = 8;
    static constexpr double kCornerRadius = 6;
    static constexpr double kLightWhite = 0.93;
    static constexpr double kDarkWhite = 0.16;
    static constexpr double kSelectedRingWidth = 2;
    static constexpr double kRingOpacity = 0.3;

    ui::Binding<MenuBarSymbol> selection;
    SymbolPictures pictures;

    ui::View body() const;
};

}  // namespace ombrix
