// The catalog over the live scanner on a simulated bar that keeps moving for a while: what it publishes
// while the bar moves and once it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/scanner_readings.h"
#include "menubar/app_identity_cache.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/screen_geometry.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace menu_bar_catalog_moving_bar_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class MenuBarCatalogMovingBarTest : public testing::CatalogTest {
protected:
    // A world of two apps with items on macOS `major`, and a catalog reading it through the scanner.
    void buildLive(int major) {
        build(WorldBuilder()
                  .version(major)
                  .app(AppBuilder("com.example.weather", "Weather").items(1))
                  .app(AppBuilder("com.example.clip", "Clip").items(2)),
              {major, 0});
        Platform platform = world->platform();
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        MenuBarScanner::BarSources sources =
            MenuBarScanner::BarSources::over(platform, geometry, *osVersion, world->ownPID());
        sources.systemPreferenceValue = [](const SystemItemUnits::VisibilityDefault&) {
            return std::string("(missing)");
        };
        auto scanner = std::make_shared<MenuBarScanner>(platform.accessibility, list, sources);
        MenuBarCatalog::Services services;
        services.readings = std::make_shared<ScannerReadings>(ScannerReadings::Services{
            scanner, geometry, platform.windowList, platform.accessibility, platform.workspace,
            platform.displays, std::make_shared<ombrix::ProgramContext>(), *osVersion});
        services.workspace = platform.workspace;
        services.ownPID = world->ownPID();
        live = MenuBarCatalog::make(running, known, *osVersion, services);
        updates = live->addUpdateObserver([this] { published.emplace_back(now(), live->snapshot()); });
        runUntilIdle();
    }
    std::vector<std::string> scanStates() const {
        std::vector<std::string> states;
        for (const LogEntry& entry : log.entries("catalog")) {
            if (entry.message.starts_with("scan ")) {
                // "scan N (reason): K items in M ms, <state>, U unresponsive" -> "(reason) <state>"
                const std::string& m = entry.message;
                const size_t open = m.find('(');
                const size_t close = m.find(')');
                const size_t stateStart = m.find(" ms, ") + 5;
                const size_t stateEnd = m.rfind(", ");
                states.push_back(m.substr(open, close - open + 1) + " " +
                                 m.substr(stateStart, stateEnd - stateStart));
            }
        }
        return states;
    }
    // The app items' drawn left edges, in bar order, and where the screen draws them.
    static std::vector<double> drawnXs(const MenuBarSnapshot& snapshot) {
        std::vector<double> xs;
        for (const MenuBarItem& item : snapshot.items) {
            if (item.drawnFrame && item.owner.bundleID && item.owner.bundleID->starts_with("com.example.")) {
                xs.push_back(item.drawnFrame->minX());
            }
        }
        return xs;
    }
    std::vector<double> placesOnScreen() const {
        std::vector<double> xs;
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerBundleIdentifier && view.ownerBundleIdentifier->starts_with("com.example.")) {
                xs.push_back(view.frame.minX());
            }
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    std::shared_ptr<MenuBarCatalog> live;
    // Every publish and when it came.
    std::vector<std::pair<Instant, MenuBarSnapshot>> published;
    Subscription updates;
};

TEST_F(MenuBarCatalogMovingBarTest, ABarMovingFromTheStartIsNeverPublishedAsStableUntilItHolds) {
    const std::vector<std::string> longMotion = {
        "(start) unstable after retry, drawn state kept",
        "(unstable) unstable after retry, drawn state kept",
        "(unstable) unstable after retry, published as read",
        // The last publish was unstable, so the layout-only request reads the whole bar.
        "(bar changed) stable",
    };
    const std::vector<std::string> shortMotion = {
        "(start) unstable after retry, drawn state kept",
        // The unstable follow-up comes after the bar holds and publishes it without a request; the
        // layout-only request after that stable publish is answered without a read.
        "(unstable) stable",
    };
    const std::vector<std::string> motionOverByTheRetry = {"(start) stable after retry"};
    const struct {
        int major;
        Duration motion;
        const std::vector<std::string>& states;
    } cases[] = {
        {15, seconds(10), longMotion},
        {27, seconds(10), longMotion},
        {15, seconds(1.5), shortMotion},
        {27, seconds(1.5), shortMotion},
        {15, seconds(0.5), motionOverByTheRetry},
        {27, seconds(0.5), motionOverByTheRetry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "macOS " << c.major << ", moving " << toSeconds(c.motion) << " s");
        buildLive(c.major);
        log.clear();
        published.clear();
        const Instant end = now() + c.motion;
        world->moveBarFor(c.motion);
        live->start();
        advance(c.motion + seconds(1));
        live->requestScan("bar changed", true);
        advance(seconds(2));
        EXPECT_EQ(scanStates(), c.states);
        for (const auto& [at, snapshot] : published) {
            if (at < end) {
                EXPECT_FALSE(snapshot.isStable)
                    << "published at " << toSeconds(end - at) << " s before the end";
            }
        }
        // Nothing was drawn in a stable publish before, so a kept state draws nothing of the apps.
        if (published.front().first < end) {
            EXPECT_TRUE(drawnXs(published.front().second).empty());
        }
        ASSERT_TRUE(live->snapshot().isStable);
        EXPECT_EQ(drawnXs(live->snapshot()), placesOnScreen());
        EXPECT_TRUE(live->followUps().empty());
        live->stop();
    }
}

TEST_F(MenuBarCatalogMovingBarTest, ABarThatStartsMovingAfterAStablePublishKeepsItsPlacesUntilItHolds) {
    for (int major : {15, 27}) {
        SCOPED_TRACE(major);
        buildLive(major);
        live->start();
        advance(seconds(1));
        ASSERT_TRUE(live->snapshot().isStable);
        const std::vector<double> places = placesOnScreen();
        ASSERT_EQ(drawnXs(live->snapshot()), places);
        ASSERT_EQ(places.size(), 3u);

        log.clear();
        published.clear();
        world->moveBarFor(seconds(3.5));
        live->requestScan("moved", false);
        advance(seconds(3.5));
        ASSERT_EQ(published.size(), 2u);
        for (const auto& [at, s] : published) {
            EXPECT_FALSE(s.isStable);
            EXPECT_EQ(drawnXs(s), places) << "the kept state draws the apps where the stable publish did";
        }
        advance(seconds(1));
        EXPECT_EQ(scanStates(), (std::vector<std::string>{
                                    "(moved) unstable after retry, drawn state kept",
                                    "(unstable) unstable after retry, drawn state kept",
                                    "(unstable) stable",
                                }));
        EXPECT_TRUE(live->snapshot().isStable);
        EXPECT_EQ(drawnXs(live->snapshot()), places);
        live->stop();
    }
}

}  // namespace menu_bar_catalog_moving_bar_test
}  // namespace
}  // namespace ombrix
