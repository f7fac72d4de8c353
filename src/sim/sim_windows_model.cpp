/*
 * Assembles the simulated window server's full window list and runs the system UI the model owns:
 * alerts and permission prompts, Notification Center's panel with its delayed slides, and the
 * drift of unsettled status items. `windowsLocked` gathers every source into one vector, then
 * stable-sorts it by layer, highest first, so ties keep the order they were added in. Alerts live
 * in `alerts`, newest last; answering one removes it, records any prompt result, then runs its
 * callback. The methods named ...Locked are called with a SimModel::Transaction held, as the shown
 * callers and the slide callback do, and state changes end with notifications.changedLocked.
 */
#include "sim/sim_windows_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_alert_layout.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// An open panel's frame: centred on the bar's display, below the menu bar.
constexpr double kOpenPanelWidth = 640;
// The panel is 640 by 400, and its top edge sits 120 points below its display's top.
constexpr double kOpenPanelHeight = 400;
constexpr double kOpenPanelTop = 120;

}  // namespace

std::vector<SimWindowView> SimWindowsModel::windowsLocked() const {
    // Starts from a copy of `placedWindows`; every other source is appended after it, and the sort
    // comes last.
    std::vector<SimWindowView> windows = placedWindows;
    auto ownerName = [&](pid_t pid) {
        const SimProcessesModel::Process* p = model_.processes.processLocked(pid);
        // A pid with no known process gets an empty owner name.
        return p ? p->name : std::string();
    };
    if (model_.input.openMenu) {
        SimWindowView w;
        w.number = model_.input.openMenu->window;
        w.ownerPID = model_.input.openMenu->owner;
        w.ownerName = ownerName(model_.input.openMenu->owner);
        w.layer = model_.input.openMenu->layer;
        w.bounds = model_.input.openMenu->frame;
        w.kind = SimWindowKind::menu;
        w.statusItem = model_.input.openMenu->item;
        w.menuEntries = model_.input.openMenu->entries;
        windows.push_back(std::move(w));
    }
    if (centerPanel) {
        // The panel is listed only while the Notification Center process exists, even if
        // `centerPanel` is still set.
        if (std::optional<pid_t> center = centerPIDLocked()) {
            SimWindowView w;
            w.number = centerPanel->window;
            w.ownerPID = *center;
            w.ownerName = ownerName(*center);
            w.layer = kNotificationCenterLevel;
            w.bounds = centerPanel->bounds;
            w.name = "Notification Center";
            w.kind = SimWindowKind::app;
            windows.push_back(std::move(w));
        }
    }
    // An open panel is a window of the program's, in front of its others, its message line shown.
    if (const auto& panels = model_.filesUI.panels; !panels.empty() && panels.back().isOpen) {
        SimWindowView w;
        w.number = panels.back().window;
        w.ownerPID = model_.processes.ownPID;
        w.ownerName = ownerName(w.ownerPID);
        w.layer = 0;
        // For example, a bar display at 0, 0, 1440 × 900 gives the panel's frame as x 400, y 120,
        // 640 × 400.
        const Rect screen = model_.displays.barDisplayLocked().bounds;
        w.bounds = Rect{screen.midX() - kOpenPanelWidth / 2, screen.minY() + kOpenPanelTop, kOpenPanelWidth,
                        kOpenPanelHeight};
        w.name = panels.back().options.message;
        w.kind = SimWindowKind::app;
        windows.push_back(std::move(w));
    }
    // The program's own windows come before others of their level: they were ordered in last.
    model_.ownMenus.appendWindowsLocked(windows);
    // The program's menus are appended before its windows.
    model_.ownWindows.appendWindowsLocked(windows);
    // Only status items that are both visible and laid out get a window.
    std::vector<const SimStatusItemsModel::Item*> statusItems;
    for (const auto& [id, item] : model_.items.all) {
        if (item.visible && item.isLaidOut) {
            statusItems.push_back(&item);
        }
    }
    std::sort(statusItems.begin(), statusItems.end(),
              [](const SimStatusItemsModel::Item* a, const SimStatusItemsModel::Item* b) {
                  // Higher window numbers come first, and the later stable sort keeps that order
                  // among the status windows.
                  return a->window > b->window;
              });
    for (const SimStatusItemsModel::Item* item : statusItems) {
        SimWindowView w;
        w.number = item->window;
        w.ownerPID = model_.items.windowOwnerLocked(*item);
        w.ownerName = ownerName(w.ownerPID);
        w.layer = kStatusLevel;
        // The frame is shifted left by the unsettled offset; an offset of 10 moves minX 10 points
        // left.
        w.bounds = item->frame.offsetBy(-unsettledOffsetLocked(*item), 0);
        // A hidden bar takes every status window off screen with it.
        w.isOnScreen = item->isOnScreen && isMenuBarShownLocked();
        w.kind = SimWindowKind::statusItem;
        w.statusItem = item->id;
        windows.push_back(std::move(w));
    }
    for (size_t i = 0; i < model_.displays.list.size(); ++i) {
        // `menuBarHidden` drops the bar windows entirely, whereas `menuBarFaded` below keeps them
        // with a lower alpha.
        if (!model_.displays.displayHasMenuBarLocked(i) || menuBarHidden) {
            continue;
        }
        const SimDisplaysModel::Display& d = model_.displays.list[i];
        SimWindowView w;
        w.number = d.barWindow;
        w.ownerPID = model_.processes.windowServerPIDLocked();
        w.ownerName = SimProcessesModel::kWindowServerName;
        w.layer = kMainMenuLevel;
        w.bounds =
            Rect(d.bounds.minX(), d.bounds.minY(), d.bounds.width(), model_.displays.menuBarHeightLocked(d));
        w.name = "Menubar";
        w.kind = SimWindowKind::menuBar;
        // An automatically hidden bar keeps its window, faded out.
        if (menuBarFaded) {
            w.alpha = kFadedBarAlpha;
        }
        windows.push_back(std::move(w));
    }
    // Walks in reverse so the newest alert is listed first, in front of older alerts at the same
    // level.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        SimWindowView w;
        w.number = it->number;
        w.ownerPID = it->owner;
        w.ownerName = it->ownerName;
        w.layer = kModalPanelLevel;
        w.bounds = it->frame;
        w.name = it->view.headline;
        w.kind = SimWindowKind::app;
        w.alert = it->view;
        windows.push_back(std::move(w));
    }
    // The desktop picture belongs to the Dock before 26; from 26 on the window manager and the wallpaper
    // agent each keep a window at the desktop level over every display, and from 27 on the agent keeps
    // one more off screen.
    const bool byWallpaperAgent = model_.version.major >= kWallpaperAgentMajor;
    // Returns the first process in the list with that bundle identifier. When none is found, the
    // desktop windows are owned by the window server instead.
    const auto processOf = [&](std::string_view bundleIdentifier) -> const SimProcessesModel::Process* {
        for (const auto& [serial, p] : model_.processes.list) {
            if (p.bundleIdentifier == std::string(bundleIdentifier)) {
                return &p;
            }
        }
        return nullptr;
    };
    const SimProcessesModel::Process* owner =
        processOf(byWallpaperAgent ? "com.apple.wallpaper.agent" : "com.apple.dock");
    const SimProcessesModel::Process* manager =
        byWallpaperAgent ? processOf("com.apple.WindowManager") : nullptr;
    for (size_t i = 0; i < model_.displays.list.size(); ++i) {
        const SimDisplaysModel::Display& d = model_.displays.list[i];
        const auto desktopWindow = [&](SimWindowNumber number, const SimProcessesModel::Process* process,
                                       bool onScreen) {
            SimWindowView w;
            w.number = number;
            w.ownerPID = process ? process->pid : model_.processes.windowServerPIDLocked();
            w.ownerName = process ? process->name : SimProcessesModel::kWindowServerName;
            w.layer = kDesktopLevel;
            w.bounds = d.bounds;
            w.name = "Desktop Picture";
            w.kind = SimWindowKind::desktop;
            w.isOnScreen = onScreen;
            windows.push_back(std::move(w));
        };
        // The order on each display is the manager's window, then the main desktop picture, then
        // the off-screen extra; the stable sort keeps this order.
        if (manager) {
            desktopWindow(extraDesktopWindowNumber(i, 0), manager, true);
        }
        desktopWindow(d.desktopWindow, owner, true);
        // The off-screen window is added only when the agent process was actually found.
        if (byWallpaperAgent && owner && model_.version.major >= kOffScreenDesktopWindowMajor) {
            desktopWindow(extraDesktopWindowNumber(i, 1), owner, false);
        }
    }
    // Stable, so windows of equal layer keep the order they were appended in.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const SimWindowView& a, const SimWindowView& b) { return a.layer > b.layer; });
    return windows;
}

