#include "sim/sim_month.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "sim/sim_answer_time_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

constexpr double kMonthMainDisplayWidth = 2560;
constexpr uint32_t kMonthSecondDisplay = 2;
constexpr Size kMonthSecondSize{1440, 900};
// An open icon's menu closes by itself a little later, as the person picks an entry or looks away.
constexpr Duration kMonthMenuOpenFor = std::chrono::seconds(5);
// Apps are picked by strides prime to the app count, so that every app takes its turn over the month.
constexpr int kMonthQuitStride = 3;
constexpr int kMonthIconStride = 7;
// The apps the person hides and shows: four of those with one icon, two at a time.
constexpr int kMonthToggledApps = 4;

std::string monthAppName(int index) {
    return fmt::format("MonthApp{}", index);
}

std::string monthBundlePath(int index) {
    return fmt::format("/Applications/{}.app", monthAppName(index));
}

int monthAppIndex(int day, int stride, int offset) {
    return (day * stride + offset) % SimMonth::kApps;
}

int monthToggledApp(int day, int k) {
    return SimMonth::kAppsWithTwoItems + (2 * day + k) % kMonthToggledApps;
}

// The days a rarer event of the person's month falls on, counted from the first: every one also comes
// on the first day, so that what the program builds once for it exists before the month is measured.
bool monthFalls(int day, int every, int on) {
    return day == 0 || day % every == on;
}

}  // namespace

SimMonth::SimMonth(OSVersion version, Duration pace) : pace_(pace) {
    scenario_.version = version;
    SimDisplaySpec main;
    main.displayID = 1;
    main.size = Size{kMonthMainDisplayWidth, 1440};
    SimDisplaySpec second;
    second.displayID = kMonthSecondDisplay;
    second.origin = Point{kMonthMainDisplayWidth, 0};
    second.size = kMonthSecondSize;
    scenario_.displays = {main, second};
    for (int i = 0; i < kApps; ++i) {
        SimAppSpec app;
        app.bundleIdentifier = appID(i);
        app.name = monthAppName(i);
        app.bundlePath = monthBundlePath(i);
        app.kind = SimAppKind::agent;
        const int icons = i < kAppsWithTwoItems ? 2 : 1;
        for (int icon = 0; icon < icons; ++icon) {
            SimItemSpec item;
            item.autosaveName = fmt::format("icon{}", icon);
            item.picture.symbol = icon == 0 ? "circle" : "square";
            item.menu = {"Open " + app.name, "Quit"};
            item.menuClosesAfter = kMonthMenuOpenFor;
            app.items.push_back(item);
        }
        scenario_.apps.push_back(std::move(app));
    }
    SimAnswerTimeModel::assign(scenario_, 1);
}

std::string SimMonth::appID(int index) {
    return fmt::format("com.example.month.app{}", index);
}

std::vector<SimMonth::Event> SimMonth::day(int index) const {
    // The person's events in order, one `pace_` apart; the Mac then sleeps until the day is over.
    std::vector<Event> events;
    auto add = [this, &events](Kind kind, int app = -1) {
        events.push_back(Event{pace_ * static_cast<int64_t>(events.size() + 1), kind,
                               app < 0 ? std::string() : appID(app)});
    };
    // Two apps quit and start again, the first with a new pid, the second on the first one's old pid.
    const int first = monthAppIndex(index, kMonthQuitStride, 0);
    const int second = monthAppIndex(index, kMonthQuitStride, 1);
    add(Kind::quitApp, first);
    add(Kind::quitApp, second);
    add(Kind::launchApp, first);
    add(Kind::launchOnFreedPID, second);
    const int flicker = monthAppIndex(index, kMonthIconStride, 2);
    add(Kind::iconDisappears, flicker);
    add(Kind::iconAppears, flicker);
    // The person hides two of a few apps each day and shows yesterday's two again; the first day hides
    // all of them at first, so that all of them are opened once before the month is measured.
    for (int k = 0; k < 2; ++k) {
        add(Kind::hideApp, monthToggledApp(index, k));
        if (index > 0) {
            add(Kind::showApp, monthToggledApp(index - 1, k));
        } else {
            add(Kind::hideApp, monthToggledApp(1, k));
        }
    }
    const int badged = monthToggledApp(index, 0);
    add(Kind::openPanel);
    add(Kind::openHiddenIcons);
    if (index == 0) {
        for (int k = 0; k < 2; ++k) {
            add(Kind::showApp, monthToggledApp(1, k));
        }
    }
    add(Kind::badge, badged);
    add(Kind::banner);
    add(Kind::clearBadge, badged);
    if (monthFalls(index, 7, 3)) {
        add(Kind::moveDisplay);
    }
    if (monthFalls(index, 10, 9)) {
        add(Kind::dockRestart);
    }
    if (monthFalls(index, 10, 4)) {
        add(Kind::switchUserAway);
        add(Kind::switchUserBack);
    }
    if (monthFalls(index, 10, 7)) {
        add(Kind::examBegins);
        add(Kind::examEnds);
    }
    if (monthFalls(index, 10, 8)) {
        add(Kind::stallMainThread);
    }
    add(Kind::openPanel);
    add(Kind::openHiddenIcons);
    if (monthFalls(index, 7, 6)) {
        add(Kind::quitAndRelaunchProgram);
        // Twice on the first day: the first process of a run starts on memory nothing has used yet,
        // and only the program after the one started after it takes the place every later relaunch does.
        if (index == 0) {
            add(Kind::quitAndRelaunchProgram);
        }
    }
    add(Kind::sleepUntilTomorrow);
    return events;
}

