// PanelPictureRules: what a hidden app's panel cell shows, and what the per-app editor says under its
// picture tiles, from the person's choice, the panel-wide icon source and what exists right now.
//
// The callers find every fact out (a captured picture, a bundle picture, the Screen Recording
// permission, whether a chosen symbol or stored copy exists) and pass it in: nothing here reads the
// disk, the screen, the clock or a setting. Pure; any thread.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/icon_choice.h"
#include "config/preference_choices.h"
#include "menubar/os_version_flags.h"

namespace ombrix {

// What to draw for a cell. `symbol`, `emoji` and `image` carry their text (the symbol name, one
// character, the stored file name); the custom icon renderer draws them. The captured glyph and the app
// icon come from the caller's picture provider.
struct PanelPicture {
    enum class Kind { symbol, emoji, image, capturedGlyph, appIcon };

    Kind kind = Kind::appIcon;
    std::string value;

    static PanelPicture symbol(std::string name) { return {Kind::symbol, std::move(name)}; }
    static PanelPicture emoji(std::string character) { return {Kind::emoji, std::move(character)}; }
    static PanelPicture image(std::string storedName) { return {Kind::image, std::move(storedName)}; }
    static PanelPicture capturedGlyph() { return {Kind::capturedGlyph, {}}; }
    static PanelPicture appIcon() { return {Kind::appIcon, {}}; }

    // The picture keeps its own colours (it is not drawn as a template).
    bool isFullColour() const;

    auto operator<=>(const PanelPicture&) const = default;
};

enum class PanelPictureCaption {
    samePanelMenuBar,
    samePanelApp,
    noScreenRecording,
    noPicture,
    noPicture26,
    symbolUnavailable,
    imageMissing,
    none,
};

namespace PanelPictureRules {

struct Input {
    // The running macOS: whether a missing picture is taken when the icon next shows.
    OSVersionFlags osVersion;
    // The person's stored choice for the app; none when nothing is stored.
    std::optional<IconChoice> icon;
    PanelIconSource iconSource = PanelIconSource::menuBarIcon;
    // A picture of the app's own menu bar icon, captured from the screen, is cached.
    bool hasCapturedGlyph = false;
    bool screenRecordingGranted = false;
    // Filled only for a choice of their own kind; true otherwise.
    bool symbolExists = true;
    bool imageCopyExists = true;
    // A glyph read from the app's bundle; set only without a captured glyph.
    bool hasBundlePicture = false;

    bool operator==(const Input&) const = default;
};

PanelPicture picture(const Input& input);
PanelPictureCaption caption(const Input& input);

// The three emoji presentation tests over the scalars of `text`: a keycap or emoji selector; a text
// selector; a scalar with the Emoji_Presentation property. False for the empty text.
bool hasEmojiSelector(std::string_view text);
bool hasTextSelector(std::string_view text);
bool hasEmojiPresentation(std::string_view text);

}  // namespace PanelPictureRules

}  // namespace ombrix

template <>
struct std::hash<ombrix::PanelPicture> {
    std::size_t operator()(const ombrix::PanelPicture& picture) const noexcept;
};
