/*
 * Checks that PersonaliseNameRules::describedChoice reports the choice behind the picture a panel
 * really shows, given the stored kind, the stored value and the resolved PanelPicture. When the
 * picture is a fallback of another kind, the row names that fallback's kind and drops the stored
 * value. When the picture is of the stored kind, the stored kind and value come back unchanged,
 * even where the picture differs from the value, as with emoji "b" shown for stored "ab".
 */
#include "custom-icons/described_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ombrix {
namespace {
namespace described_choice_test {

using Kind = IconChoice::Kind;

TEST(DescribedChoiceTest, ARowDescribesThePictureItReallyShows) {
    // Each row holds a label, the stored kind and value, the picture resolved for them, and the
    // IconChoice the row should describe.
    const struct {
        const char* name;
        Kind kind;
        std::optional<std::string> value;
        PanelPicture picture;
        IconChoice expected;
    } cases[] = {
        {"a symbol this macOS lacks shows the app icon",
         Kind::symbol,
         "lightbulb.fill",
         PanelPicture::appIcon(),
         {Kind::appIcon, std::nullopt}},
        {"a gone copy shows the captured glyph",
         Kind::image,
         "X.png",
         PanelPicture::capturedGlyph(),
         {Kind::menuBarIcon, std::nullopt}},
        {"a stored app icon keeps its value",
         Kind::appIcon,
         "kept",
         PanelPicture::appIcon(),
         {Kind::appIcon, "kept"}},
        {"a stored menu bar icon resolved to the glyph keeps its value",
         Kind::menuBarIcon,
         "kept",
         PanelPicture::capturedGlyph(),
         {Kind::menuBarIcon, "kept"}},
        {"a stored menu bar icon without a picture shows the app icon",
         Kind::menuBarIcon,
         "kept",
         PanelPicture::appIcon(),
         {Kind::appIcon, std::nullopt}},
        {"a symbol as stored",
         Kind::symbol,
         "star.fill",
         PanelPicture::symbol("star.fill"),
         {Kind::symbol, "star.fill"}},
        {"an emoji as stored, not as chosen from it",
         Kind::emoji,
         "ab",
         PanelPicture::emoji("b"),
         {Kind::emoji, "ab"}},
        {"an image as stored", Kind::image, "X.png", PanelPicture::image("X.png"), {Kind::image, "X.png"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonaliseNameRules::describedChoice(c.kind, c.value, c.picture), c.expected) << c.name;
    }
}

}  // namespace described_choice_test
}  // namespace
}  // namespace ombrix
