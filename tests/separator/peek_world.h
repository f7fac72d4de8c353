// A simulated Mac for peeks: three apps with one icon each left of the divider, the divider installed,
// placed and expanded over a held target, the synthetic moves' services installed over the world, and
// the mechanism's own full reads of the bar, counted.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    // Three apps: the timer shown right of the divider, weather and notes hidden left of it (notes the
    // nearer), on a display with a notch of `notchWidth` when given. `adjust` may add to the world first.
    void buildPeekWorld(int major, const std::function<void(WorldBuilder&)>& adjust = {},
                        std::optional<double> notchWidth = std::nullopt) {
        WorldBuilder builder;
        builder.version(major, major < 26 ? 4 : 1).display(1440, 900, 2, notchWidth);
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
        program->ownStatusItems().setChevronItem(chevron);
        SeparatorMechanism::Environment env = environment();
        env.menuSessions = menuSessions([this] { return ownMenuOpen; });
        readBar = env.readBarLayout;
        env.readBarLayout = [this](BarContext context) {
            ++fullReads;
            if (onFullRead) {
                onFullRead();
            }
            return readBar(std::move(context));
        };
        mechanism = std::make_shared<SeparatorMechanism>(std::move(env));
        runUntilIdle();
        installDivider();
        world->movePointer(kHome);
        // Whatever the test hides besides them stays hidden too.
        target.hiddenBundleIDs.insert({kWeather, kNotes});
        target.quietRule = QuietRule::requested;
        const std::optional<ApplyOutcome> applied = applyNow(target);
        EXPECT_TRUE(applied && applied->kind == ApplyOutcome::Kind::applied);
        EXPECT_TRUE(mechanism->holds(target));
        // A peek reads the bar afresh rather than reuse the apply's read.
        mechanism->barMayHaveChanged(BarChange::layout);
        advance(seconds(2));
        world->clearQuartzRecords();
        fullReads = 0;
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
        auto done = finish(mechanism->peekCapability()->peek(key, target), within);
        if (!done) {
            return std::nullopt;
        }
        return done->first;
    }

    std::function<Task<BarLayoutRead>(BarContext)> readBar;
    HidingTarget target;
    bool ownMenuOpen = false;
    int fullReads = 0;
    // Runs as each full read begins, when set.
    std::function<void()> onFullRead;
};

}  // namespace ombrix::testing