const SimAppSpec* SimMonth::appSpec(const std::string& bundleIdentifier) const {
    const auto found = std::find_if(scenario_.apps.begin(), scenario_.apps.end(), [&](const SimAppSpec& app) {
        return app.bundleIdentifier == bundleIdentifier;
    });
    return found == scenario_.apps.end() ? nullptr : &*found;
}

bool SimMonth::isProgramEvent(Kind kind) {
    switch (kind) {
        case Kind::hideApp:
        case Kind::showApp:
        case Kind::openPanel:
        case Kind::openHiddenIcons:
        case Kind::stallMainThread:
        case Kind::quitAndRelaunchProgram:
            return true;
        default:
            return false;
    }
}

bool SimMonth::apply(SimWorld& world, const Event& event) {
    auto firstIcon = [&world, &event]() -> std::optional<SimItemID> {
        const std::optional<pid_t> pid = world.pidOf(event.app);
        return pid ? world.findItem(*pid, "icon0") : std::nullopt;
    };
    switch (event.kind) {
        case Kind::quitApp: {
            const std::optional<pid_t> pid = world.pidOf(event.app);
            if (!pid || !world.quit(*pid)) {
                return false;
            }
            freedPIDs_.push_back(*pid);
            return true;
        }
        case Kind::launchApp:
        case Kind::launchOnFreedPID: {
            const SimAppSpec* spec = appSpec(event.app);
            if (spec == nullptr) {
                return false;
            }
            SimAppSpec app = *spec;
            if (event.kind == Kind::launchOnFreedPID && !freedPIDs_.empty()) {
                app.pid = freedPIDs_.front();
                freedPIDs_.clear();
            }
            return world.launch(std::move(app)).has_value();
        }
        case Kind::iconDisappears:
        case Kind::iconAppears: {
            const std::optional<SimItemID> item = firstIcon();
            return item && world.setItemVisible(*item, event.kind == Kind::iconAppears);
        }
        case Kind::badge:
        case Kind::clearBadge: {
            const SimAppSpec* spec = appSpec(event.app);
            if (spec == nullptr) {
                return false;
            }
            // Every app keeps a tile in the Dock from the first badge on.
            if (!dockPinned_) {
                for (const SimAppSpec& app : scenario_.apps) {
                    world.pinToDock(app.bundlePath);
                }
                dockPinned_ = true;
            }
            world.setDockBadge(spec->bundlePath,
                               event.kind == Kind::badge ? std::optional<std::string>("1") : std::nullopt);
            return true;
        }
        case Kind::banner:
            return world.showBanner();
        case Kind::sleepUntilTomorrow:
            world.sleepAndWake(kDay - event.at);
            return true;
        case Kind::moveDisplay:
            secondDisplayRight_ = !secondDisplayRight_;
            return world.moveDisplay(kMonthSecondDisplay, secondDisplayRight_
                                                              ? Point{kMonthMainDisplayWidth, 0}
                                                              : Point{-kMonthSecondSize.width, 0});
        case Kind::dockRestart:
            return world.restartSystemProcess("com.apple.dock").has_value();
        case Kind::switchUserAway:
            world.switchUserAway();
            return true;
        case Kind::switchUserBack:
            world.switchUserBack();
            return true;
        case Kind::examBegins:
        case Kind::examEnds:
            world.setAssessmentPolicyStore(event.kind == Kind::examBegins);
            return true;
        default:
            return false;
    }
}

}  // namespace ombrix
