// PeekTier: how a peek brought a hidden icon beside the chevron. Stored and logged as its raw text.
#pragma once

#include <optional>
#include <string_view>

namespace ombrix {

enum class PeekTier {
    narrowing,     // the divider was narrowed, then the icon dragged
    direct,        // the icon's own window was moved
    collapse,      // the divider collapsed briefly, then the icon dragged
    alreadyShown,  // it already stood in place; nothing moved
};

// "narrowing", "direct move", "brief collapse", "already beside the chevron".
std::string_view rawValue(PeekTier tier);
// None for a text that names no tier.
std::optional<PeekTier> parsePeekTier(std::string_view raw);
// The tier as the opener's log lines name it: its raw text.
std::string_view logText(PeekTier tier);

}  // namespace ombrix
