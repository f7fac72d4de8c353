// Showing a hidden icon alone before it is pressed on macOS 27, the draw waits around it, and pressing
// the icon while hidden.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_alone_test {

using testing::HoldsTest;
using testing::kHeldApp;
using PlacementKind = AlonePlacement::Kind;

class AloneTest : public HoldsTest {
public:
    // Reads the icon's live state first, then hands that reading to the hidden-press strategy's
    // placement; each await drives its task on the virtual clock.
    AlonePlacement place(OpenAttempt& a) {
        std::optional<OpenerReads::LiveItem> live = await(reads()->liveItem(a.item));
        return await(own->pressHidden().placeAlone(a, live));
    }
    // Places the icon once, so that its solo frame is known, and lets hiding take it back.
    void placeOnce() {
        // A 100 ms drawing delay falls well inside the 500 ms wait, so this placement succeeds.
        drawsAfter(milliseconds(100));
        OpenAttempt a = attempt();
        AlonePlacement placed = place(a);
        ASSERT_EQ(placed.kind, PlacementKind::placed);
        // Ending the lease and waiting 2 s lets hiding take the icon back. The solo frame stays
        // remembered, and the log is cleared so a later case sees only its own lines.
        placed.lease->end("test");
        advance(seconds(2));
        ASSERT_FALSE(drawn());
        log.clear();
    }
};

TEST_F(AloneTest, ShowsTheIconAloneUntilDrawnAndRemembersItsFreshFrame) {
    makeHidden();
    // The icon is only drawn 100 ms into the lease, so drawnAt must come strictly after the start
    // of the placement.
    drawsAfter(milliseconds(100));
    preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
    OpenAttempt a = attempt();
    const Instant began = now();
    AlonePlacement placed = place(a);
    ASSERT_EQ(placed.kind, PlacementKind::placed);
    ASSERT_TRUE(placed.lease && placed.lease->isActive());
    EXPECT_TRUE(drawn());
    EXPECT_EQ(placed.lease->bundleIDs(), std::set<std::string>{"com.example.a"});
    EXPECT_FALSE(placed.lease->showsEverything());
    // Drawn during the wait: since then.
    ASSERT_TRUE(placed.lease->drawnAt());
    EXPECT_GT(*placed.lease->drawnAt(), began);
    EXPECT_TRUE(a.placed);
    EXPECT_FALSE(a.placementFellBack);
    // The remembered solo frame must equal the icon's frame as it is drawn now.
    ASSERT_TRUE(own->pressHidden().soloFrames().contains(a.item.id));
    EXPECT_EQ(own->pressHidden().soloFrames().at(a.item.id), *itemFrame());
    // The lease's start and end lines are filtered out, so the placement writes exactly one line
    // of its own.
    const Strings lines = ownLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].starts_with("open com.example.a: shown alone first, so its menu opens beside it: drawn "))
        << lines[0];
    EXPECT_TRUE(lines[0].find(" ms after, its frame fresh after ") != std::string::npos) << lines[0];
    EXPECT_TRUE(endReasons().empty());
}

TEST_F(AloneTest, AnIconDrawnAtTheFirstLookSaysItAlreadyWas) {
    makeHidden();
    preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
    // Unhiding the app and waiting 2 s gets the icon drawn before the placement begins, which
    // exercises the "already was" path.
    preferences->setHidden("com.example.a", false);
    advance(seconds(2));
    ASSERT_TRUE(drawn());
    log.clear();
    OpenAttempt a = attempt();
    const Instant before = now();
    AlonePlacement placed = place(a);
    ASSERT_EQ(placed.kind, PlacementKind::placed);
    // No sighting known: drawn since 1 s before.
    EXPECT_EQ(*placed.lease->drawnAt(), before - seconds(1));
    // It counts as drawn 0 ms after the lease, and its frame becomes fresh 30 ms later.
    EXPECT_EQ(ownLines(),
              Strings{"open com.example.a: shown alone first, so its menu opens beside it: drawn 0 ms "
                      "after (it already was), its frame fresh after 30 ms"});
}

