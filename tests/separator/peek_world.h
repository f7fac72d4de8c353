// A simulated Mac for peeks: three apps with one icon each left of the divider, the divider installed,
// placed and expanded over a held target, the synthetic moves' services installed over the world, and
// a bar scanner that makes the peek's full reads. The drag slot and the shield rest are process-wide:
// the fixture clears them before and after each test.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/app_identity_cache.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "runtime/user_defaults.h"
#include "separator/moves/separator_drag.h"
#include "separator_world.h"

namespace ombrix::testing {

class PeekWorldTest : public SeparatorWorldTest {
protected:
    static constexpr const char* kWeather = "com.example.weather";
    static constexpr const char* kNotes = "com.example.notes";
    static constexpr const char* kTimer = "com.example.timer";
    static constexpr Point kHome{700, 500};

    PeekWorldTest() {
        SeparatorDrag::resetSlot();
        SeparatorDrag::resetShieldRest();
    }
    ~PeekWorldTest() override {
        SeparatorDrag::uninstall();
        SeparatorDrag::resetSlot();
        SeparatorDrag::resetShieldRest();
        OSVersionFlags::uninstall();
    }

    // Three apps: the timer shown right of the divider, weather and notes hidden left of it (notes the
    // nearer). `adjust` may add to the world first.
    void buildPeekWorld(int major, const std::function<void(WorldBuilder&)>& adjust = {}) {
        WorldBuilder builder;
        builder.version(major, major < 26 ? 4 : 1).display(1440, 900);
        builder
            .app(AppBuilder(kTimer, "Timer").agent().item(ItemBuilder().autosaveName("timer").position(120)))
            .app(AppBuilder(kNotes, "Notes").agent().item(ItemBuilder().autosaveName("notes").position(400)))
            .app(AppBuilder(kWeather, "Weather")
                     .agent()
                     .item(ItemBuilder().autosaveName("weather").position(500)));
        if (adjust) {
            adjust(builder);
        }
        // As the base fixture builds, with the chevron and the divider placed between the timer and
        // the notes.
        world = builder.build(runtime().home());
        platform = world->platform();
        platform.standardDefaults->set("NSStatusItem Preferred Position OmbrixChevron", 200.0);
        platform.standardDefaults->set("NSStatusItem Preferred Position OmbrixSeparator", 300.0);
        chevron = platform.statusBar->statusItem(24);
        chevron->setAutosaveName("OmbrixChevron");
        OwnStatusItems::setChevronItem(chevron);
        SeparatorMechanism::Environment env = SeparatorMechanism::environment(platform);
        env.isOwnMenuTracking = [this] { return ownMenuOpen; };
        env.readBarLayout = [this, read = env.readBarLayout](BarContext context) {
            ++fullReads;
            return read(std::move(context));
        };
        mechanism = std::make_shared<SeparatorMechanism>(std::move(env));
        runUntilIdle();
        OSVersionFlags::install(world->version());
        SeparatorDrag::install(SeparatorDrag::services(platform));
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        auto identities = std::make_shared<AppIdentityCache>(platform.workspace, platform.processes,
                                                             platform.bundles, platform.fileSystem);
        MenuBarScanner::BarSources sources;
        sources.windowList = platform.windowList;
        sources.workspace = platform.workspace;
        sources.displays = platform.displays;
        sources.geometry = geometry;
        sources.identities = identities;
        sources.bundles = platform.bundles;
        sources.fileSystem = platform.fileSystem;
        sources.ownPID = world->ownPID();
        scanner = std::make_shared<MenuBarScanner>(platform.accessibility, list, sources);
        SeparatorBar& bar = install();
        target.hiddenBundleIDs = {kWeather, kNotes};
        target.quietRule = QuietRule::requested;
        const uint64_t generation = mechanism->withState([&](SeparatorMechanism::State& state) {
            state.held = target;
            return ++state.generation;
        });
        mechanism->expand(generation, bar);
        world->movePointer(kHome);
        advance(seconds(2));
        world->clearQuartzRecords();
    }

    SimStatusItemView icon(const std::string& autosaveName) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == autosaveName; });
        EXPECT_NE(it, screen.items.end()) << autosaveName;
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }

    // Runs a peek of `key` for up to `within` of virtual time.
    std::optional<PeekOutcome> peek(const std::string& key, Duration within = seconds(5)) {
        auto done = finish(mechanism->peek(key, target), within);
        if (!done) {
            return std::nullopt;
        }
        return done->first;
    }

    // The key the bar scanner gives the icon of `bundleID`.
    std::string keyOf(const std::string& bundleID) {
        const BarLayoutRead read = scanner->readBarLayout(
            BarContext::current(ScreenGeometry(platform.displays, platform.screens, platform.statusBar)));
        for (const SeparatorLayout::Item& item : read.layout.items) {
            if (item.bundleID == bundleID) {
                return item.key;
            }
        }
        ADD_FAILURE() << "no item of " << bundleID;
        return {};
    }

    // The peek's stored read and layout, as after a peek's fresh read.
    void storeRead(std::optional<Instant> readAt, std::optional<Instant> barChangedAt) {
        const BarLayoutRead read = scanner->readBarLayout(
            BarContext::current(ScreenGeometry(platform.displays, platform.screens, platform.statusBar)));
        mechanism->withState([&](SeparatorMechanism::State& state) {
            state.lastRead = read;
            state.lastReadAt = readAt;
            state.barChangedAt = barChangedAt;
        });
    }

    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<MenuBarScanner> scanner;
    HidingTarget target;
    bool ownMenuOpen = false;
    int fullReads = 0;
};

}  // namespace ombrix::testing
