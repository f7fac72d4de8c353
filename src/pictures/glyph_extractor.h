// GlyphExtractor: turns the picture of one menu bar item into the glyph the panel draws.
//
// Pure; may run on any thread.
#pragma once

#include <optional>
#include <string_view>

namespace ombrix::GlyphExtractor {

// The bar a coloured glyph was drawn for: `dark` when it is mostly light pixels, `light` when mostly
// dark ones. Shown on the other appearance, the glyph gets a backing of its bar's shade. Stored by its
// raw text.
enum class BarTone { dark, light };

// "dark" or "light".
std::string_view rawValue(BarTone tone);
// None for any other text.
std::optional<BarTone> parseBarTone(std::string_view raw);

}  // namespace ombrix::GlyphExtractor
