// The simulated Mac's built-in symbols: small line drawings named as the system's symbol library names
// them ("wifi", "battery.75", "magnifyingglass", ...), drawn as masks.
//
// A symbol is drawn as an opaque black shape on transparency, square, in a box of the given size in
// points at the given scale; whoever draws it tints it (a template picture takes the bar's text colour).
// An unknown name draws a placeholder (a rounded square holding the name's first letter), so a scenario
// with a name the painter lacks still shows an icon. Pure functions; any thread (text in the
// placeholder needs the render layer's set-up, see render/render_setup.h).
#pragma once

#include <string_view>
#include <vector>

#include "runtime/image.h"

namespace ombrix::SymbolPainter {

// Whether `name` is drawn as itself rather than as the placeholder.
bool hasSymbol(std::string_view name);

// Every name drawn as itself.
std::vector<std::string_view> symbolNames();

// The symbol as a mask `pointSize` points square at `scale`; the empty image for a size or scale that
// is not positive and finite.
Image symbolMask(std::string_view name, double pointSize, double scale);

}  // namespace ombrix::SymbolPainter
