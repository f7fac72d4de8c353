// What a symbol view needs from the platform's symbol library: the size of a named symbol at a point
// size and weight, and drawing it into a canvas.
//
// A symbol is drawn in up to three layers: `colors.primary` for its main shape and `secondary` and
// `tertiary` for the others (the view works them out from the rendering mode: all the foreground colour
// when monochrome, the foreground at falling opacities when hierarchical); a multicolour symbol uses its
// own colours and ignores them. A source is shared by many views and used on the main thread only.
#pragma once

#include <optional>
#include <string_view>

#include "render/canvas.h"
#include "render/color.h"
#include "render/font.h"
#include "ui/environment_values.h"

namespace ombrix::ui {

struct SymbolConfiguration {
    double pointSize = render::Font::kDefaultSize;
    render::FontWeight weight = render::FontWeight::regular;
    SymbolRenderingMode renderingMode = SymbolRenderingMode::monochrome;

    bool operator==(const SymbolConfiguration&) const = default;
};

struct SymbolColors {
    render::Color primary;
    render::Color secondary;
    render::Color tertiary;
};

class SymbolSource {
public:
    virtual ~SymbolSource() = default;

    // The symbol's size in points, or none when there is no such symbol.
    virtual std::optional<Size> size(std::string_view name,
                                     const SymbolConfiguration& configuration) const = 0;
    // Draws the symbol filling `rect`; false (and nothing drawn) when there is no such symbol.
    virtual bool draw(render::Canvas& canvas, std::string_view name, const Rect& rect,
                      const SymbolConfiguration& configuration, const SymbolColors& colors) const = 0;
};

}  // namespace ombrix::ui
