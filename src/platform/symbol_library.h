// The system's symbol library: named line drawings ("wifi", "chevron.down", ...) that scale with a point
// size and weight like text.
//
// - A name may be missing on a macOS version (each release adds symbols): `hasSymbol` says whether the
//   running system has it; `naturalSize` and `image` then give none rather than a stand-in.
// - `naturalSize` is the size the symbol takes at a configuration, in points; it grows in proportion
//   to the point size.
// - `image` draws the symbol filling a box of the asked size in points at the asked scale (pixels per
//   point), in the tint's colours: monochrome draws every layer in `primary`, hierarchical and palette
//   draw the symbol's layers in `primary`, `secondary` and `tertiary`, multicolour uses the symbol's
//   own colours where it has them and `primary` elsewhere. A template picture is drawn with the tint
//   the caller works out from where it stands (the bar's text colour, the view's foreground).
//
// Thread-safe; the answers never change while the program runs.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

enum class SymbolWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class SymbolRendering { monochrome, hierarchical, multicolor, palette };

struct SymbolConfiguration {
    static constexpr double kDefaultPointSize = 13;

    double pointSize = kDefaultPointSize;
    SymbolWeight weight = SymbolWeight::regular;
    SymbolRendering rendering = SymbolRendering::monochrome;

    bool operator==(const SymbolConfiguration&) const = default;
};

// The colours of a symbol's layers; a monochrome symbol uses `primary` only.
struct SymbolTint {
    Rgba8 primary{0, 0, 0, 255};
    Rgba8 secondary{0, 0, 0, 255};
    Rgba8 tertiary{0, 0, 0, 255};
};

class SymbolLibrary {
public:
    virtual ~SymbolLibrary() = default;

    // Whether the running system has a symbol of this name.
    virtual bool hasSymbol(std::string_view name) const = 0;
    // The symbol's size in points at `configuration`; none when the system lacks the name or the point
    // size is not positive and finite.
    virtual std::optional<Size> naturalSize(std::string_view name,
                                            const SymbolConfiguration& configuration) const = 0;
    // The symbol filling `size` points at `scale`, tinted; none when the system lacks the name or the
    // size or scale is not positive and finite.
    virtual std::optional<Image> image(std::string_view name, const SymbolConfiguration& configuration,
                                       Size size, double scale, const SymbolTint& tint) const = 0;
};

}  // namespace ombrix
