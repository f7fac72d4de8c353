/*
 * Implements the platform screen-capture interface over the shared SimModel. shareableContent
 * lists the model's windows, displays and app processes. pointPixelScale looks up the display that
 * holds a filter's target. captureImage first spends any configured shot time without the lock. It
 * then records the request and applies the permission and failure switches under the model's lock,
 * and draws from a copy of the screen state with its own compositor under compositorMutex_. Only
 * shareableContent and captureImage consult screenCaptureAllowed; pointPixelScale does not.
 */
#include "sim/sim_screen_capture.h"

#include <algorithm>

#include "sim/sim_model.h"
#include "sim/sim_record_history.h"

namespace ombrix {

namespace {

// Status windows that are off screen cannot be pictured on their own from this version on.
constexpr int kRefusesHiddenWindowsFromMajor = 26;

// Every failure built here carries kStreamErrorDomain; only the code and text vary.
ScreenCaptureError streamError(int code, std::string description) {
    return ScreenCaptureError{std::string(kStreamErrorDomain), code, std::move(description)};
}

ScreenCaptureError declined() {
    return streamError(kStreamErrorUserDeclined, "The user declined screen capture.");
}

// Returns the first display in list order whose bounds contain the point. It returns nullptr when
// the point lies outside every display, for example a window centred between two displays.
const SimDisplayView* displayHolding(const SimScreenState& screen, Point point) {
    for (const SimDisplayView& display : screen.displays) {
        if (display.bounds.contains(point)) {
            return &display;
        }
    }
    return nullptr;
}

const SimDisplayView* displayWithID(const SimScreenState& screen, DisplayID id) {
    for (const SimDisplayView& display : screen.displays) {
        if (display.displayID == id) {
            return &display;
        }
    }
    return nullptr;
}

// Returns a blank image of the configured size. If the image cannot be created, the result is
// kShotFailedCode with the image's own error text.
std::variant<Image, ScreenCaptureError> blankPicture(const ScreenshotConfiguration& configuration) {
    ImageResult blank = Image::create(configuration.width, configuration.height);
    if (!blank.ok()) {
        return streamError(SimScreenCapture::kShotFailedCode, blank.error);
    }
    return std::move(*blank.image);
}

// Pixels per point that turn `points` into the configured width.
double shotScale(int pixels, double points) {
    // For example, a 400-pixel width over a 200-point window gives 2.0. A width of zero or less
    // gives 1.0 instead of dividing by zero.
    return points > 0 ? pixels / points : 1.0;
}

}  // namespace

std::variant<ShareableContent, ScreenCaptureError> SimScreenCapture::shareableContent(
    bool excludingDesktopWindows, bool onScreenWindowsOnly) {
    // The transaction holds the model lock for the whole call. The fetch counter rises even when
    // the call is declined or fails.
    SimModel::Transaction tx(*model_);
    ++model_->windows.contentFetches;
    const SimScreenCaptureSwitches& switches = model_->windows.captureSwitches;
    // Checked before fetchFails, so a declined fetch wins when both switches are set.
    if (!model_->windows.screenCaptureAllowed || switches.fetchDeclined) {
        return declined();
    }
    if (switches.fetchFails) {
        return ScreenCaptureError{"SCContentSharingErrorDomain", -1, *switches.fetchFails};
    }
    // Maps a window's owner to an application. Windows of unknown processes get none, as do the
    // window server's.
    auto applicationOf = [&](pid_t pid) -> std::optional<ShareableApplication> {
        if (pid == model_->processes.windowServerPIDLocked()) {
            return std::nullopt;  // the window server's own windows (the menu bars) have no application
        }
        const SimProcessesModel::Process* process = model_->processes.processLocked(pid);
        if (!process) {
            return std::nullopt;
        }
        return ShareableApplication{process->bundleIdentifier.value_or(""), process->name, process->pid};
    };
    ShareableContent content;
    // Desktop windows are dropped only when asked, and off-screen windows only when
    // onScreenWindowsOnly is set. Unnamed windows get no title.
    for (const SimWindowView& w : model_->windows.windowsLocked()) {
        if ((excludingDesktopWindows && w.kind == SimWindowKind::desktop) ||
            (onScreenWindowsOnly && !w.isOnScreen)) {
            continue;
        }
        content.windows.push_back(
            ShareableWindow{w.number, w.name.empty() ? std::nullopt : std::optional<std::string>(w.name),
                            applicationOf(w.ownerPID), w.isOnScreen, w.bounds, w.layer});
    }
    for (const SimDisplaysModel::Display& d : model_->displays.list) {
        content.displays.push_back(ShareableDisplay{d.id, d.bounds});
    }
    // Applications are every process flagged isApp, whether or not any of its windows survived the
    // filters above.
    for (const auto& [serial, process] : model_->processes.list) {
        if (process.isApp) {
            content.applications.push_back(
                ShareableApplication{process.bundleIdentifier.value_or(""), process.name, process.pid});
        }
    }
    return content;
}

// A result of 0 stands for an unknown scale: the switch is set, the display is missing, or no
// window has the filter's number.
double SimScreenCapture::pointPixelScale(const ContentFilter& filter) const {
    SimModel::Transaction tx(*model_);
    if (model_->windows.captureSwitches.pointPixelScaleUnknown) {
        return 0;
    }
    const SimScreenState screen = model_->screenLocked();
    if (filter.kind == ContentFilter::Kind::display) {
        const SimDisplayView* display = displayWithID(screen, filter.displayID);
        return display ? display->scale : 0;
    }
    for (const SimWindowView& w : screen.windows) {
        if (w.number == filter.windowID) {
            const SimDisplayView* display = displayHolding(screen, w.bounds.center());
            // A window beside every display (behind the divider) is drawn at the main display's scale.
            return display ? display->scale : (screen.displays.empty() ? 0 : screen.displays.front().scale);
        }
    }
    return 0;
}

std::variant<Image, ScreenCaptureError> SimScreenCapture::captureImage(
    const ContentFilter& filter, const ScreenshotConfiguration& configuration) {
    // The shot time is read under the lock and then spent with the lock released, so other threads
    // can use the model while the shot "takes" time.
    Duration shotTime{0};
    {
        SimModel::Transaction tx(*model_);
        shotTime = model_->windows.captureSwitches.shotTime;
    }
    // Spent without the lock, as an Accessibility answer is.
    if (shotTime > Duration::zero()) {
        model_->notifications.spend(shotTime);
    }
    SimScreenState screen;
    {
        SimModel::Transaction tx(*model_);
        // Recorded before the permission check, so declined and failed shots still appear in the
        // history, which keeps at most recordsKept entries.
        appendKeepingLatest(model_->windows.screenshots, SimScreenshotRecord{filter, configuration},
                            model_->recordsKept);
        SimScreenCaptureSwitches& switches = model_->windows.captureSwitches;
        if (!model_->windows.screenCaptureAllowed || switches.shotsDeclined) {
            return declined();
        }
        // A copy taken under the lock. All drawing below uses this snapshot, so later model
        // changes do not affect this shot.
        screen = model_->screenLocked();
        if (filter.kind == ContentFilter::Kind::window) {
            const auto w = std::find_if(screen.windows.begin(), screen.windows.end(),
                                        [&](const SimWindowView& v) { return v.number == filter.windowID; });
            if (w == screen.windows.end()) {
                return streamError(kNoSuchWindowCode, "The window is not available.");
            }
            // The window is refused when tests list it by number, or when it is an off-screen
            // status window on macOS 26 or later.
            if (switches.refusedWindows.count(w->number) > 0 ||
                (w->kind == SimWindowKind::statusItem && !w->isOnScreen &&
                 screen.version.major >= kRefusesHiddenWindowsFromMajor)) {
                return streamError(kStreamErrorWindowRefused,
                                   "The window cannot be captured off the screen.");
            }
            // Counts down. With 2, the first two menu bar shots fail and the third proceeds.
            if (w->kind == SimWindowKind::menuBar && switches.menuBarPictureFailures > 0) {
                --switches.menuBarPictureFailures;
                return streamError(kShotFailedCode, "The screenshot of the window failed.");
            }
            // A blank picture is returned while still under the model lock, without touching the
            // compositor.
            if ((w->kind == SimWindowKind::menuBar && switches.menuBarPictureBlank) ||
                switches.blankWindows.count(w->number) > 0) {
                return blankPicture(configuration);
            }
        } else if (switches.displayPictureFails) {
            return streamError(kShotFailedCode, "The screenshot of the display failed.");
        } else if (switches.displayPictureBlank) {
            return blankPicture(configuration);
        }
    }

    // Serialises use of the single compositor across threads; the model lock is no longer held
    // here.
    std::lock_guard lock(compositorMutex_);
    Image picture;
    if (filter.kind == ContentFilter::Kind::window) {
        // The window was found in this same snapshot above, and the call returned otherwise, so
        // the search finds it.
        const SimWindowView& w =
            *std::find_if(screen.windows.begin(), screen.windows.end(),
                          [&](const SimWindowView& v) { return v.number == filter.windowID; });
        // The scale makes the window's point width fill the configured pixel width.
        const double scale = shotScale(configuration.width, w.bounds.width());
        // A status window without statusItem data falls through to the branches below.
        if (w.kind == SimWindowKind::statusItem && w.statusItem) {
            picture = compositor_.drawStatusItemAlone(screen, *w.statusItem, scale);
        } else if (const SimDisplayView* display = displayHolding(screen, w.bounds.center());
                   display && w.kind == SimWindowKind::desktop) {
            // A desktop window alone shows the desktop picture; its source rectangle is in the window's
            // own points from its top-left corner.
            const Rect area = configuration.sourceRect
                                  ? configuration.sourceRect->offsetBy(w.bounds.minX(), w.bounds.minY())
                                  : w.bounds;
            picture = compositor_.drawDesktopArea(screen, display->displayID, area,
                                                  shotScale(configuration.width, area.width()));
        } else if (const SimDisplayView* display = displayHolding(screen, w.bounds.center())) {
            // If the window's centre is on no display, nothing is drawn, and the empty-picture
            // check below fails the call.
            picture = compositor_.drawDisplayArea(screen, display->displayID, w.bounds, scale);
        }
    } else {
        const SimDisplayView* display = displayWithID(screen, filter.displayID);
        if (!display) {
            return streamError(kShotFailedCode, "The display is not available.");
        }
        // The excluded processes' windows and status items are not in the picture.
        auto excluded = [&](pid_t pid) {
            return std::find(filter.excludedProcesses.begin(), filter.excludedProcesses.end(), pid) !=
                   filter.excludedProcesses.end();
        };
        // Exclusion edits only the snapshot copy; the model keeps those windows and items.
        std::erase_if(screen.windows, [&](const SimWindowView& w) { return excluded(w.ownerPID); });
        std::erase_if(screen.items, [&](const SimStatusItemView& i) { return excluded(i.ownerPID); });
        // sourceRect is in display-local points and defaults to the whole display. The offset
        // moves it into global coordinates, so (0, 0) on a display at x 1440 becomes x 1440.
        const Rect source =
            configuration.sourceRect.value_or(Rect(0, 0, display->bounds.width(), display->bounds.height()));
        const Rect area = source.offsetBy(display->bounds.minX(), display->bounds.minY());
        picture = compositor_.drawDisplayArea(screen, display->displayID, area,
                                              shotScale(configuration.width, area.width()));
    }
    // Catches any filter for which the compositor produced nothing.
    if (picture.isEmpty()) {
        return streamError(kShotFailedCode, "Nothing could be drawn for the filter.");
    }
    return picture;
}

}  // namespace ombrix
