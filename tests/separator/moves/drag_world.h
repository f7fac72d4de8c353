// A simulated Mac for the synthetic moves: two apps with one icon each, the moves' services over the
// world (events, HID state, screens, the direct shield, the window owner lookup), direct moves aimed as
// the world's macOS takes them, and a mechanism of the test's own whose generation the test raises. The
// drag slot and the shield rest belong to the program: `resetDrag` starts a new one.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hiding/direct_shield.h"
#include "hiding/window_owner_lookup.h"
#include "menubar/os_version_flags.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/moves/separator_drag.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// The mechanism's currency, raised by the test as the mechanism's release raises it.
class TestCurrency final : public SeparatorCurrency {
public:
    bool isCurrent(uint64_t generation) const override { return generation == generation_ && !stopped_; }
    uint64_t generation() const { return generation_; }
    void raise() { ++generation_; }
    void latchStop() { stopped_ = true; }

private:
    std::atomic<uint64_t> generation_{1};
    std::atomic<bool> stopped_{false};
};

class DragWorldTest : public RuntimeTest {
protected:
    static constexpr Point kHome{700, 500};

    // A new program over the same services: an empty slot and no shield rest.
    void resetDrag() {
        program = std::make_shared<ProgramContext>();
        drag = SeparatorDrag::make(drag->moveServices(), program);
    }

    void build(int major, int displays = 1) {
        WorldBuilder builder;
        builder.version(major, major < 26 ? 4 : 1).display(1440, 900);
        if (displays > 1) {
            builder.display(1920, 1080);
        }
        builder.app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().autosaveName("weather")))
            .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().autosaveName("notes")));
        world = builder.build(runtime().home());
        platform = world->platform();
        SeparatorDrag::Services services = SeparatorDrag::services(platform);
        shield = services.shield;
        owners = services.owners;
        drag = SeparatorDrag::make(services, program);
        world->movePointer(kHome);
        runUntilIdle();
        world->clearQuartzRecords();
    }

    SimStatusItemView item(const std::string& autosaveName) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == autosaveName; });
        EXPECT_NE(it, screen.items.end()) << autosaveName;
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }

    // The autosave names of the two apps' icons, left to right.
    std::vector<std::string> appOrder() const {
        std::vector<std::string> order;
        for (const SimStatusItemView& i : world->screen().items) {
            if (i.autosaveName == "weather" || i.autosaveName == "notes") {
                order.push_back(i.autosaveName);
            }
        }
        return order;
    }

    // A direct move of `name`'s icon to `end`.
    SeparatorDrag::Direct directTo(const std::string& name, Point end) const {
        const SimStatusItemView icon = item(name);
        SeparatorDrag::Direct direct;
        direct.window = icon.windowNumber;
        direct.connection = owners->windowOwnerConnection(icon.windowNumber).value_or(0);
        direct.appPID = icon.ownerPID;
        direct.ownerPID = icon.windowOwnerPID;
        direct.start = icon.frame.center();
        direct.end = end;
        direct.press = icon.frame.center();
        direct.underShield = OSVersionFlags::of(*platform.operatingSystem).movesUnderShield();
        return direct;
    }

    // Starts a move on the main loop; its result lands in the returned slot.
    std::shared_ptr<std::optional<SeparatorDrag::Result>> start(Task<SeparatorDrag::Result> task) {
        auto result = std::make_shared<std::optional<SeparatorDrag::Result>>();
        handle = spawn(std::move(task), [result](SeparatorDrag::Result r) { *result = r; });
        return result;
    }

    SeparatorDrag::Result run(Task<SeparatorDrag::Result> task, Duration budget = std::chrono::seconds(3)) {
        auto result = start(std::move(task));
        advance(budget);
        EXPECT_TRUE(result->has_value()) << "the move did not finish";
        return result->value_or(SeparatorDrag::Result::failed);
    }

    Task<SeparatorDrag::Result> commandDrag(Point from, Point to) {
        return drag->commandDrag(
            SeparatorMove{SeparatorMove::Subject::chevron(), SeparatorSide::right, from, to}, currency,
            currency->generation(), kHome);
    }
    Task<SeparatorDrag::Result> directMove(SeparatorDrag::Direct direct, bool hidePointer = true) {
        return drag->directMove(std::move(direct), hidePointer, currency, currency->generation(), kHome);
    }

    // What the mechanism's release does with the moves: a new generation, and the pending press let go.
    void releaseHiding() {
        currency->raise();
        drag->releaseSlotPending();
    }

    std::vector<SimQuartzRecord> posts() const {
        std::vector<SimQuartzRecord> out;
        for (const SimQuartzRecord& r : world->quartzRecords()) {
            if (r.isPost()) {
                out.push_back(r);
            }
        }
        return out;
    }
    size_t count(uint32_t type, std::optional<QuartzEventTap> tap = std::nullopt, bool toPid = false) const {
        const std::vector<SimQuartzRecord> all = posts();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const SimQuartzRecord& r) {
            return r.event.type == type && (!tap || (!r.pid && r.tap == *tap)) && (!toPid || r.pid);
        }));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    // The program's moves; a drag without services until `build`.
    std::shared_ptr<SeparatorDrag> drag = SeparatorDrag::make({}, program);
    std::shared_ptr<DirectShield> shield;
    std::shared_ptr<WindowOwnerLookup> owners;
    std::shared_ptr<TestCurrency> currency = std::make_shared<TestCurrency>();
    std::optional<TaskHandle> handle;
    LogCapture log;
};

}  // namespace ombrix::testing
