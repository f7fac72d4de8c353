/*
 * Describes a stored icon choice by what its resolved picture shows: an app icon or captured glyph
 * overrides the stored kind, while a symbol, emoji or image keeps the choice as stored.
 */
#include "custom-icons/described_choice.h"

namespace ombrix::PersonaliseNameRules {

IconChoice describedChoice(IconChoice::Kind kind, const std::optional<std::string>& value,
                           const PanelPicture& picture) {
    const auto shownAs = [&](IconChoice::Kind shown) {
        // For example, a stored symbol that fell back to the app icon becomes appIcon with no
        // value.
        return IconChoice{shown, kind == shown ? value : std::nullopt};
    };
    switch (picture.kind) {
        case PanelPicture::Kind::appIcon:
            return shownAs(IconChoice::Kind::appIcon);
        case PanelPicture::Kind::capturedGlyph:
            return shownAs(IconChoice::Kind::menuBarIcon);
        case PanelPicture::Kind::symbol:
        case PanelPicture::Kind::emoji:
        case PanelPicture::Kind::image:
            break;
    }
    return IconChoice{kind, value};
}

}  // namespace ombrix::PersonaliseNameRules
