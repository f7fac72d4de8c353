#include <gtest/gtest.h>

#include "peek_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace peek_narrowing_test {

using testing::LogCapture;

// Peeks below macOS 26 with a front app whose menus leave room right of them, so that the narrowing tier
// is tried once the direct moves gave up.
class PeekNarrowingTest : public testing::PeekWorldTest {
protected:
    const std::string notes = std::string(kNotes) + "/idx:0";
    const std::string weather = std::string(kWeather) + "/idx:0";

    void buildWithMenus(double weatherLength = -1) {
        if (weatherLength >= 0) {
            target.hiddenBundleIDs = {"com.example.dot"};
        }
        buildPeekWorld(15, [&](testing::WorldBuilder& builder) {
            builder.app(testing::AppBuilder("com.example.editor", "Editor").regular({"File", "Edit", "View"}))
                .front("com.example.editor");
            if (weatherLength >= 0) {
                // A tiny icon of a fourth app, hidden next to the weather.
                builder.app(
                    testing::AppBuilder("com.example.dot", "Dot")
                        .agent()
                        .item(
                            testing::ItemBuilder().autosaveName("dot").length(weatherLength).position(600)));
            }
        });
        world->setDirectMoveLanding(SimDirectMoveLanding::never);
    }

    struct Run {
        std::optional<PeekOutcome> outcome;
        std::string line;
        std::vector<LogEntry> entries;
    };
    Run peekAt(const std::string& key) {
        LogCapture log(true);
        Run run;
        run.outcome = peek(key, seconds(6));
        run.entries = log.entries("separator");
        for (const LogEntry& entry : run.entries) {
            if (entry.message.starts_with("peek ")) {
                run.line = entry.message;
            }
        }
        return run;
    }
};

TEST_F(PeekNarrowingTest, TheNearestHiddenIconComesIntoViewAloneAndIsDragged) {
    buildWithMenus();
    const Run run = peekAt(notes);
    ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
    EXPECT_EQ(run.outcome->landing->tier, PeekTier::narrowing);
    EXPECT_EQ(run.outcome->landing->othersShownMilliseconds, std::nullopt);
    EXPECT_NE(run.line.find("; narrowed, settled "), std::string::npos) << run.line;
    EXPECT_EQ(mechanism->peekCapability()->counts().narrowing, 1);
    EXPECT_TRUE(mechanism->isExpanded());
    EXPECT_FALSE(icon("weather").isOnScreen);
}

TEST_F(PeekNarrowingTest, AnotherHiddenIconNearerTheDividerIsSeenSoTheCollapseFollows) {
    buildWithMenus();
    const Run run = peekAt(weather);
    ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
    EXPECT_EQ(run.outcome->landing->tier, PeekTier::collapse);
    EXPECT_NE(run.line.find("; not narrowing: another hidden icon lies nearer the separator; collapsed"),
              std::string::npos)
        << run.line;
}

TEST_F(PeekNarrowingTest, ANarrowingThatShowsAnotherHiddenIconSwitchesPeekNarrowingOff) {
    // Left to right: the dot, the weather, the notes. Once the notes stand beside the chevron, narrowing
    // for the weather leaves room for the dot, which is narrow enough to be drawn beside the menus.
    buildWithMenus(0);
    ASSERT_EQ(peekAt(notes).outcome->landing->tier, PeekTier::narrowing);
    const Run run = peekAt(weather);
    ASSERT_TRUE(run.outcome) << run.line;
    EXPECT_NE(run.line.find("; a narrowing for a peek showed another hidden icon; collapsing; collapsed"),
              std::string::npos)
        << run.line;
    EXPECT_EQ(mechanism->peekCapability()->narrowingOff(),
              "a narrowing for a peek showed another hidden icon");
    int latchLines = 0;
    for (const LogEntry& entry : run.entries) {
        if (entry.message ==
            "peeks collapse until Ombrix starts again: a narrowing for a peek showed another "
            "hidden icon") {
            ++latchLines;
            EXPECT_EQ(entry.level, LogLevel::defaultLevel);
        }
    }
    EXPECT_EQ(latchLines, 1);

    // The next peek does not narrow, and says why.
    const Run next = peekAt("com.example.dot/idx:0");
    EXPECT_NE(next.line.find("; not narrowing: a narrowing for a peek showed another hidden icon; collapsed"),
              std::string::npos)
        << next.line;
    for (const LogEntry& entry : next.entries) {
        EXPECT_FALSE(entry.message.starts_with("peeks collapse until"));
    }
}

}  // namespace peek_narrowing_test
}  // namespace
}  // namespace ombrix
