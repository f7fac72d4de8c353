#include "pictures/glyph_extractor.h"

namespace ombrix::GlyphExtractor {

std::string_view rawValue(BarTone tone) {
    return tone == BarTone::dark ? "dark" : "light";
}

std::optional<BarTone> parseBarTone(std::string_view raw) {
    if (raw == "dark")
        return BarTone::dark;
    if (raw == "light")
        return BarTone::light;
    return std::nullopt;
}

}  // namespace ombrix::GlyphExtractor
