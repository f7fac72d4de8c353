// A simulated Mac on which the divider applies targets end to end: two apps with one icon each, the
// program's chevron and divider placed, and the synthetic moves' services over the world.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "separator/moves/separator_drag.h"
#include "separator_world.h"

namespace ombrix::testing {

class ApplyWorldTest : public SeparatorWorldTest {
protected:
    // Builds the world with the apps' icons where `builder` puts them, installs the divider and lets
    // macOS place it. With `weatherLeft`, Weather's icon starts left of the divider.
    void buildApplyWorld(int major = 15, bool weatherLeft = false,
                         const std::function<void(SeparatorMechanism::Environment&)>& adjust = {}) {
        WorldBuilder builder;
        builder.version(major, major < 26 ? 4 : 1).display(1440, 900);
        builder.app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().autosaveName("weather")))
            .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().autosaveName("notes")));
        build(builder);
        world->movePointer(kHome);
        if (adjust) {
            rebuildMechanism(adjust);
        }
        installDivider();
        advance(seconds(1));
        if (weatherLeft) {
            moveLeftOfDivider("weather");
        }
    }

    // The person ⌘-drags the icon just left of the divider.
    void moveLeftOfDivider(const std::string& autosaveName) {
        const Rect divider = item(SeparatorBar::kAutosaveName).frame;
        world->commandDrag(item(autosaveName).frame.center(), Point{divider.minX() + 2, divider.midY()});
        world->movePointer(kHome);
        advance(seconds(1));
    }

    static HidingTarget hiding(std::vector<std::string> bundleIDs, QuietRule rule = QuietRule::requested) {
        HidingTarget target;
        target.hiddenBundleIDs = {bundleIDs.begin(), bundleIDs.end()};
        target.quietRule = rule;
        return target;
    }

    // Runs one apply for at most `within` of virtual time.
    std::optional<ApplyOutcome> applyFor(HidingTarget target, Duration within = seconds(5)) {
        auto done = finish(mechanism->apply(std::move(target)), within);
        return done ? std::optional<ApplyOutcome>(done->first) : std::nullopt;
    }

    SimStatusItemView item(const std::string& autosaveName) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == autosaveName; });
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }
    bool isOnScreen(const std::string& autosaveName) const {
        const SimStatusItemView view = item(autosaveName);
        return view.isOnScreen && view.frame.maxX() > 0;
    }

    static constexpr Point kHome{700, 500};
};

}  // namespace ombrix::testing