SimWindowNumber SimWindowsModel::showAlertLocked(Alert alert) {
    // The alert's frame is laid out on the first display, or against an empty Rect when there are
    // no displays.
    alert.number = newWindowNumberLocked();
    const Rect display = model_.displays.list.empty() ? Rect() : model_.displays.list.front().bounds;
    alert.frame = SimAlertLayout::frame(alert.view, display);
    // The number is read before `alert` is moved into the vector.
    const SimWindowNumber number = alert.number;
    alerts.push_back(std::move(alert));
    model_.notifications.changedLocked();
    return number;
}

void SimWindowsModel::showPromptLocked(const std::string& kind) {
    const SimProcessesModel::Process* own = model_.processes.processLocked(model_.processes.ownPID);
    // When the program's own process is not found, the alert names it "This app".
    const std::string name = own ? own->name : std::string("This app");
    Alert alert;
    alert.owner = model_.processes.windowServerPIDLocked();
    alert.ownerName = SimProcessesModel::kWindowServerName;
    // macOS asks in an alert of its own, naming the app and pointing to Privacy & Security.
    alert.view.appName = name;
    alert.view.headline =
        kind == kScreenRecordingPrompt
            ? "\u201C" + name + "\u201D would like to record this computer\u2019s screen and audio."
            : "\u201C" + name + "\u201D would like to control this computer using accessibility features.";
    alert.view.messageLines = SimAlertLayout::wrap(
        "Grant access to this application in Privacy & Security settings, located in System Settings.",
        SimAlertLayout::kMessageCharacters);
    alert.view.buttons = {"Open System Settings", "Deny"};
    // The alert stores the prompt record's index, which is its position before the push. The
    // record's answer stays empty until `answerLocked` fills it in.
    alert.prompt = prompts.size();
    prompts.push_back(SimPromptRecord{kind, std::nullopt});
    showAlertLocked(std::move(alert));
}

