// What the monitor tells the chevron: the badge, its tint, whether it takes the chevron's place, the
// names of the hidden apps with news, and the show-briefly window.
#include <gtest/gtest.h>

#include "monitor_fixture.h"
#include "notifications/notification_monitor.h"

namespace ombrix {
namespace {
namespace chevron_presentation_test {

using namespace std::chrono_literals;
using testing::MonitorTest;
using Presentation = NotificationMonitor::ChevronPresentation;

// Builds a running catalog entry whose id and bundle ID are the same string; the name given here
// is what the presentation lists for that owner.
MenuBarCatalog::CatalogApp namedApp(const std::string& id, const std::string& name) {
    MenuBarCatalog::CatalogApp app;
    app.id = id;
    app.identity.bundleID = id;
    app.identity.name = name;
    app.isRunning = true;
    return app;
}

// Every table row calls makeBadged, which rebuilds the monitor and world, so a change made by one
// row never reaches the next.
class PresentationTest : public MonitorTest {
public:
    // Mail ("App 10") and Notes ("App 9") hidden with badges 3 and 1; Chat hidden without one.
    void makeBadged(const SimScenario& scenario = threeApps().scenario()) {
        makeMonitor(scenario);
        catalogApps.set({namedApp("com.example.mail", "App 10"), namedApp("com.example.notes", "App 9")});
        // Chat gets no badge text, so of the three hidden apps only Mail and Notes feed counts and
        // names.
        badge("Mail", "3");
        badge("Notes", "1");
        start();
        hide({"com.example.mail", "com.example.notes", "com.example.chat"});
        // Ten seconds let the first readings' five-second baselines run out, so later changes
        // count as new rather than as baselines.
        advance(10s);
        // The last pass was just now.
        monitor->requestRead();
        runUntilIdle();
    }
    void settings(const std::function<void(NotificationSettings&)>& change) {
        preferences->editNotificationSettings(change);
        runUntilIdle();
    }
    const Presentation& presentation() const { return monitor->presentation(); }
    // "App 9" comes before "App 10" although a plain string comparison would put "App 10" first
    // ('1' sorts below '9'), so the expected order compares the numbers in the names by value.
    static const std::vector<std::string>& bothNames() {
        static const std::vector<std::string> names{"App 9", "App 10"};
        return names;
    }
};

TEST_F(PresentationTest, FollowsTheSettingsAndTheHidingState) {
    const struct {
        const char* name;
        std::function<void(PresentationTest&)> change;
        ChevronBadge badge;
        bool replacesChevron;
        std::vector<std::string> names;
    } cases[] = {
        {"the default dot; names by number", [](PresentationTest&) {}, ChevronBadge::dot(), false,
         bothNames()},
        {"indicator off",
         [](PresentationTest& t) {
             t.settings([](NotificationSettings& s) { s.indicator = ChevronIndicator::off; });
         },
         ChevronBadge::none(),
         false,
         {}},
        {"paused by the person",
         [](PresentationTest& t) {
             // A pause by the person blanks the badge and the names alike.
             t.hiding.set(HidingController::State::inactive(HidingController::PauseReason::userPaused()));
             t.runUntilIdle();
         },
         ChevronBadge::none(),
         false,
         {}},
        {"nothing to hide still signals",
         [](PresentationTest& t) {
             // A pause because nothing is left to hide still shows the dot and both names, unlike
             // a pause by the person.
             t.hiding.set(HidingController::State::inactive(HidingController::PauseReason::nothingToHide()));
             t.runUntilIdle();
         },
         ChevronBadge::dot(), false, bothNames()},
        {"a count of apps",
         [](PresentationTest& t) {
             // Two hidden apps carry a badge, Mail and Notes, so the count is 2, and the count
             // indicator takes the chevron's place.
             t.settings([](NotificationSettings& s) { s.indicator = ChevronIndicator::count; });
         },
         ChevronBadge::ofCount(2), true, bothNames()},
        {"a count of notifications",
         [](PresentationTest& t) {
             // With notifications as the source the badges are summed: Mail's 3 plus Notes' 1 give
             // 4.
             t.settings([](NotificationSettings& s) {
                 s.indicator = ChevronIndicator::countTemplate;
                 s.countSource = CountSource::notifications;
             });
         },
         ChevronBadge::ofTemplateCount(4), true, bothNames()},
        {"a count with nothing badged",
         [](PresentationTest& t) {
             t.settings([](NotificationSettings& s) { s.indicator = ChevronIndicator::count; });
             t.badge("Mail", std::nullopt);
             t.badge("Notes", std::nullopt);
             // Four seconds cover a pass at the two-second pace plus the further wait before a
             // cleared badge is believed; the count indicator still replaces the chevron while
             // showing nothing.
             t.advance(4s);
         },
         ChevronBadge::none(),
         true,
         {}},
        {"a dot switched off is neither counted nor named",
         [](PresentationTest& t) {
             // Notes' dot is off, so only Mail is counted (1) and only its name is listed.
             t.preferences->setShowsDot(false, "com.example.notes");
             t.settings([](NotificationSettings& s) { s.indicator = ChevronIndicator::count; });
         },
         ChevronBadge::ofCount(1),
         true,
         {"App 10"}},
        {"an owner the catalog lost is named by its id",
         [](PresentationTest& t) {
             // Mail leaves the catalog while still hidden and badged, so it is named by its bundle
             // id and listed after "App 9".
             t.catalogApps.set({namedApp("com.example.notes", "App 9")});
             t.runUntilIdle();
         },
         ChevronBadge::dot(),
         false,
         {"App 9", "com.example.mail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBadged();
        c.change(*this);
        EXPECT_EQ(presentation().badge, c.badge);
        EXPECT_EQ(presentation().replacesChevron, c.replacesChevron);
        EXPECT_EQ(presentation().names, c.names);
    }
}

TEST_F(PresentationTest, AnAppIconGivesWayToADotWhileADisplayIsMirrored) {
    // The second display is placed right of the first at x = 1440 and then flagged as mirrored.
    SimScenario mirrored =
        threeApps().display(1440, 900).display(1440, 900, 2, std::nullopt, Point{1440, 0}).scenario();
    mirrored.displays.back().mirrored = true;
    // With quietWhileMirroring on, the app-icon indicator falls back to a plain dot; with it off,
    // Mail's icon is expected.
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet while mirroring" : "not quiet");
        makeBadged(mirrored);
        settings([quiet](NotificationSettings& s) {
            s.indicator = ChevronIndicator::appIcon;
            s.quietWhileMirroring = quiet;
        });
        EXPECT_EQ(presentation().badge,
                  quiet ? ChevronBadge::dot() : ChevronBadge::appIcon("com.example.mail"));
    }
}

TEST_F(PresentationTest, ABriefBadgeGoesAfterItsWindowAndTheNamesStay) {
    const struct {
        std::optional<int64_t> briefSeconds;
        double window;
    } cases[] = {{std::nullopt, 5}, {0, 3}, {-2, 3}, {100, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        makeBadged();
        settings([&c](NotificationSettings& s) {
            s.showsBriefly = true;
            s.briefSeconds = c.briefSeconds;
        });
        // Mail's and Notes' badges were learned as baselines, so with showsBriefly on nothing
        // shows until a new notification arrives.
        EXPECT_EQ(presentation().badge, ChevronBadge::none()) << "no new notification yet";
        badge("Chat", "1");
        advance(2s);  // the pass that sees it
        ASSERT_EQ(monitor->newNotifications(), 1);
        EXPECT_EQ(presentation().badge, ChevronBadge::dot());
        // Half a second before the window ends the dot is still there; the next 0.55 s take it
        // 0.05 s past the window.
        advance(seconds(c.window - 0.5));
        EXPECT_EQ(presentation().badge, ChevronBadge::dot());
        // Its own timer ends it, whether or not a pass comes by then.
        advance(seconds(0.55));
        EXPECT_EQ(presentation().badge, ChevronBadge::none());
        // Ending the brief badge keeps the names of all three badged hidden apps, Chat's included.
        EXPECT_EQ(presentation().names.size(), 3u);
    }
}

TEST_F(PresentationTest, ARecomputationWithoutChangeNotifiesNoOne) {
    makeBadged();
    bool notified = false;
    // Records that presentation() was read; the second callback fires if that value is later
    // marked changed.
    withObservationTracking([this] { (void)monitor->presentation(); }, [&notified] { notified = true; });
    // Recomputing from unchanged inputs must leave the observed value untouched, so nobody who
    // read it is woken.
    monitor->updatePresentation();
    EXPECT_FALSE(notified);
}

}  // namespace chevron_presentation_test
}  // namespace
}  // namespace ombrix