TEST_F(AloneTest, FallsBackWhenNotDrawnInTime) {
    struct Case {
        const char* name;
        std::optional<Duration> delay;  // none: never drawn
    };
    // Both cases miss the 500 ms window: one draws at 1500 ms and the other never does. Either way
    // the lease ends with the same reason, and the press falls back to the icon's old place.
    for (const Case& c : {Case{"a late drawer", milliseconds(1500)}, Case{"never drawn", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // makeHidden rebuilds the world for each case, so no state carries over from the one
        // before.
        makeHidden();
        drawsAfter(c.delay);
        preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
        OpenAttempt a = attempt();
        AlonePlacement placed = place(a);
        EXPECT_EQ(placed.kind, PlacementKind::notPlaced);
        EXPECT_TRUE(a.placementFellBack);
        EXPECT_EQ(endReasons(), Strings{"not drawn in time to place it"});
        EXPECT_EQ(
            ownLines(),
            Strings{"open com.example.a: not drawn within 500 ms of showing it alone; pressed where it was"});
        EXPECT_FALSE(a.placed);
    }
}

TEST_F(AloneTest, DecidesWhetherToShowTheIconAlone) {
    struct Case {
        const char* name;
        std::function<void(AloneTest&, OpenAttempt&)> arrange;
        PlacementKind expected;
    };
    const Case cases[] = {
        {"everything is revealed anyway", [](AloneTest&, OpenAttempt& a) { a.revealsEverything = true; },
         PlacementKind::notPlaced},
        {"a self-placing app",
         [](AloneTest& t, OpenAttempt&) { t.strategies->setSelfPlacing(false, "COM.example.a"); },
         PlacementKind::notPlaced},
        {"an unsettled drawn state", [](AloneTest& t, OpenAttempt&) { t.unsettled = true; },
         PlacementKind::placed},
        {"a drawn read that is not complete",
         [](AloneTest& t, OpenAttempt&) {
             // Faulting AXPosition on the first drawn icon that is not the held app makes the read
             // of the drawn icons incomplete, so the placement is declined.
             for (const SimStatusItemView& view : t.world->screen().items) {
                 if (view.ownerPID != kHeldApp && view.isOnScreen) {
                     t.world->setWrapperFault(view.id, "AXPosition", AXError::cannotComplete);
                     break;
                 }
             }
         },
         PlacementKind::notPlaced},
        {"under the chevron with no solo frame known", [](AloneTest&, OpenAttempt&) {},
         PlacementKind::placed},
        {"always shown alone",
         [](AloneTest& t, OpenAttempt&) {
             // Even with a solo frame already known, the showsIcon style places the icon again.
             t.placeOnce();
             t.preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
         },
         PlacementKind::placed},
        {"its solo frame, chained to the drawn icons", [](AloneTest& t, OpenAttempt&) { t.placeOnce(); },
         PlacementKind::notPlaced},
        {"a solo frame half a point off",
         [](AloneTest& t, OpenAttempt&) {
             // A reported offset of half a point makes the remembered solo frame disagree with the
             // drawn icons, so the icon is placed again.
             t.placeOnce();
             t.world->setReportedFrameOffset(t.heldItemID(), Point{0.5, 0});
         },
         PlacementKind::placed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHidden();
        drawsAfter(milliseconds(100));
        // The member persists across cases, and makeHidden does not reset it, so the unsettled
        // case would otherwise leak into the cases after it.
        unsettled = false;
        OpenAttempt a = attempt();
        c.arrange(*this, a);
        // Clearing after the arrangement means endReasons only reflects the placement under test.
        log.clear();
        AlonePlacement placed = place(a);
        EXPECT_EQ(placed.kind, c.expected);
        // A lease exists exactly when the placement succeeded.
        EXPECT_EQ(placed.lease != nullptr, c.expected == PlacementKind::placed);
        if (c.expected == PlacementKind::notPlaced) {
            // A placement that is declined up front ends no lease and does not count as a
            // fallback.
            EXPECT_TRUE(endReasons().empty());
            EXPECT_FALSE(a.placementFellBack);
        }
        if (placed.lease) {
            // The lease is ended so that its hold does not outlive this case.
            placed.lease->end("test");
        }
    }
}

TEST_F(AloneTest, BelowMacOS27NothingIsShownAlone) {
    // On macOS 26 the placement is declined before it logs any open line.
    makeHolds(26);
    OpenAttempt a = attempt();
    EXPECT_EQ(place(a).kind, PlacementKind::notPlaced);
    EXPECT_TRUE(log.entries("open").empty());
}

TEST_F(AloneTest, ACancelledPlacementEndsItsLease) {
    makeHidden();
    // The icon is never drawn, so cancelling at 200 ms interrupts the 500 ms wait. The extra
    // second lets the task deliver its cancelled result, and the lease is ended with "cancelled".
    drawsAfter(std::nullopt);
    preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
    OpenAttempt a = attempt();
    std::optional<AlonePlacement> placed;
    TaskHandle running = spawn(
        [](AloneTest* test, OpenAttempt* at) -> Task<AlonePlacement> {
            // The placement is given no live reading here.
            co_return co_await test->own->pressHidden().placeAlone(*at, std::nullopt);
        }(this, &a),
        [&](AlonePlacement value) { placed = std::move(value); });
    advance(milliseconds(200));
    running.cancel();
    advance(seconds(1));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->kind, PlacementKind::cancelled);
    EXPECT_EQ(endReasons(), Strings{"cancelled"});
}

TEST_F(AloneTest, SpotlightIsRevealedForItsPlacementWithoutChecks) {
    makeHidden();
    drawsAfter(std::nullopt);
    // The held icon reports itself as the Spotlight system item. No showsIcon style is set, yet a
    // placement is still tried.
    heldSystemID = "system:spotlight";
    OpenAttempt a = attempt();
    AlonePlacement placed = place(a);
    // Not drawn within its 500 ms: the reveal's own reason, and the placement fell back.
    EXPECT_EQ(placed.kind, PlacementKind::notPlaced);
    EXPECT_TRUE(a.placementFellBack);
    EXPECT_EQ(endReasons(), Strings{"not drawn after its lease"});
}

TEST_F(AloneTest, DrawnSinceAndTheFreshFrameNote) {
    makeHidden();
    const Instant at = now();
    // Without the drawn flag, the result is now. With the flag and no sighting, it is one second
    // earlier.
    EXPECT_EQ(own->pressHidden().drawnSince(false, appItem()), at);
    EXPECT_EQ(own->pressHidden().drawnSince(true, appItem()), at - seconds(1));
    // Drawn before the wait: since the pictures first saw it, when they know.
    firstSeen = at - milliseconds(250);
    // A known first sighting replaces that one-second guess, but only when the flag is set.
    EXPECT_EQ(own->pressHidden().drawnSince(true, appItem()), at - milliseconds(250));
    EXPECT_EQ(own->pressHidden().drawnSince(false, appItem()), at);
    // 12.5 ms is rounded to the nearest millisecond, giving 13.
    EXPECT_EQ(PressHiddenStrategy::freshFrameNote(std::chrono::microseconds(12500)),
              "its frame fresh after 13 ms");
}

TEST_F(AloneTest, RetiresAnUndrawnIconOnlyWhenTheCatalogNoLongerListsIt) {
    struct Case {
        const char* name;
        bool revealsEverything;
        bool listed;
        bool retired;
    };
    const Case cases[] = {
        {"everything revealed", true, false, false},
        {"still listed", false, true, false},
        {"unlisted", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHidden();
        OpenAttempt a = attempt();
        a.revealsEverything = c.revealsEverything;
        if (c.listed) {
            // Scripting one reading and scanning makes the catalog list the app's icon.
            readings->script.push_back(testing::reading({a.item}));
            catalog->requestScan("test", false);
            advance(seconds(1));
            ASSERT_EQ(catalog->snapshot().items.size(), 1u);
        }
        // An icon is retired only when it is unlisted and the open does not reveal everything.
        // Retiring marks the attempt and adds the app's PID to the catalog's undrawn unlisted set.
        begin(own->revealThenClick().retireIfUnlisted(a));
        EXPECT_EQ(a.isRetiredUnlisted, c.retired);
        EXPECT_EQ(catalog->undrawnUnlistedPIDs().contains(kHeldApp), c.retired);
    }
}

}  // namespace item_opener_alone_test
}  // namespace
}  // namespace ombrix
