// Selectable text: a drag selects, ⌘C copies what is selected of the whole text, even where it shows cut.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_pasteboard.h"
#include "platform/application.h"
#include "platform/pasteboard.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/platform_environment.h"
#include "ui/primitives.h"
#include "ui/selectable_text.h"
#include "ui/text_layout.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace selectable_text_test {

// With the harness's fixed-advance measurer a character of the default font is 7.8 points wide.
constexpr double kAdvance = 7.8;
// Key codes the harness sends with the characters "a" and "c"; the select-all and copy steps pair
// each one with the command flag.
constexpr uint16_t kKeyA = 0;
constexpr uint16_t kKeyC = 8;

class SelectableTextTest : public testing::RuntimeTest {
protected:
    // Every harness in this suite shares the fixture's pasteboard through the environment, so
    // whatever the selectable text copies can be read back from `pasteboard`; scale 1 keeps points
    // and pixels equal.
    ViewHarness::Options options() {
        ViewHarness::Options options;
        options.size = {300, 80};
        options.scale = 1;
        options.environment.set(pasteboardKey, std::shared_ptr<Pasteboard>(pasteboard));
        return options;
    }

    // A point `characters` characters into the shown text.
    static Point at(const ViewNode& text, double characters) {
        // Steps from the frame's left edge at the fixed advance, along the vertical middle: 2
        // characters in is minX + 15.6.
        return Point{text.frame().minX() + characters * kAdvance, text.frame().midY()};
    }

    bool copy(ViewHarness& harness) { return harness.key(kKeyC, "c", ModifierFlag::command); }

    // The tests read contents for the last string written and count for how many writes there have
    // been.
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
};

TEST_F(SelectableTextTest, ADragSelectsAndCommandCCopiesTheSelection) {
    ViewHarness harness(
        vstack({selectableText("~/Applications/Tallytime.app"), text("below")}).frame(280, std::nullopt),
        options());
    ViewNode line = harness.root().findAllKind("SelectableText").front();
    harness.drag(at(line, 2), at(line, 14));
    line = harness.root().findAllKind("SelectableText").front();
    // The selection reads as start,length: dragging from 2 to 14 characters covers 12, the word
    // Applications after the leading ~/.
    EXPECT_EQ(line.property("selection"), "2,12");
    EXPECT_TRUE(copy(harness));
    EXPECT_EQ(pasteboard->contents, "Applications");

    // ⌘A selects the whole text, so the second copy writes the full string and brings the write
    // count to 2.
    EXPECT_TRUE(harness.key(kKeyA, "a", ModifierFlag::command));
    EXPECT_TRUE(copy(harness));
    EXPECT_EQ(pasteboard->contents, "~/Applications/Tallytime.app");
    EXPECT_EQ(pasteboard->count, 2);
}

TEST_F(SelectableTextTest, NothingSelectedCopiesNothingAndOtherKeysPassOn) {
    ViewHarness harness(selectableText("com.example.clipstack").frame(280, std::nullopt), options());
    const ViewNode line = harness.root().findAllKind("SelectableText").front();
    // A click only places the insertion point, so the selection is empty.
    harness.click(at(line, 3));
    // ⌘C is still taken by the text, but with nothing selected it writes nothing: contents stay
    // empty and count stays 0.
    EXPECT_TRUE(copy(harness));
    EXPECT_EQ(pasteboard->contents, std::nullopt);
    EXPECT_EQ(pasteboard->count, 0);
    // Plain C, and C with both command and option, are not copies and are reported unhandled.
    EXPECT_FALSE(harness.key(kKeyC, "c"));
    EXPECT_FALSE(harness.key(kKeyC, "c", ModifierFlag::command | ModifierFlag::option));
}

TEST_F(SelectableTextTest, ASelectionOverTheEllipsisCopiesTheHiddenMiddle) {
    // 20 characters of room for 30: the middle is cut.
    ViewHarness harness(selectableText("/Users/ada/Applications/Clip.app")
                            .lineLimit(1)
                            .truncationMode(TruncationMode::middle)
                            .frame(20 * kAdvance, std::nullopt),
                        options());
    const ViewNode line = harness.root().findAllKind("SelectableText").front();
    ASSERT_EQ(line.property("truncated"), "true");
    // 30 characters in lies past the 20 the frame shows, so the drag runs over the ellipsis to the
    // end of the shown line; the copy maps that span back to the whole source string.
    harness.drag(at(line, 0), at(line, 30));
    EXPECT_TRUE(copy(harness));
    EXPECT_EQ(pasteboard->contents, "/Users/ada/Applications/Clip.app");
}

TEST(ShownToSourceOffsetsTest, MapsEveryLayoutBackToTheSource) {
    struct Case {
        std::string shown;
        std::string source;
        std::size_t shownOffset;
        std::size_t sourceOffset;
    };
    // There is one offset per byte boundary of the shown string, end included, and the last always
    // maps to the end of the source. The ellipsis takes three bytes, so in abc… shown offset 3
    // sits before it and maps to 3, while offset 6 after it maps to 8; in ab…gh offset 5 maps to
    // 6, where gh starts. A line break shown for two spaces maps past both (4 to 5); one put
    // between letters adds nothing (5 to 4).
    const std::vector<Case> cases = {
        {"Clip", "Clip", 4, 4},           {"abc…", "abcdefgh", 6, 8},
        {"abc…", "abcdefgh", 3, 3},       {"…fgh", "abcdefgh", 3, 5},
        {"…fgh", "abcdefgh", 4, 6},       {"ab…gh", "abcdefgh", 5, 6},
        {"ab…gh", "abcdefgh", 6, 7},      {"one\ntwo", "one  two", 4, 5},
        {"abcd\nefgh", "abcdefgh", 5, 4}, {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::size_t> offsets = shownToSourceOffsets(c.shown, c.source);
        ASSERT_EQ(offsets.size(), c.shown.size() + 1) << c.shown;
        EXPECT_EQ(offsets[c.shownOffset], c.sourceOffset) << c.shown << " @ " << c.shownOffset;
        EXPECT_EQ(offsets.back(), c.source.size()) << c.shown;
    }
}

}  // namespace selectable_text_test
}  // namespace
}  // namespace ombrix::ui
