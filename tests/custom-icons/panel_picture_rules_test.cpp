/*
 * Tests PanelPictureRules, which turns one panel's facts into the picture it shows and a caption.
 * Those facts are its icon choice, icon source, whether a captured glyph or bundle picture exists,
 * Screen Recording permission, OS version, and whether a chosen symbol or image copy exists.
 * facts() sets a baseline, and each Facts builder returns an altered copy, so a chain changes one
 * fact per call. The first test checks picture and caption from the same input so the two stay in
 * step; the second checks which pictures count as full colour.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "custom-icons/panel_picture_rules.h"

namespace ombrix {
namespace {
namespace panel_picture_rules_test {

using Kind = IconChoice::Kind;
using Caption = PanelPictureCaption;

// A canonical UUID with the .png ending, the shape of a stored image copy; the -t form below is
// its one-colour variant, which isFullColour treats differently.
constexpr const char* kStored = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png";
constexpr const char* kStoredTemplate = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11-t.png";

// The facts of one case, changed from the defaults one at a time.
struct Facts {
    // Only the OS version is set here, to 15.0.0; every other field keeps Input's own default, and
    // each builder below flips a field in one direction only.
    PanelPictureRules::Input input{.osVersion = OSVersionFlags(OSVersion{15, 0, 0})};

    // The lambda captures value by reference and moves it into the icon; with calls it before
    // returning, so the reference is still alive.
    Facts choice(Kind kind, std::optional<std::string> value = std::nullopt) const {
        return with([&](PanelPictureRules::Input& i) { i.icon = IconChoice{kind, std::move(value)}; });
    }
    Facts appIcons() const {
        return with([](auto& i) { i.iconSource = PanelIconSource::appIcon; });
    }
    Facts glyph() const {
        return with([](auto& i) { i.hasCapturedGlyph = true; });
    }
    Facts bundle() const {
        return with([](auto& i) { i.hasBundlePicture = true; });
    }
    Facts noRecording() const {
        return with([](auto& i) { i.screenRecordingGranted = false; });
    }
    Facts major(int version) const {
        return with([&](auto& i) { i.osVersion = OSVersionFlags(OSVersion{version, 0, 0}); });
    }
    Facts noSymbol() const {
        return with([](auto& i) { i.symbolExists = false; });
    }
    Facts noImage() const {
        return with([](auto& i) { i.imageCopyExists = false; });
    }

    // Copies *this and edits the copy, so every builder stays const and earlier Facts in a chain
    // are never changed.
    template <class Change>
    Facts with(Change&& change) const {
        Facts copy = *this;
        change(copy.input);
        return copy;
    }
};

// Screen Recording is granted by default, so only cases that call noRecording() reach the
// noScreenRecording caption.
Facts facts() {
    Facts base;
    base.input.screenRecordingGranted = true;
    return base;
}

TEST(PanelPictureRulesTest, PictureAndCaptionAgreeForEveryChoice) {
    // These fall back to the app icon: a missing or empty symbol, an image name with a slash or a
    // leading dot, an image with no value or a gone copy, and emoji text made only of whitespace.
    // For emoji text the last visible one is shown, here the second of two before a trailing space
    // and newline.
    const struct {
        const char* name;
        Facts facts;
        PanelPicture picture;
        Caption caption;
    } cases[] = {
        {"no choice, app icons, a glyph", facts().appIcons().glyph(), PanelPicture::appIcon(),
         Caption::samePanelApp},
        {"no choice, only a bundle picture", facts().bundle(), PanelPicture::capturedGlyph(),
         Caption::samePanelMenuBar},
        {"no picture, no Screen Recording, 26", facts().noRecording().major(26), PanelPicture::appIcon(),
         Caption::noScreenRecording},
        {"no picture on 26", facts().major(26), PanelPicture::appIcon(), Caption::noPicture26},
        {"no picture on 27", facts().major(27), PanelPicture::appIcon(), Caption::noPicture},
        {"menu bar icon over app icons", facts().choice(Kind::menuBarIcon).appIcons().glyph(),
         PanelPicture::capturedGlyph(), Caption::none},
        {"built in is automatic", facts().choice(Kind::builtIn).bundle(), PanelPicture::capturedGlyph(),
         Caption::samePanelMenuBar},
        {"a symbol", facts().choice(Kind::symbol, "star"), PanelPicture::symbol("star"), Caption::none},
        {"a missing symbol", facts().choice(Kind::symbol, "star").noSymbol(), PanelPicture::appIcon(),
         Caption::symbolUnavailable},
        {"an empty symbol", facts().choice(Kind::symbol, ""), PanelPicture::appIcon(),
         Caption::symbolUnavailable},
        {"emoji of spaces", facts().choice(Kind::emoji, "  \n"), PanelPicture::appIcon(), Caption::none},
        {"the last visible emoji", facts().choice(Kind::emoji, "\U0001F600\U0001F680 \n"),
         PanelPicture::emoji("\U0001F680"), Caption::none},
        {"a stored image", facts().choice(Kind::image, kStored), PanelPicture::image(kStored), Caption::none},
        {"an image with a slash", facts().choice(Kind::image, "a/b.png"), PanelPicture::appIcon(),
         Caption::imageMissing},
        {"a hidden file image", facts().choice(Kind::image, ".b.png"), PanelPicture::appIcon(),
         Caption::imageMissing},
        {"an image without value", facts().choice(Kind::image), PanelPicture::appIcon(),
         Caption::imageMissing},
        {"a gone image copy", facts().choice(Kind::image, kStored).noImage(), PanelPicture::appIcon(),
         Caption::imageMissing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelPictureRules::picture(c.facts.input), c.picture) << c.name;
        EXPECT_EQ(PanelPictureRules::caption(c.facts.input), c.caption) << c.name;
    }
}

// The keycap emoji with U+FE0F counts as full colour, while the one with U+FE0E, plain text and
// empty text do not. An image is full colour unless its name is a stored UUID name ending in -t,
// so "not-a-uuid-t.png" still counts.
TEST(PanelPictureRulesTest, FullColourPicturesKeepTheirOwnColours) {
    const struct {
        PanelPicture picture;
        bool expected;
    } cases[] = {
        {PanelPicture::symbol("star"), false},
        {PanelPicture::emoji("1\uFE0F\u20E3"), true},
        {PanelPicture::emoji("\u263A\uFE0E"), false},
        {PanelPicture::emoji("a"), false},
        {PanelPicture::emoji(""), false},
        {PanelPicture::image(kStored), true},
        {PanelPicture::image(kStoredTemplate), false},
        {PanelPicture::image("not-a-uuid-t.png"), true},
        {PanelPicture::capturedGlyph(), false},
        {PanelPicture::appIcon(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.picture.isFullColour(), c.expected) << c.picture.value;
    }
}

}  // namespace panel_picture_rules_test
}  // namespace
}  // namespace ombrix
