/*
 * Turns the facts the caller gathered into the picture a panel cell shows and the caption under
 * the editor's tiles. Both picture and caption switch on the stored choice kind. A picture falls
 * back to the automatic answer when the choice cannot be honoured: a missing or empty symbol, an
 * emoji value with no visible character, or an inadmissible or absent copy. The automatic answer
 * follows the panel-wide icon source, and it uses the captured glyph only when some menu bar
 * picture exists. The file also holds the scalar tests for emoji presentation and the hash for
 * PanelPicture.
 */
#include "custom-icons/panel_picture_rules.h"

#include <vector>

#include "config/personalise_name_rules.h"
#include "custom-icons/personalise_image_rules.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kTextSelector = 0xFE0E;

// A captured glyph and a bundle glyph both count here, and either one resolves to the
// capturedGlyph kind.
bool hasMenuBarPicture(const PanelPictureRules::Input& input) {
    return input.hasCapturedGlyph || input.hasBundlePicture;
}

PanelPicture automaticPicture(const PanelPictureRules::Input& input) {
    // With the menuBarIcon source but no menu bar picture of either sort, the app icon is shown
    // instead.
    if (input.iconSource == PanelIconSource::menuBarIcon && hasMenuBarPicture(input)) {
        return PanelPicture::capturedGlyph();
    }
    return PanelPicture::appIcon();
}

PanelPictureCaption noPictureCaption(const PanelPictureRules::Input& input) {
    // A missing Screen Recording permission is named first. Otherwise the caption depends on
    // whether the running macOS takes a missing picture when the icon next shows.
    if (!input.screenRecordingGranted) {
        return PanelPictureCaption::noScreenRecording;
    }
    return input.osVersion.picturesHiddenIconsWhenShown() ? PanelPictureCaption::noPicture26
                                                          : PanelPictureCaption::noPicture;
}

PanelPictureCaption automaticCaption(const PanelPictureRules::Input& input) {
    // The appIcon source never reports a missing picture. The menu bar source falls to
    // noPictureCaption only when neither glyph exists.
    if (input.iconSource == PanelIconSource::appIcon) {
        return PanelPictureCaption::samePanelApp;
    }
    return hasMenuBarPicture(input) ? PanelPictureCaption::samePanelMenuBar : noPictureCaption(input);
}

// A stored name the store could hold: present, not empty, no "/" and no leading ".".
bool isAdmissibleStoredName(const std::optional<std::string>& value) {
    // For example, "a/b.png" fails for its slash and ".x.png" for its leading dot, while "x.png"
    // passes even though it is not in a copy's form.
    return value && !value->empty() && value->find('/') == std::string::npos && !value->starts_with('.');
}

bool hasSymbolValue(const PanelPictureRules::Input& input) {
    // symbolExists defaults to true, so the non-empty test is what sends an empty symbol name to
    // the fallback.
    return input.icon->value && !input.icon->value->empty() && input.symbolExists;
}

// The last character that is neither whitespace nor made only of control characters.
std::optional<std::string> chosenEmoji(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    // The scan runs from the end, so in "ab " the trailing space is skipped and "b" is chosen. A
    // value of only whitespace or control characters gives none, and the picture falls back.
    const std::vector<std::string_view> characters = unicode::characters(*value);
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (!unicode::isWhitespaceCharacter(*it) && PersonaliseNameRules::hasVisibleText(*it)) {
            return std::string(*it);
        }
    }
    return std::nullopt;
}

