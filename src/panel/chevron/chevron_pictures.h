// The chevron's pictures: the symbol for each menu bar symbol choice, closed and open; the symbol with
// a hole cut for the notification dot; and a picture widened for proxy pictures at its leading side.
//
// Main thread (the symbol library and the bundle's assets are read there). Pictures are drawn at 2x.
#pragma once

#include <optional>

#include "config/preference_choices.h"
#include "panel/chevron/chevron_count_image.h"
#include "platform/bundle.h"
#include "platform/symbol_library.h"

namespace ombrix::ChevronPictures {

inline constexpr double kScale = 2;
inline constexpr double kSymbolPointSize = 13;
// The hole around the dot.
inline constexpr double kDotHoleDiameter = 9;

// The picture for a symbol, closed or open. A missing asset falls back to the chevron symbol; none
// when even that symbol is missing.
std::optional<ChevronPicture> symbolImages(MenuBarSymbol symbol, bool open, const SymbolLibrary& symbols,
                                           const Bundles& bundles);
// The symbol with a transparent hole around the top-right corner, where the dot is drawn.
ChevronPicture withDotHole(const ChevronPicture& symbol);
// The picture with `width` points of room at its leading side.
ChevronPicture widened(const ChevronPicture& picture, double width);

}  // namespace ombrix::ChevronPictures
