/*
 * Plays a parsed script against the simulated world. Each action is dispatched to the world, and
 * the virtual runtime is then run until idle. Playing stops at the first action that fails and
 * returns its index with the reason. Pointer actions first turn a target into a screen point: a
 * fixed point, the centre of a labelled element in the program's own windows, or a status item,
 * and any point outside every display is refused. HoldAtLaunch actions after the opening ones
 * build up modifier flags. They wait in the player until takeLaunchModifiers hands them to the
 * next launch. The optional hooks stopRequested, relaunch and report are checked before use.
 */
#include "host/script_player.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "host/world_report.h"
#include "platform/application.h"
#include "platform/window_accessibility.h"
#include "runtime/files.h"

namespace ombrix {

namespace {

// How far left of an item a drop "beside" it lands: inside the gap, right of the next item's middle.
constexpr double kBesideItem = 1;

// Why a person could not put the pointer at `point` of `target` (to click, scroll, or press or release
// for a drag): none when the point lies on a display. The pointer cannot leave the screens, so an action
// there would land somewhere else.
std::optional<std::string> offScreen(const SimScreenState& screen, Point point,
                                     const HostScript::Target& target, std::string_view what) {
    // A point counts as on screen if any display's bounds contain it. With no displays, every
    // point is off screen.
    const bool onScreen =
        std::any_of(screen.displays.begin(), screen.displays.end(),
                    [&](const SimDisplayView& display) { return display.bounds.contains(point); });
    if (onScreen) {
        return std::nullopt;
    }
    // For example, a left-of-item target of "Clock/clock" at (1440, 12) gives: cannot click at
    // (1440, 12), just left of "Clock/clock": it is off screen.
    std::string where = fmt::format("({:g}, {:g})", point.x, point.y);
    if (target.item) {
        where += fmt::format(", {}\"{}\"", target.leftOfItem ? "just left of " : "", *target.item);
    }
    return fmt::format("cannot {} at {}: it is off screen", what, where);
}

// The frame of the element labelled (else identified) `label` under `element`, depth first.
std::optional<Rect> frameOfElement(const WindowAccessibilityElement& element, const std::string& label,
                                   bool byIdentifier) {
    // The search checks this element before its children, so the first match in depth-first order
    // wins. In identifier mode an element with an empty identifier never matches.
    if (byIdentifier ? (!element.identifier.empty() && element.identifier == label)
                     : element.label == label) {
        return element.frame;
    }
    for (const WindowAccessibilityElement& child : element.children) {
        if (std::optional<Rect> found = frameOfElement(child, label, byIdentifier)) {
            return found;
        }
    }
    return std::nullopt;
}

// The centre of the element an assistive app would find by `label` in the program's own windows: the
// front-most shown window that has one, as the person sees it.
std::optional<Point> ownElementCentre(const SimScreenState& screen, pid_t ownPID, const std::string& label,
                                      std::string& failure) {
    // Windows are tried in the order screen.windows lists them, and the first window with a match
    // decides the result. Windows owned by other processes are skipped, as are hidden ones, fully
    // transparent ones and ones without an accessibility tree.
    for (const SimWindowView& window : screen.windows) {
        if (window.ownerPID != ownPID || !window.isOnScreen || window.alpha <= 0 || !window.accessibility) {
            continue;
        }
        // A window element is named after its title, which is no place to click: a Settings window on
        // its General tab is "General" as its tab's toolbar item is, and the item is what a person means.
        const WindowAccessibilityElement& root = *window.accessibility;
        // When the root is an AXWindow, only its children are searched, so the window's own title
        // can never be the match. Any other root is searched itself as well.
        const auto find = [&root, &label](bool byIdentifier) -> std::optional<Rect> {
            if (root.role != "AXWindow") {
                return frameOfElement(root, label, byIdentifier);
            }
            for (const WindowAccessibilityElement& child : root.children) {
                if (std::optional<Rect> found = frameOfElement(child, label, byIdentifier)) {
                    return found;
                }
            }
            return std::nullopt;
        };
        // Within one window a label match anywhere beats an identifier match. An identifier match
        // in an earlier window still beats a label match in a later one, because both searches run
        // before moving to the next window.
        std::optional<Rect> frame = find(false);
        if (!frame) {
            frame = find(true);
        }
        if (frame) {
            // A person cannot click what a window does not show: an element scrolled out of its list lies
            // outside the window, and a click at its centre would land on whatever is there instead.
            // Scrolling it into view is the script's own step, as the person's would be.
            const Rect shown =
                window.accessibility->role == "AXWindow" ? window.accessibility->frame : window.bounds;
            // The visible area is the accessibility frame for an AXWindow root, and the window's
            // bounds otherwise. An element whose centre falls outside it fails at once, and later
            // windows are not searched.
            const Point centre = frame->center();
            if (!shown.contains(centre)) {
                failure = fmt::format(
                    "the element \"{}\" lies outside its window at ({:g}, {:g}), scrolled out of view: "
                    "scroll it "
                    "into view first",
                    label, centre.x, centre.y);
                return std::nullopt;
            }
            return centre;
        }
    }
    // This is reached only when no eligible window had a matching element.
    failure = "no element \"" + label + "\" in the program's shown windows";
    return std::nullopt;
}

// Merges the lambdas in perform into one visitor with an operator() for each action type, so
// std::visit picks the one that matches.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// The deduction guide lets Overloaded{...} deduce its lambda types without naming them.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

ScriptPlayer::ScriptPlayer(SimWorld& world, VirtualRuntime& runtime, Compositor& compositor)
    : world_(world), runtime_(runtime), compositor_(compositor) {}

// The loop checks stopRequested before each action. A stop ends playing without an error, even if
// holds are still pending. After each performed action the runtime must settle, so the next action
// sees a world where every effect of the previous one has played out.
std::optional<HostScript::Error> ScriptPlayer::play(const HostScript& script) {
    // The holds that open the script were held while the program launched at the start.
    for (std::size_t i = script.leadingHolds(); i < script.actions.size(); ++i) {
        if (stopRequested && stopRequested()) {
            return std::nullopt;
        }
        if (const auto* hold = std::get_if<HostScript::HoldAtLaunch>(&script.actions[i])) {
            // OR-ing merges holds, so hold command followed by hold option gives both flags to the
            // next launch.
            heldForNextLaunch_ |= hold->modifiers;
            // value_or keeps the earliest unclaimed index. If holds at actions 2 and 4 are never
            // taken, the error names action 2.
            pendingHold_ = pendingHold_.value_or(i);
            continue;
        }
        if (auto failure = perform(script.actions[i])) {
            return HostScript::Error{i, *failure};
        }
        // A false return means the runtime did not reach idle, and this is reported against the
        // action just performed.
        if (!runtime_.runUntilIdle()) {
            return HostScript::Error{i, "the main loop did not settle"};
        }
    }
    // Keys held for a launch that never came would pass unseen: the run would show a normal start.
    if (pendingHold_) {
        return HostScript::Error{*pendingHold_,
                                 "the program did not launch again after it, so nothing was held"};
    }
    return std::nullopt;
}

// Returns the collected flags, resets them to zero and clears the pending index. A hold therefore
// applies to one launch only, and play no longer reports it.
uint64_t ScriptPlayer::takeLaunchModifiers() {
    pendingHold_.reset();
    return std::exchange(heldForNextLaunch_, 0);
}

// The screen size is checked before drawing, so a bad display layout gives its own message rather
// than a failed encode. Parent folders are created only when the path has one, so a bare name is
// written relative to the working directory. The path is recorded only after the write succeeds.
std::optional<std::string> ScriptPlayer::writeScreenshot(const std::filesystem::path& file) {
    const SimScreenState screen = world_.screen();
    if (auto problem = Compositor::screenSizeProblem(screen)) {
        return "cannot draw the screen into " + file.string() + ": " + *problem;
    }
    const auto png = compositor_.drawScreenPng(screen);
    if (!png) {
        return "cannot encode the screen as PNG";
    }
    if (file.has_parent_path()) {
        if (FileStatus made = makeFolders(file.parent_path()); !made) {
            return "cannot write " + file.string() + ": " + made.failure;
        }
    }
    if (FileStatus written = writeFileAtomically(file, std::span<const uint8_t>(*png)); !written) {
        return written.failure;
    }
    screenshots_.push_back(file);
    return std::nullopt;
}

// A point takes precedence over a label, and a label over a status item. An item name "owner/item"
// is split at its first slash. The owner part must equal the item's owner name or bundle
// identifier, and the rest must equal its autosave name or identifier. For example, "Clock/clock"
// gives owner "Clock" and item "clock". A name without a slash is all owner, with an empty item
// part.
std::optional<Point> ScriptPlayer::resolve(const HostScript::Target& target, std::string& failure) const {
    if (target.point) {
        return target.point;
    }
    if (target.label) {
        return ownElementCentre(world_.screen(), world_.ownPID(), *target.label, failure);
    }
    const std::string& name = target.item.value_or("");
    const auto slash = name.find('/');
    const std::string owner = name.substr(0, slash);
    const std::string item = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    for (const SimStatusItemView& view : world_.screen().items) {
        const bool ownerMatches = view.ownerName == owner || view.ownerBundleIdentifier == owner;
        const bool itemMatches = view.autosaveName == item || view.identifier == item;
        if (ownerMatches && itemMatches) {
            // The point is one unit left of the frame's left edge, at mid-height. For example, a
            // frame with minX 1200 spanning y 0 to 24 gives (1199, 12).
            if (target.leftOfItem) {
                return Point{view.frame.minX() - kBesideItem, view.frame.midY()};
            }
            return view.frame.center();
        }
    }
    failure = "no status item \"" + name + "\"";
    return std::nullopt;
}

// Every lambda returns a message or none. The shared failure string is filled by resolve and
// returned when a target cannot be found.
std::optional<std::string> ScriptPlayer::perform(const HostScript::Action& action) {
    std::string failure;
    return std::visit(
        Overloaded{
            [&](const HostScript::Advance& a) -> std::optional<std::string> {
                // Step by step up to the same instant: timers fire exactly as in one advance.
                const Instant end = runtime_.now() + a.duration;
                // This is a do-while, so even a zero duration makes one advanceTo call at the
                // current instant. Each step goes at most kAdvanceStep forward and stops exactly
                // at the end. For two and a half steps, it advances to one step, then two, then
                // the end. A stop request ends the advance early without an error.
                do {
                    if (!runtime_.advanceTo(std::min(end, runtime_.now() + kAdvanceStep))) {
                        return "the main loop did not settle";
                    }
                } while (runtime_.now() < end && !(stopRequested && stopRequested()));
                return std::nullopt;
            },
            [&](const HostScript::Launch& a) -> std::optional<std::string> {
                if (!world_.launch(a.app)) {
                    return "no app \"" + a.app + "\" of the scenario can be launched";
                }
                return std::nullopt;
            },
            [&](const HostScript::Quit& a) -> std::optional<std::string> {
                // Without an app, the action quits the program itself. It reports success once
                // terminate is called, even if the delegate puts the quit off.
                if (!a.app) {
                    if (world_.ownProcessEnded()) {
                        return std::string("the program cannot be quit: it has ended");
                    }
                    // As the person's Quit: the application asks its delegate, which may put it off.
                    world_.platform().application->terminate();
                    return std::nullopt;
                }
                // A named app must be running. A false return from quit means the process is a
                // system one.
                const auto pid = world_.pidOf(*a.app);
                if (!pid) {
                    return "no app \"" + *a.app + "\" runs";
                }
                // The window server runs, but as no application: nothing can quit it.
                if (!world_.quit(*pid)) {
                    return "\"" + *a.app + "\" cannot be quit: it is a system process";
                }
                return std::nullopt;
            },
            [&](const HostScript::Relaunch&) -> std::optional<std::string> {
                // Relaunching needs the program to have ended and the run to provide a relaunch
                // hook. The hook's own message, or none, is the action's result.
                if (!world_.ownProcessEnded()) {
                    return std::string("the program cannot be relaunched: it still runs");
                }
                if (!relaunch) {
                    return std::string("the program cannot be relaunched in this run");
                }
                return relaunch();
            },
            [&](const HostScript::Reopen&) -> std::optional<std::string> {
                // Reopening needs the program to still be running, the opposite of relaunch.
                if (world_.ownProcessEnded()) {
                    return std::string("the program cannot be reopened: it has ended");
                }
                // As Finder does: the running application hears that it was opened again.
                world_.reopenOwnApplication();
                return std::nullopt;
            },
            [&](const HostScript::Activate& a) -> std::optional<std::string> {
                // The same lookup as a named Quit: an app that is not running and a system process
                // are each reported in their own way.
                const auto pid = world_.pidOf(a.app);
                if (!pid) {
                    return "no app \"" + a.app + "\" runs";
                }
                if (!world_.activate(*pid)) {
                    return "\"" + a.app + "\" cannot be activated: it is a system process";
                }
                return std::nullopt;
            },
            [&](const HostScript::Move& a) -> std::optional<std::string> {
                // The pointer moves only after the target resolves and lies on a display.
                const auto to = resolve(a.to, failure);
                if (!to) {
                    return failure;
                }
                if (auto problem = offScreen(world_.screen(), *to, a.to, "put the pointer")) {
                    return problem;
                }
                world_.movePointer(*to);
                return std::nullopt;
            },
            [&](const HostScript::Click& a) -> std::optional<std::string> {
                // Without a target, the click lands at the current pointer, and that point is not
                // checked against the displays.
                std::optional<Point> at = world_.screen().pointer;
                if (a.at) {
                    at = resolve(*a.at, failure);
                }
                if (!at) {
                    return failure;
                }
                if (a.at) {
                    if (auto problem = offScreen(world_.screen(), *at, *a.at, "click")) {
                        return problem;
                    }
                }
                // The script's modifiers are OR-ed onto the flags already held for this one click.
                // Afterwards the earlier flags are restored, so keys held by other means stay
                // held.
                const uint64_t held = world_.screen().modifierFlags;
                if (a.modifiers != 0) {
                    world_.setModifierFlags(held | a.modifiers);
                }
                world_.click(*at, a.rightButton ? SimMouseButton::right : SimMouseButton::left);
                if (a.modifiers != 0) {
                    world_.setModifierFlags(held);
                }
                return std::nullopt;
            },
            [&](const HostScript::CommandDrag& a) -> std::optional<std::string> {
                // Both ends are resolved before either is checked. One screen snapshot then serves
                // both checks.
                const auto from = resolve(a.from, failure);
                if (!from) {
                    return failure;
                }
                const auto to = resolve(a.to, failure);
                if (!to) {
                    return failure;
                }
                const SimScreenState screen = world_.screen();
                if (auto problem = offScreen(screen, *from, a.from, "start the drag")) {
                    return problem;
                }
                if (auto problem = offScreen(screen, *to, a.to, "drop")) {
                    return problem;
                }
                world_.commandDrag(*from, *to);
                return std::nullopt;
            },
            [&](const HostScript::Key& a) -> std::optional<std::string> {
                // The key's own modifiers go with the key-down event, and the world's held flags
                // are not changed.
                world_.keyDown(a.keyCode, a.modifiers);
                return std::nullopt;
            },
            // Held by `play` for the next launch.
            [&](const HostScript::HoldAtLaunch&) -> std::optional<std::string> { return std::nullopt; },
            [&](const HostScript::SetDefault& a) -> std::optional<std::string> {
                // A missing value removes the key, and currentHost chooses the current-host
                // domain.
                world_.setDomainValue(a.domain, a.key, a.value, a.currentHost);
                return std::nullopt;
            },
            [&](const HostScript::Signal& a) -> std::optional<std::string> {
                // Without an app, the signal goes to the program's own process.
                pid_t pid = world_.ownPID();
                if (a.app) {
                    const auto found = world_.pidOf(*a.app);
                    if (!found) {
                        return "no app \"" + *a.app + "\" runs";
                    }
                    pid = *found;
                }
                world_.sendSignal(pid, a.signal);
                return std::nullopt;
            },
            [&](const HostScript::DockBadge& a) -> std::optional<std::string> {
                // The first process with the bundle identifier is used. The program itself, system
                // processes and non-regular apps are refused. The badge is then set by the app's
                // bundle path.
                const std::vector<SimProcessView> processes = world_.processes();
                const auto app = std::find_if(
                    processes.begin(), processes.end(),
                    [&](const SimProcessView& p) { return p.bundleIdentifier == a.bundleIdentifier; });
                if (app == processes.end()) {
                    return "no app \"" + a.bundleIdentifier + "\" runs";
                }
                // Only an app with a Dock tile (a regular app) has a badge to show.
                if (app->kind != SimAppKind::regular || app->isSystem || app->isOwn) {
                    return "\"" + a.bundleIdentifier + "\" has no Dock tile to badge";
                }
                world_.setDockBadge(app->bundlePath, a.badge);
                return std::nullopt;
            },
            [&](const HostScript::UpdateFound& a) -> std::optional<std::string> {
                // A false return means the updater has not started, so no scheduled check can find
                // an update.
                if (!world_.findUpdateByScheduledCheck(a.version)) {
                    return std::string("the program's software updater has not started");
                }
                return std::nullopt;
            },
            [&](const HostScript::Answer& a) -> std::optional<std::string> {
                // The click goes to the front-most alert that has a button with this title. It
                // fails if no alert has one.
                if (!world_.answerAlert(a.button)) {
                    return "no alert shows a button \"" + a.button + "\"";
                }
                return std::nullopt;
            },
            [&](const HostScript::Screenshot& a) -> std::optional<std::string> {
                return writeScreenshot(a.file);
            },
            [&](const HostScript::Report& a) -> std::optional<std::string> {
                // A Report action needs the run to supply a report hook. It writes the world as
                // the report would show it at this point.
                if (!report) {
                    return std::string("this run makes no report");
                }
                if (FileStatus written = WorldReport::write(report(), a.file); !written) {
                    return "cannot write " + a.file.string() + ": " + written.failure;
                }
                return std::nullopt;
            },
            [&](const HostScript::Scroll& a) -> std::optional<std::string> {
                // A scroll target first moves the pointer there, since the scroll then happens
                // where the pointer is. Without a target, the pointer stays where it was.
                if (a.at) {
                    const auto at = resolve(*a.at, failure);
                    if (!at) {
                        return failure;
                    }
                    if (auto problem = offScreen(world_.screen(), *at, *a.at, "scroll")) {
                        return problem;
                    }
                    world_.movePointer(*at);
                }
                world_.scrollWheel(a.dx, a.dy);
                return std::nullopt;
            },
            [&](const HostScript::ChooseFile& a) -> std::optional<std::string> {
                // A missing path answers Cancel. A false return means no file chooser was open to
                // answer.
                if (!world_.chooseFile(a.path)) {
                    return std::string("no file chooser of the program is open");
                }
                return std::nullopt;
            },
            [&](const HostScript::PickColor& a) -> std::optional<std::string> {
                // Picking a colour fails when the shared colour panel is not shown.
                if (!world_.pickColor(a.color)) {
                    return std::string("the colour panel is not shown");
                }
                return std::nullopt;
            },
            [&](const HostScript::SaveFile& a) -> std::optional<std::string> {
                // A missing folder answers Cancel on the save panel.
                if (!world_.saveFile(a.folder)) {
                    return std::string("no save panel of the program is open");
                }
                return std::nullopt;
            },
            [&](const HostScript::Choose& a) -> std::optional<std::string> {
                // Modifiers are passed only when some are held, and the other overload is used
                // otherwise. A missing item dismisses the open menu instead.
                if (a.item) {
                    const bool chosen = a.modifiers != 0 ? world_.chooseMenuItem(*a.item, a.modifiers)
                                                         : world_.chooseMenuItem(*a.item);
                    if (!chosen) {
                        return "no open menu of the program has an item \"" + *a.item + "\"";
                    }
                } else if (!world_.dismissMenu()) {
                    return "no menu of the program is open";
                }
                return std::nullopt;
            },
            [&](const HostScript::SystemSettings& a) -> std::optional<std::string> {
                // Only the settings given change. This action cannot fail.
                world_.applySystemSettings(a.settings);
                return std::nullopt;
            },
            [&](const HostScript::Type& a) -> std::optional<std::string> {
                // Typed text goes to the program's key window, and the action fails if there is
                // none.
                if (!world_.typeText(a.text)) {
                    return "the program has no key window to type into";
                }
                return std::nullopt;
            },
        },
        action);
}

}  // namespace ombrix
