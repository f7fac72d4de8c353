// A simulated Mac with the program's chevron and divider placed, apps with icons right of the divider,
// the synthetic drags installed, and an apply's frame built by hand, so a test can run one phase of an
// apply from its entry.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/hid_state.h"
#include "separator/moves/separator_drag.h"
#include "separator/separator_mechanism.h"
#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix::testing {

class ApplyPhaseWorldTest : public SeparatorWorldTest {
protected:
    static constexpr Point kHome{700, 500};

    ~ApplyPhaseWorldTest() override { endWorld(); }

    // What one world leaves behind in the process, cleared before a test builds the next.
    void endWorld() { program = std::make_shared<ProgramContext>(); }

    // The default world: apps "com.example.a" (two icons) and "com.example.b" (one icon), Finder in
    // front, one 1440 pt display; the divider installed and placed.
    static WorldBuilder defaultWorld() {
        return WorldBuilder()
            .version(15, 4)
            .display(1440, 900)
            .app(AppBuilder("com.example.a", "A")
                     .item(ItemBuilder().autosaveName("a1"))
                     .item(ItemBuilder().autosaveName("a2")))
            .app(AppBuilder("com.example.b", "B").item(ItemBuilder().autosaveName("b1")));
    }

    // `adjust` changes the mechanism's neighbours before the divider is installed.
    void start(WorldBuilder builder = defaultWorld(),
               const std::function<void(SeparatorMechanism::Environment&)>& adjust = {}) {
        build(std::move(builder));
        if (adjust) {
            rebuildMechanism(adjust);
        }
        installDivider();
        world->movePointer(kHome);
        advance(seconds(2));  // past the own change of placing the divider
        world->clearQuartzRecords();
    }

    SimStatusItemView item(const std::string& autosaveName) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == autosaveName; });
        EXPECT_NE(it, screen.items.end()) << autosaveName;
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }
    Rect divider() const { return mechanism->state().lastLayout.value_or(SeparatorLayout{}).separator; }

    // The read an apply would make: every app icon by the key "<bundle>/<autosave name>".
    BarLayoutRead freshRead() const {
        BarLayoutRead read = ownRead();
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.isOwn || v.isSystem || !v.ownerBundleIdentifier) {
                continue;
            }
            SeparatorLayout::Item entry;
            entry.key = *v.ownerBundleIdentifier + "/" + v.autosaveName;
            entry.bundleID = *v.ownerBundleIdentifier;
            read.layout.items.push_back(entry);
            read.windowIDs[entry.key] = v.windowNumber;
            read.itemWindowIDs[v.ownerPID].insert(v.windowNumber);
        }
        return read;
    }

    // The frame of an apply that hides these apps, up to its plan.
    SeparatorMechanism::ApplyRun makeRun(std::set<std::string> hidden, QuietRule rule = QuietRule::requested,
                                         bool quietNotes = false) {
        SeparatorMechanism::ApplyRun run;
        run.startedAt = Runtime::current().clock().now();
        run.target.hiddenBundleIDs = hidden;
        run.target.quietRule = rule;
        run.target.quietNotes = quietNotes;
        run.hiddenKeys = run.target.hiddenKeys();
        run.loweredKeys = run.hiddenKeys;
        run.rule = rule;
        run.start = *mechanism->beginApply();
        run.read = freshRead();
        run.readAt = run.startedAt;
        run.layout = finish(mechanism->refresh(run.read))->first.layout;
        run.moves = SeparatorMechanism::reachableMoves(run.layout, run.hiddenKeys, {});
        return run;
    }

    // Runs a phase to its end on virtual time.
    std::optional<ApplyOutcome> runPhase(Task<ApplyOutcome> phase, Duration within = seconds(30)) {
        auto done = finish(std::move(phase), within);
        return done ? std::optional<ApplyOutcome>(done->first) : std::nullopt;
    }

    // The Command presses the drags posted, by the point they pressed.
    int commandPresses() const {
        int count = 0;
        for (const SimQuartzRecord& r : world->quartzRecords()) {
            if (r.isPost() && r.tap == QuartzEventTap::hid && r.event.type == HIDEventType::leftMouseDown &&
                (r.event.flags & SimModifier::command)) {
                ++count;
            }
        }
        return count;
    }

    LogCapture log{true};
};

}  // namespace ombrix::testing
