// The opener with everything its presses use: the menu session monitor (started), the strategy store and
// the running apps, over a simulated Mac with one app whose item opens a menu.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "item_opener_fixture.h"
#include "menubar/running_application_list.h"
#include "opening/open_strategy_store.h"
#include "platform/hid_state.h"
#include "support/log_capture.h"

namespace ombrix::testing {

inline constexpr const char* kAppID = "com.example.a";

class PressTest : public ItemOpenerTest {
protected:
    // A world of macOS `major` with the app of `kApp` and any further apps, and an opener over it.
    void makePressing(int major, std::vector<AppBuilder> others = {},
                      std::vector<std::string> actions = {"AXPress", "AXShowMenu"}) {
        WorldBuilder builder;
        builder.version(major).app(
            AppBuilder(kAppID, "A").pid(kApp).item(ItemBuilder().menu({"About", "Quit"}).actions(actions)));
        for (const AppBuilder& other : others) {
            builder.app(other);
        }
        make(builder);
        const OSVersionFlags flags(world->version());
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        MenuSessionMonitor::WindowServices services(flags);
        services.windowList = platform.windowList;
        services.workspace = platform.workspace;
        services.codeSignatures = platform.codeSignatures;
        services.geometry = geometry;
        services.program = program;
        services.ownPID = world->ownPID();
        sessions = std::make_shared<MenuSessionMonitor>(
            MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus}, services);
        sessions->start();
        strategies = std::make_shared<OpenStrategyStore>(
            platform.standardDefaults,
            flags.usesSeparatorMechanism() ? HidingSystem::separator : HidingSystem::menuBarAgent);
        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        ItemOpener::Environment env = environment();
        env.sessions = sessions;
        env.strategies = strategies;
        env.running = running;
        env.ownPID = world->ownPID();
        opener = openerOver(std::move(env));
        runUntilIdle();
        world->clearQuartzRecords();
    }

    // An open of the app's item with the primary action, named by its bundle identifier.
    OpenAttempt attempt(std::string label = kAppID) const {
        OpenAttempt a;
        a.item = item(kApp, 0, kAppID);
        a.label = std::move(label);
        return a;
    }
    OpenerReads::LiveItem live(const OpenAttempt& a) {
        std::optional<OpenerReads::LiveItem> found = await(reads()->liveItem(a.item));
        EXPECT_TRUE(found);
        return found ? *found
                     : OpenerReads::LiveItem{AXElement(world->platform().accessibility, {}), 0, {}, {}};
    }
    SimItemID itemID() const { return view(kApp)->id; }
    Rect itemFrame() const { return view(kApp)->frame; }

    // The press of the item, as the press-while-hidden strategy makes it.
    StrategyResult press(OpenAttempt& a, std::string action = AXAction::press) {
        return await(presses()->pressAndAwaitEvidence(live(a), std::move(action), OpenStrategy::pressHidden,
                                                      OpenerPresses::kEvidenceWait, nullptr, a));
    }

    // Runs a task without a value to its end on the virtual clock.
    static Task<bool> finished(Task<void> task) {
        co_await std::move(task);
        co_return true;
    }
    void awaitDone(Task<void> task) { EXPECT_TRUE(await(finished(std::move(task)))); }

    // The app's menu windows on screen.
    std::vector<SimWindowView> menus(pid_t pid = kApp) const {
        std::vector<SimWindowView> found;
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu && window.ownerPID == pid) {
                found.push_back(window);
            }
        }
        return found;
    }
    // Escape key presses posted, as (pid, key down) pairs in order.
    std::vector<std::pair<pid_t, bool>> escapes() const {
        std::vector<std::pair<pid_t, bool>> found;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            if (record.isPost() && record.pid && record.event.keyCode == OpenerPresses::kEscapeKeyCode) {
                EXPECT_EQ(record.event.flags, 0u);
                EXPECT_EQ(record.event.field(QuartzEventField::sourceUserData), 0);
                found.emplace_back(*record.pid, record.event.keyDown);
            }
        }
        return found;
    }
    std::vector<std::string> openLines() const {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }

    LogCapture log{true};
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
};

}  // namespace ombrix::testing
