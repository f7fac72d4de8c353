#include <gtest/gtest.h>

#include <limits>

#include "separator/separator_mechanism.h"

namespace ombrix {
namespace {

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

TEST(SeparatorTextsTest, WindowsReadByNumberOrAsGone) {
    const std::vector<StatusWindow> windows{
        {7, 100, Rect{10.9, 0.5, 30.2, 24}, true},
        {8, 100, Rect{-9812, 0, 10016, 24}, false},
    };
    EXPECT_EQ(SeparatorMechanism::windowText(windows[0]), "on screen true, x 10 y 0 w 30 h 24");
    EXPECT_EQ(SeparatorMechanism::windowText(8, windows), "on screen false, x -9812 y 0 w 10016 h 24");
    EXPECT_EQ(SeparatorMechanism::windowText(9, windows), "gone");
    EXPECT_EQ(SeparatorMechanism::windowText(std::nullopt, windows), "not found by the last read");

    BarLayoutRead read;
    read.chevronWindowID = 7;
    EXPECT_EQ(
        SeparatorMechanism::barOutOfViewText(read, windows),
        "bar out of view: chevron's window on screen true, x 10 y 0 w 30 h 24; separator's window not found "
        "by the last read");
}

TEST(SeparatorGeometryTest, FindsTheDisplayUnderTheRightEnd) {
    const std::vector<Rect> displays{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{1400, 0, 40, 24}, displays), displays[0]);
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{1400, 0, 41, 24}, displays), displays[1]);
    EXPECT_EQ(SeparatorMechanism::displayUnderRightEnd(Rect{-100, 0, 40, 24}, displays), std::nullopt);
}

}  // namespace
}  // namespace ombrix