void SimWindowsModel::closeAlertLocked(SimWindowNumber number) {
    // erase_if returns how many alerts it removed, so an unknown number changes nothing and sends
    // no notification.
    if (std::erase_if(alerts, [&](const Alert& a) { return a.number == number; }) > 0) {
        model_.notifications.changedLocked();
    }
}

bool SimWindowsModel::answerAlertLocked(const std::string& button) {
    // Searches newest first, so the frontmost alert that has a button of that title is answered.
    // Returns false when no alert has one.
    for (size_t i = alerts.size(); i-- > 0;) {
        const auto& buttons = alerts[i].view.buttons;
        if (std::find(buttons.begin(), buttons.end(), button) != buttons.end()) {
            answerLocked(i, button);
            return true;
        }
    }
    return false;
}

void SimWindowsModel::answerLocked(size_t index, const std::string& button) {
    // The alert is moved out and erased before its callback runs. The callback therefore sees it
    // gone, and it can show or close alerts without disturbing this index.
    Alert answered = std::move(alerts[index]);
    alerts.erase(alerts.begin() + static_cast<std::ptrdiff_t>(index));
    // The index is checked against `prompts` before it is used.
    if (answered.prompt && *answered.prompt < prompts.size()) {
        prompts[*answered.prompt].answer = button;
    }
    model_.notifications.changedLocked();
    if (answered.answered) {
        answered.answered(model_, button);
    }
}

