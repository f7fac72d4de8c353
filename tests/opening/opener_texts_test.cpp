/*
 * Checks the opener's text helpers and the order in which a system item's strategies are tried,
 * against exact expected strings and vectors. Evidence values are built by hand, one per kind: a
 * closed window, an app that answered, a begin without a window, and lists of windows. A flag
 * chooses the terse wording. The strategy order is checked for several item IDs and both flag
 * values.
 */
#include <gtest/gtest.h>

#include "opening/opener_texts.h"
#include "opening/system_item_order.h"
#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace opener_texts_test {

using Evidence = MenuSessionMonitor::Evidence;

// In the windows case the pids come out in ascending order, "97,812", from {812, 97}. The frame
// text rounds halves to the even neighbour, so 24.6 gives 25 and 220.5 gives 220.
TEST(OpenerTextsTest, EvidenceNotes) {
    Evidence closed;
    closed.didClose = true;
    Evidence answer;
    answer.isAppAnswer = true;
    answer.ownerPIDs = {4321};
    Evidence begin;
    begin.openedByBegin = true;
    Evidence windows;
    windows.windowIDs = {1, 2};
    windows.ownerPIDs = {812, 97};
    windows.frame = Rect{10.4, 24.6, 220.5, 300};
    Evidence three;
    three.windowIDs = {1, 2, 3};
    three.ownerPIDs = {5};
    three.frame = Rect{0, 0, 1, 1};
    struct Case {
        const char* name;
        Evidence evidence;
        bool terse;
        std::string expected;
    };
    const Case cases[] = {
        {"closed", closed, false, "its open window closed"},
        {"an answer", answer, false,
         "the app listed to answer for it launched or came to the front (pid 4321)"},
        {"an answer, quiet", answer, true, "no window"},
        {"a begin only", begin, false, "HIToolbox begin, no window"},
        {"windows", windows, false, "2 window(s) of pid 97,812, largest (10, 25, 220\u00d7300)"},
        {"windows, quiet", three, true, "3 window(s)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenerTexts::evidenceNote(c.evidence, c.terse), c.expected) << c.name;
    }
    // Halves round to even here too: 1.5 gives 2, and 2.49 gives 2. With the flag true the rect is
    // ignored and the text reads "(not named)".
    EXPECT_EQ(OpenerTexts::frameText(Rect{1.5, 2.49, 3, 4}, false), "(2, 2, 3\u00d74)");
    EXPECT_EQ(OpenerTexts::frameText(Rect{1, 2, 3, 4}, true), "(not named)");
}

TEST(OpenerTextsTest, CollapseSuffixAndTheUndrawnHint) {
    const Instant at{};
    // 12500 µs, that is 12.5 ms, reads as 13 ms.
    EXPECT_EQ(OpenerTexts::collapseSuffix(at, at + std::chrono::microseconds(12500)),
              ", 13 ms after the collapse");
    EXPECT_EQ(OpenerTexts::undrawnHint("Weather"),
              "The Weather icon did not appear in the menu bar, even with every icon shown, so its menu "
              "cannot open.");
}

TEST(SystemItemOrderTest, OnlySpotlightOnMacOS27IsPressedFirst) {
    using S = OpenStrategy;
    const std::vector<S> given{S::revealThenClick, S::pressHidden, S::revealForClick};
    const std::vector<S> pressedFirst{S::pressHidden, S::revealThenClick, S::revealForClick};
    // Only "system:spotlight" with the third argument false moves pressHidden to the front. Where
    // pressHidden is absent, as in the last check, it is inserted first.
    EXPECT_EQ(SystemItemOpening::order(given, "system:spotlight", false), pressedFirst);
    EXPECT_EQ(SystemItemOpening::order(given, "system:spotlight", true), given);
    EXPECT_EQ(SystemItemOpening::order(given, "system:wifi", false), given);
    EXPECT_EQ(SystemItemOpening::order(given, std::nullopt, false), given);
    EXPECT_EQ(SystemItemOpening::order({S::revealForClick}, "system:spotlight", false),
              (std::vector<S>{S::pressHidden, S::revealForClick}));
}

}  // namespace opener_texts_test
}  // namespace
}  // namespace ombrix
