/*
 * Checks the static text helpers of SeparatorMechanism that turn frames, status windows, move
 * subjects and unreachable states into diagnostic strings, and its choice of the display under a
 * frame's right end. Each test passes fixed rectangles, windows and layouts straight to these
 * functions and compares the strings, with no runtime or simulated world. The cases pin down the
 * rules: coordinates are cut toward zero to whole points, zero-sized, null, infinite or absent
 * frames read as "no frame", and items that belong to the system are described but never named.
 */
#include <gtest/gtest.h>

#include <limits>

#include "separator/separator_mechanism.h"

namespace ombrix {
namespace {

// The first three cases show that coordinates are cut toward zero, not floored: 10.9 gives 10,
// -9812.6 gives -9812 rather than -9813, and -0.4 gives 0. A zero width, a zero height, a null
// rect, an infinite width and a missing frame each read as "no frame".
TEST(SeparatorTextsTest, FramesReadAsWholePointsOrNoFrame) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<Rect> frame;
        const char* text;
    };
    const Case cases[] = {
        {Rect{10.9, 0, 24.7, 22}, "x 10 w 24"}, {Rect{-9812.6, 0, 10016, 22}, "x -9812 w 10016"},
        {Rect{-0.4, 0, 30, 22}, "x 0 w 30"},    {Rect{10, 0, 0, 22}, "no frame"},
        {Rect{10, 0, 24, 0}, "no frame"},       {Rect::null(), "no frame"},
        {Rect{0, 0, infinity, 22}, "no frame"}, {std::nullopt, "no frame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorMechanism::frameText(c.frame), c.text);
    }
}

// A window reads as its on-screen flag, then x, y, w and h cut to whole points, so 10.9, 0.5 and
// 30.2 become 10, 0 and 30. Looked up by number, a number that no window in the list has reads
// "gone", and no number at all reads "not found by the last read".
TEST(SeparatorTextsTest, WindowsReadByNumberOrAsGone) {
    const std::vector<StatusWindow> windows{
        {7, 100, Rect{10.9, 0.5, 30.2, 24}, true},
        {8, 100, Rect{-9812, 0, 10016, 24}, false},
    };
    EXPECT_EQ(SeparatorMechanism::windowText(windows[0]), "on screen true, x 10 y 0 w 30 h 24");
    EXPECT_EQ(SeparatorMechanism::windowText(8, windows), "on screen false, x -9812 y 0 w 10016 h 24");
    EXPECT_EQ(SeparatorMechanism::windowText(9, windows), "gone");
    EXPECT_EQ(SeparatorMechanism::windowText(std::nullopt, windows), "not found by the last read");

    // Only the chevron's window number is set, so the separator's part takes the no-number
    // wording. The two parts are joined by "; " after the "bar out of view: " prefix.
    BarLayoutRead read;
    read.chevronWindowID = 7;
    EXPECT_EQ(
        SeparatorMechanism::barOutOfViewText(read, windows),
        "bar out of view: chevron's window on screen true, x 10 y 0 w 30 h 24; separator's window not found "
        "by the last read");
}

// The chosen display is the one that holds the frame's right end. 1400 + 40 = 1440 lands on the
// edge the two displays share and counts for the first. 1400 + 41 = 1441 falls in the second. A
// right end at -60 lies on no display, which gives nullopt.
TEST(SeparatorGeometryTest, FindsTheDisplayUnderTheRightEnd) {
    const std::vector<Rect> displays{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{1400, 0, 40, 24}, displays), displays[0]);
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{1400, 0, 41, 24}, displays), displays[1]);
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{-100, 0, 40, 24}, displays), std::nullopt);
}

}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {

// The chevron and plain app items read as their key, or "chevron", then x and w cut to whole
// points (700.8 gives 700). The wifi item's key is a system one. The pending item keeps an
// app-style key but has a system pendingUnit. Both read only "a system item". A key missing from
// the layout keeps its key and adds "no frame".
TEST(SeparatorTextsTest, SubjectsReadWithoutNamingSystemItems) {
    SeparatorLayout layout;
    layout.separator = Rect{900.4, 0, 24, 24};
    layout.chevron = Rect{1200, 0, 40, 24};
    layout.displays = {Rect{0, 0, 1440, 900}, Rect{1440, 0, 1920, 1080}};
    SeparatorLayout::Item app{"com.example.app/idx:0",
                              "com.example.app",
                              Rect{700.8, 0, 30, 24},
                              false,
                              false,
                              false,
                              std::nullopt};
    SeparatorLayout::Item wifi{
        "system:wifi/id:wifi", "system:wifi", Rect{650, 0, 30, 24}, false, false, false, std::nullopt};
    SeparatorLayout::Item pending{"com.apple.controlcenter/idx:3",
                                  "com.apple.controlcenter",
                                  Rect{600, 0, 30, 24},
                                  false,
                                  false,
                                  false,
                                  std::nullopt};
    pending.pendingUnit = "system:bluetooth";
    layout.items = {app, wifi, pending};

    struct Case {
        SeparatorMove::Subject subject;
        const char* text;
    };
    const Case cases[] = {
        {SeparatorMove::Subject::chevron(), "chevron x 1200 w 40"},
        {SeparatorMove::Subject::item(app.key), "com.example.app/idx:0 x 700 w 30"},
        {SeparatorMove::Subject::item(wifi.key), "a system item"},
        {SeparatorMove::Subject::item(pending.key), "a system item"},
        {SeparatorMove::Subject::item("gone/idx:0"), "gone/idx:0 no frame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorMechanism::subjectText(c.subject, layout), c.text);
    }
    // The unreachable text lists each subject in the given order. The separator frame follows
    // (900.4 gives 900), then every display as x and w. Parts are joined by "; " and the displays
    // among themselves by ", ".
    EXPECT_EQ(SeparatorMechanism::unreachableText(
                  {SeparatorMove::Subject::item(app.key), SeparatorMove::Subject::item(wifi.key)}, layout),
              "com.example.app/idx:0 x 700 w 30; a system item; separator x 900 w 24; displays x 0 w 1440, "
              "x 1440 w 1920");
    EXPECT_EQ(SeparatorMechanism::phaseText(true), "narrowing");
    EXPECT_EQ(SeparatorMechanism::phaseText(false), "collapse");
}

}  // namespace
}  // namespace ombrix