bool SimWindowsModel::alertMouseDownLocked(Point point) {
    // The topmost alert containing the point takes the click, even when it misses every button.
    // False means no alert covers the point.
    for (size_t i = alerts.size(); i-- > 0;) {
        if (!alerts[i].frame.contains(point)) {
            continue;
        }
        // A click on a button answers the alert; anywhere else in it, nothing happens.
        const std::vector<Rect> frames = SimAlertLayout::buttonFrames(alerts[i].view, alerts[i].frame);
        for (size_t b = 0; b < frames.size(); ++b) {
            if (frames[b].contains(point)) {
                // Frame b belongs to button b, so the button that was hit is answered.
                answerLocked(i, alerts[i].view.buttons[b]);
                break;
            }
        }
        return true;
    }
    return false;
}

double SimWindowsModel::unsettledOffsetLocked(const SimStatusItemsModel::Item& item) const {
    // How far a moving item is from its place at the start of its slide or drift.
    constexpr double kSlide = 20;
    Instant now = model_.notifications.clock().now();
    double offset = 0;
    // The offset follows a saw tooth. For example, a clock reading of 3.25 s gives a phase of
    // 0.25, which adds 20 × 0.25 = 5 points.
    if (barNeverSettles || (barMovesUntil && now < *barMovesUntil)) {
        // A saw tooth with a period of one second: any two readings a tenth of a second or more apart
        // differ by more than a point.
        double phase = std::fmod(toSeconds(now.sinceOrigin), 1.0);
        offset += kSlide * phase;
    }
    if (resizeSettleDelay > Duration::zero() && lastOwnResizeAt) {
        // macOS redraws the bar over some tens of milliseconds after a status item's length changes.
        Duration age = now - *lastOwnResizeAt;
        if (age < resizeSettleDelay) {
            // The offset shrinks linearly. With a 100 ms delay and an age of 25 ms it is 20 × 0.75
            // = 15. Offsets from all three sources add together.
            offset += kSlide * (1.0 - toSeconds(age) / toSeconds(resizeSettleDelay));
        }
    }
    if (newItemSettleDelay > Duration::zero() && item.firstLaidOutAt) {
        Duration age = now - *item.firstLaidOutAt;
        if (age < newItemSettleDelay) {
            offset += kSlide * (1.0 - toSeconds(age) / toSeconds(newItemSettleDelay));
        }
    }
    return offset;
}

std::optional<pid_t> SimWindowsModel::centerPIDLocked() const {
    for (const auto& [serial, p] : model_.processes.list) {
        // Only a system process with this bundle identifier counts.
        if (p.isSystem && p.bundleIdentifier == "com.apple.notificationcenterui") {
            return p.pid;
        }
    }
    return std::nullopt;
}

bool SimWindowsModel::centerShownOrOpeningLocked() const {
    // An opening slide counts even before the panel exists; a closing one does not count.
    return centerSlide == CenterSlide::opening || (centerPanel && centerSlide != CenterSlide::closing);
}