bool anyScalar(std::string_view text, auto&& test) {
    // The scan stops at the first scalar that passes. Empty text has no scalars, so it gives
    // false.
    for (char32_t scalar : unicode::scalars(text)) {
        if (test(scalar)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool PanelPicture::isFullColour() const {
    // An image counts as full colour unless its name is a one-colour copy name, so a name not in a
    // copy's form at all also counts as full colour.
    switch (kind) {
        case Kind::emoji:
            return PersonaliseNameRules::firstCharacterIsColourEmoji(value);
        case Kind::image:
            return !PersonaliseImageRules::isOneColourCopyName(value);
        case Kind::symbol:
        case Kind::capturedGlyph:
        case Kind::appIcon:
            return false;
    }
    // This is reached only for a value outside the enum's listed kinds.
    return false;
}

namespace PanelPictureRules {

PanelPicture picture(const Input& input) {
    // No stored choice, automatic and builtIn all take the automatic picture, which the panel-wide
    // icon source decides.
    if (!input.icon) {
        return automaticPicture(input);
    }
    switch (input.icon->kind) {
        case IconChoice::Kind::automatic:
        case IconChoice::Kind::builtIn:
            return automaticPicture(input);
        case IconChoice::Kind::menuBarIcon:
            // An explicit menuBarIcon choice falls back to the app icon, not to the automatic
            // picture.
            return hasMenuBarPicture(input) ? PanelPicture::capturedGlyph() : PanelPicture::appIcon();
        case IconChoice::Kind::appIcon:
            return PanelPicture::appIcon();
        case IconChoice::Kind::symbol:
            return hasSymbolValue(input) ? PanelPicture::symbol(*input.icon->value) : automaticPicture(input);
        case IconChoice::Kind::emoji:
            if (std::optional<std::string> emoji = chosenEmoji(input.icon->value)) {
                return PanelPicture::emoji(std::move(*emoji));
            }
            return automaticPicture(input);
        case IconChoice::Kind::image:
            // The name must pass the admissibility test and the caller must report the copy as
            // existing. An absent or empty name fails the first test.
            if (isAdmissibleStoredName(input.icon->value) && input.imageCopyExists) {
                return PanelPicture::image(*input.icon->value);
            }
            return automaticPicture(input);
    }
    return automaticPicture(input);
}

PanelPictureCaption caption(const Input& input) {
    if (!input.icon) {
        return automaticCaption(input);
    }
    switch (input.icon->kind) {
        case IconChoice::Kind::automatic:
        case IconChoice::Kind::builtIn:
            return automaticCaption(input);
        case IconChoice::Kind::menuBarIcon:
            // Where picture shows the app icon instead, the caption names the missing menu bar
            // picture.
            return hasMenuBarPicture(input) ? PanelPictureCaption::none : noPictureCaption(input);
        case IconChoice::Kind::appIcon:
        // An emoji choice gets no caption, even when its value had no visible character and the
        // picture fell back.
        case IconChoice::Kind::emoji:
            return PanelPictureCaption::none;
        case IconChoice::Kind::symbol:
            return hasSymbolValue(input) ? PanelPictureCaption::none : PanelPictureCaption::symbolUnavailable;
        case IconChoice::Kind::image:
            // This is the same test picture uses, so imageMissing appears exactly when the cell
            // fell back from the copy.
            return isAdmissibleStoredName(input.icon->value) && input.imageCopyExists
                       ? PanelPictureCaption::none
                       : PanelPictureCaption::imageMissing;
    }
    return PanelPictureCaption::none;
}

bool hasEmojiSelector(std::string_view text) {
    // The three tests differ only in the scalar predicate passed to anyScalar.
    return anyScalar(text, [](char32_t s) { return s == kKeycap || s == kEmojiSelector; });
}

bool hasTextSelector(std::string_view text) {
    return anyScalar(text, [](char32_t s) { return s == kTextSelector; });
}

bool hasEmojiPresentation(std::string_view text) {
    return anyScalar(text, [](char32_t s) { return unicode::isEmojiPresentation(s); });
}

}  // namespace PanelPictureRules

}  // namespace ombrix

std::size_t std::hash<ombrix::PanelPicture>::operator()(const ombrix::PanelPicture& picture) const noexcept {
    // The value's hash is mixed with the kind, so a symbol and an emoji with the same text usually
    // hash apart. Equal pictures, compared field by field through the defaulted comparison, always
    // hash equal.
    return std::hash<std::string>()(picture.value) * 31 + static_cast<std::size_t>(picture.kind);
}