void SimWindowsModel::clockPressedLocked(std::optional<uint32_t> display) {
    // A press while the panel is shown or opening closes it; otherwise the code goes on to open
    // it.
    if (centerShownOrOpeningLocked()) {
        closeCenterLocked();
        return;
    }
    // While a restriction holds icons back, the clock no longer opens Notification Center.
    if (!model_.restriction.liveAssertionsLocked().empty() || !centerPIDLocked() ||
        model_.displays.list.empty()) {
        return;
    }
    // Starts from the bar's display. A display whose id matches `display` replaces it, and an
    // unknown id keeps the default.
    const SimDisplaysModel::Display* at = &model_.displays.barDisplayLocked();
    for (const SimDisplaysModel::Display& d : model_.displays.list) {
        if (display && d.id == *display) {
            at = &d;
        }
    }
    // The panel runs down the right edge of the clock's display, under its menu bar.
    const double top = at->bounds.minY() + model_.displays.menuBarHeightLocked(*at) + kCenterMargin;
    // The panel's top is the display's top plus the menu bar's height plus kCenterMargin, and its
    // height runs down to kCenterMargin above the display's bottom.
    openCenterLocked(Rect(at->bounds.maxX() - kCenterWidth - kCenterMargin, top, kCenterWidth,
                          at->bounds.maxY() - kCenterMargin - top));
}

void SimWindowsModel::openCenterLocked(Rect bounds) {
    // A zero or negative delay opens the panel at once. Bumping the generation makes any slide
    // still pending do nothing.
    if (centerOpenDelay <= Duration{0}) {
        ++centerSlideGeneration;
        centerSlide = CenterSlide::none;
        centerPanel = CenterPanel{newWindowNumberLocked(), bounds};
        model_.notifications.changedLocked();
        return;
    }
    slideCenterLocked(centerOpenDelay, bounds);
}

void SimWindowsModel::closeCenterLocked() {
    if (!centerShownOrOpeningLocked()) {
        return;
    }
    // Closing while the panel is still opening, with no panel yet, cancels at once instead of
    // sliding.
    if (centerCloseDelay <= Duration{0} || !centerPanel) {
        ++centerSlideGeneration;
        centerSlide = CenterSlide::none;
        centerPanel.reset();
        model_.notifications.changedLocked();
        return;
    }
    slideCenterLocked(centerCloseDelay, std::nullopt);
}

void SimWindowsModel::slideCenterLocked(Duration delay, std::optional<Rect> openAt) {
    // Each slide captures the generation it gets here. A later open or close bumps the counter, so
    // this slide's callback returns without effect.
    const uint64_t generation = ++centerSlideGeneration;
    centerSlide = openAt ? CenterSlide::opening : CenterSlide::closing;
    // Notification Center slides in or out; only the newest slide lands.
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    // The slide is scheduled on the main loop from the posted task. It holds only a weak
    // reference, so a model destroyed in the meantime is never touched.
    model_.postLocked([weak, generation, delay, openAt] {
        Runtime::current().mainLoop().schedule(delay, [weak, generation, openAt] {
            auto model = weak.lock();
            if (!model) {
                return;
            }
            SimModel::Transaction tx(*model);
            SimWindowsModel& windows = model->windows;
            if (windows.centerSlideGeneration != generation) {
                return;
            }
            windows.centerSlide = CenterSlide::none;
            if (openAt) {
                // Each opening gets a fresh window number.
                windows.centerPanel = CenterPanel{windows.newWindowNumberLocked(), *openAt};
            } else {
                windows.centerPanel.reset();
            }
            model->notifications.changedLocked();
        });
    });
}

const SimDisplaysModel::Display* SimWindowsModel::clockDisplayAtLocked(Point p) const {
    for (size_t i = 0; i < model_.displays.list.size(); ++i) {
        // Skips displays without a menu bar, and every display while the bar is not shown.
        if (!model_.displays.displayHasMenuBarLocked(i) || !isMenuBarShownLocked()) {
            continue;
        }
        const SimDisplaysModel::Display& d = model_.displays.list[i];
        for (const auto& [id, frame] : model_.ax.agentIconsLocked(d)) {
            const SimStatusItemsModel::Item* item = model_.items.itemLocked(id);
            // Returns the first display whose system item of fixed rank 0 has an icon frame
            // containing the point.
            if (item && item->isSystem && item->fixedRank == 0 && frame.contains(p)) {
                return &d;
            }
        }
    }
    return nullptr;
}

}  // namespace ombrix
