/*
 * Takes the screenshots that menu bar icons are cut from. captureBar checks permission, finds the
 * bar's "Menubar" window in shareable content (cached first, then fresh), and pictures that window
 * alone. When that picture fails or shows one colour, it pictures a strip across the display's top
 * instead. captureWindows fetches content once per request, checks that each status window is
 * still listed and in place, and pictures each one alone. The content cache is read and replaced
 * only through shareableContent and emptyCache. A failed window capture empties it, so the next
 * bar request fetches afresh.
 */
#include "pictures/menu_bar_capturer.h"

#include <algorithm>
#include <cmath>

#include "pictures/glyph_bitmap.h"
#include "pictures/glyph_extractor.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr std::string_view kMenuBarTitle = "Menubar";
constexpr std::string_view kEmptyMenuBarPicture = "the Menubar window's picture is empty";
// Without a measured scale, a Retina display is the safer guess: a picture at 2× still cuts at 1×.
constexpr double kFallbackScale = 2;
// A window still stands where it was listed while no edge moved by more than this.
constexpr double kSamePlaceTolerance = 1;

// The runtime clock's instant, used both for the age of the cached content and for each capture's
// duration.
Instant now() {
    return Runtime::current().clock().now();
}

int pixels(double points, double scale) {
    const double rounded = std::round(points * scale);
    if (!(rounded >= 1)) {
        return 1;
    }
    return static_cast<int>(std::min(rounded, static_cast<double>(ImageLimits::kMaxDimension)));
}

// Pixels per point across the width. For example, a 2880-pixel picture of a 1440-point frame gives
// 2. A width of 1 point or less divides by 1 instead, so a zero-width frame never divides by zero.
double scaleOf(const Image& image, double pointWidth) {
    return image.width() / (pointWidth <= 1 ? 1.0 : pointWidth);
}

// A user's refusal is told apart from other stream errors, so that callers report `declined`
// rather than a generic failure or missing content.
bool isDeclined(const ScreenCaptureError& error) {
    return error.domain == kStreamErrorDomain && error.code == kStreamErrorUserDeclined;
}

// Every edge and side must agree within the tolerance. A frame shifted by 1 point still matches;
// one shifted by 1.5 points counts as moved.
bool samePlace(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= kSamePlaceTolerance &&
           std::abs(a.minY() - b.minY()) <= kSamePlaceTolerance &&
           std::abs(a.width() - b.width()) <= kSamePlaceTolerance &&
           std::abs(a.height() - b.height()) <= kSamePlaceTolerance;
}

// A picture worth cutting: it draws into a bitmap and is not one even colour.
bool showsSomething(const Image& image) {
    // A picture that cannot be turned into a bitmap counts as showing nothing, just like a uniform
    // one. attemptWindow then falls back to the strip without treating the service as failed.
    const std::optional<GlyphBitmap> bitmap = GlyphBitmap::fromImage(image);
    return bitmap && !GlyphExtractor::isUniform(*bitmap);
}

}  // namespace

// parseMethod inverts this by comparing against each case's name, so the names must stay distinct.
// The empty string is reached only for a value outside the enumeration.
std::string_view BarCapture::rawValue(Method method) {
    switch (method) {
        case Method::menubarWindow:
            return "menubarWindow";
        case Method::displayStrip:
            return "displayStrip";
        case Method::statusWindow:
            return "statusWindow";
    }
    return "";
}

// Tries each case in declaration order. An unknown or empty string gives nullopt.
std::optional<BarCapture::Method> BarCapture::parseMethod(std::string_view raw) {
    for (Method method : {Method::menubarWindow, Method::displayStrip, Method::statusWindow}) {
        if (raw == rawValue(method)) {
            return method;
        }
    }
    return std::nullopt;
}

// Only contentUnavailable and failed append `detail`; every other kind ignores it.
std::string WindowCaptureError::text() const {
    switch (kind) {
        case Kind::contentUnavailable:
            return "shareable content unavailable: " + detail;
        case Kind::failed:
            return "capture failed: " + detail;
        case Kind::notPermitted:
            return "Screen Recording is not granted";
        case Kind::notListed:
            return "not listed";
        case Kind::moved:
            return "moved";
        case Kind::offScreenRefused:
            return "refused off the screen";
        case Kind::declined:
            return "screen capture was declined";
    }
    return "";
}

// displayID is printed only for the two display kinds. The other kinds are built with 0 and never
// show it.
std::string MenuBarCapturer::CaptureError::text() const {
    switch (kind) {
        case Kind::contentUnavailable:
            return "shareable content unavailable: " + detail;
        case Kind::displayNotFound:
            return "display " + std::to_string(displayID) + " is not in the shareable content";
        case Kind::menuBarNotOnScreen:
            return "the menu bar of display " + std::to_string(displayID) + " is not on screen";
        case Kind::captureFailed:
            return "capture failed: " + detail;
        case Kind::notPermitted:
            return "Screen Recording is not granted";
    }
    return "";
}

// Both sides go through pixels(), so a degenerate size still gives a capturable 1×1 picture rather
// than a zero dimension.
ScreenshotConfiguration MenuBarCapturer::configuration(Size size, double scale) {
    ScreenshotConfiguration configuration;
    configuration.width = pixels(size.width, scale);
    configuration.height = pixels(size.height, scale);
    configuration.showsCursor = false;
    configuration.bestResolution = true;
    return configuration;
}

// The lock is released before the capture service is called, so it is never held while blocking.
// Two callers that both miss the cache may therefore both fetch, and the later one's content
// replaces the earlier one's. The `fetchedNow` flag tells callers whether the content may predate
// the current windows.
std::variant<MenuBarCapturer::Fetched, std::string> MenuBarCapturer::shareableContent(bool refresh) {
    if (!refresh) {
        std::lock_guard lock(mutex_);
        if (cached_ && now() - cached_->fetchedAt < kContentLifetime) {
            return Fetched{cached_->content, false};
        }
    }
    // Passes true where captureWindows passes its on-screen-only choice, so bar pictures fetch
    // on-screen windows.
    auto fetched = services_.capture->shareableContent(false, true);
    if (auto* error = std::get_if<ScreenCaptureError>(&fetched)) {
        return error->localizedDescription;
    }
    ShareableContent content = std::get<ShareableContent>(std::move(fetched));
    {
        std::lock_guard lock(mutex_);
        // Stamped after the fetch returns, so the 2-second lifetime counts from when the content
        // arrived.
        cached_ = CachedContent{content, now()};
    }
    return Fetched{std::move(content), true};
}

void MenuBarCapturer::emptyCache() {
    std::lock_guard lock(mutex_);
    cached_.reset();
}

// A candidate must be titled "Menubar", have no owning application (or one with both an empty
// bundle identifier and an empty name), be on screen, and have its centre inside the display's
// bounds. A candidate at kMenuBarLayer wins at once; otherwise the first candidate in list order
// is returned, or nullopt when there is none.
std::optional<ShareableWindow> MenuBarCapturer::menuBarWindow(const ShareableContent& content,
                                                              DisplayID displayID) const {
    const Rect bounds = services_.displays->displayBounds(displayID);
    std::optional<ShareableWindow> first;
    for (const ShareableWindow& window : content.windows) {
        const bool ownerless =
            !window.owningApplication || (window.owningApplication->bundleIdentifier.empty() &&
                                          window.owningApplication->applicationName.empty());
        if (window.title != kMenuBarTitle || !ownerless || !window.isOnScreen ||
            !bounds.contains(window.frame.center())) {
            continue;
        }
        if (window.windowLayer == kMenuBarLayer) {
            return window;
        }
        if (!first) {
            first = window;
        }
    }
    return first;
}

// A zero, negative, infinite or NaN backing scale gives kFallbackScale instead.
double MenuBarCapturer::modeScale(DisplayID displayID) const {
    const double scale = services_.displays->backingScale(displayID);
    return scale > 0 && std::isfinite(scale) ? scale : kFallbackScale;
}

// Falls back in two steps: the filter's own scale if valid, else modeScale's, which itself ends at
// 2.
double MenuBarCapturer::pixelScale(const ContentFilter& filter, DisplayID displayID) const {
    const double scale = services_.capture->pointPixelScale(filter);
    return scale > 0 && std::isfinite(scale) ? scale : modeScale(displayID);
}

std::variant<Image, ScreenCaptureError> MenuBarCapturer::pictureWindow(const ShareableWindow& window,
                                                                       double scale) {
    // The frame's point size at `scale` sets the pixel size; ignoring shadows keeps the picture to
    // the frame, so scaleOf over the frame width stays right.
    ScreenshotConfiguration config = configuration(window.frame.size, scale);
    config.ignoresShadowsSingleWindow = true;
    return services_.capture->captureImage(ContentFilter::desktopIndependentWindow(window.windowID), config);
}

// `failed` is set only when the capture service errors. An empty or uniform picture is not a
// failure, so captureBar neither empties the cache nor retries; it goes on to the strip. The
// duration counts from captureBar's start, so it includes any earlier lookups.
MenuBarCapturer::WindowAttempt MenuBarCapturer::attemptWindow(const ShareableWindow& window,
                                                              DisplayID displayID, Instant started) {
    const double scale = pixelScale(ContentFilter::desktopIndependentWindow(window.windowID), displayID);
    auto picture = pictureWindow(window, scale);
    if (auto* error = std::get_if<ScreenCaptureError>(&picture)) {
        return WindowAttempt{std::nullopt, error->localizedDescription, true};
    }
    Image& image = std::get<Image>(picture);
    if (!showsSomething(image)) {
        return WindowAttempt{std::nullopt, std::string(kEmptyMenuBarPicture), false};
    }
    const double barScale = scaleOf(image, window.frame.width());
    return WindowAttempt{BarCapture{std::move(image), window.frame, barScale,
                                    BarCapture::Method::menubarWindow, now() - started},
                         "", false};
}

std::variant<BarCapture, std::string> MenuBarCapturer::pictureStrip(DisplayID displayID, double height,
                                                                    Instant started) {
    // Uses cached content while it is young, so the display frame may be up to kContentLifetime
    // old.
    auto got = shareableContent(false);
    if (auto* failure = std::get_if<std::string>(&got)) {
        return CaptureError{CaptureError::Kind::contentUnavailable, *failure, 0}.text();
    }
    const ShareableContent& content = std::get<Fetched>(got).content;
    const auto display = std::find_if(content.displays.begin(), content.displays.end(),
                                      [&](const ShareableDisplay& d) { return d.displayID == displayID; });
    if (display == content.displays.end()) {
        return CaptureError{CaptureError::Kind::displayNotFound, "", displayID}.text();
    }
    // The program's own status items and panels stay out of the strip.
    std::vector<pid_t> own;
    // Every listed application with the program's own process ID is excluded from the display
    // filter.
    for (const ShareableApplication& app : content.applications) {
        if (app.processID == services_.ownPID) {
            own.push_back(app.processID);
        }
    }
    const ContentFilter filter = ContentFilter::display(displayID, std::move(own));
    const double width = display->frame.width();
    // The height is at least 1 and at most the display's height. For example, 24 on a 1117-point
    // display stays 24, and 0 becomes 1.
    const double stripHeight = std::min(display->frame.height(), height > 1 ? height : 1.0);
    ScreenshotConfiguration config = configuration(Size{width, stripHeight}, pixelScale(filter, displayID));
    // The source rectangle is in the display's own coordinates, from its top-left corner, while
    // axRect below places the same area in global coordinates at the display frame's origin.
    config.sourceRect = Rect(0, 0, width, stripHeight);
    auto picture = services_.capture->captureImage(filter, config);
    if (auto* error = std::get_if<ScreenCaptureError>(&picture)) {
        return error->localizedDescription;
    }
    Image& image = std::get<Image>(picture);
    const double barScale = scaleOf(image, width);
    return BarCapture{std::move(image),
                      Rect(display->frame.minX(), display->frame.minY(), width, stripHeight), barScale,
                      BarCapture::Method::displayStrip, now() - started};
}

MenuBarCapturer::BarResult MenuBarCapturer::captureBar(DisplayID displayID,
                                                       std::optional<double> menuBarHeight) {
    const Instant started = now();
    // Without permission, nothing else is tried, including any content fetch.
    if (!services_.permissions->preflightScreenCaptureAccess()) {
        return CaptureError{CaptureError::Kind::notPermitted, "", 0};
    }
    const CaptureError notOnScreen{CaptureError::Kind::menuBarNotOnScreen, "", displayID};
    // Fresh content and the bar's window in it; an error when the fetch fails.
    std::optional<ShareableWindow> window;
    bool fromCache = false;
    // Writes `window` and `fromCache` as side effects. It returns an error only when the fetch
    // fails; a missing window is left for the caller to judge.
    auto look = [&](bool refresh) -> std::optional<CaptureError> {
        auto got = shareableContent(refresh);
        if (auto* failure = std::get_if<std::string>(&got)) {
            return CaptureError{CaptureError::Kind::contentUnavailable, *failure, 0};
        }
        fromCache = !std::get<Fetched>(got).fetchedNow;
        window = menuBarWindow(std::get<Fetched>(got).content, displayID);
        return std::nullopt;
    };

    if (auto error = look(false)) {
        return *error;
    }
    // Only cached content gets a second look: when fresh content has no bar window, the window
    // really is absent.
    if (!window && fromCache) {
        // Cached content may predate the bar's window: look once more in fresh content.
        if (auto error = look(true)) {
            return *error;
        }
    }
    if (!window) {
        return notOnScreen;
    }
    // On a service failure the cache is emptied. A second look with fresh content is taken only
    // when the first window came from the cache; a failure on fresh content goes straight to the
    // strip.
    WindowAttempt attempt = attemptWindow(*window, displayID, started);
    if (attempt.failed) {
        emptyCache();
        if (fromCache) {
            // The cached window may be gone or replaced: try once more with fresh content.
            if (auto error = look(true)) {
                return *error;
            }
            if (!window) {
                return notOnScreen;
            }
            attempt = attemptWindow(*window, displayID, started);
            if (attempt.failed) {
                // The cache is emptied again, so content fetched for the retry is not reused after
                // it failed too.
                emptyCache();
            }
        }
    }
    if (attempt.capture) {
        return std::move(*attempt.capture);
    }
    // Reached when the window attempt failed or showed nothing. `window` is always set here,
    // because every path without one has already returned. The strip height is the caller's menu
    // bar height, else the window's.
    auto strip = pictureStrip(displayID, menuBarHeight.value_or(window->frame.height()), started);
    if (auto* capture = std::get_if<BarCapture>(&strip)) {
        return std::move(*capture);
    }
    // Both reasons are kept so a report shows why the window and the strip each gave nothing.
    return CaptureError{CaptureError::Kind::captureFailed,
                        "window: " + attempt.reason + "; strip: " + std::get<std::string>(strip), 0};
}

std::map<uint32_t, MenuBarCapturer::WindowResult> MenuBarCapturer::captureWindows(
    const std::vector<StatusWindow>& windows) {
    std::map<uint32_t, WindowResult> results;
    if (windows.empty()) {
        return results;
    }
    // Gives every requested id the same error. emplace keeps one entry per id, so duplicate ids
    // collapse to one answer.
    auto answerAll = [&](const WindowCaptureError& error) {
        for (const StatusWindow& w : windows) {
            results.emplace(w.id, error);
        }
        return results;
    };
    if (!services_.permissions->preflightScreenCaptureAccess()) {
        return answerAll(WindowCaptureError{WindowCaptureError::Kind::notPermitted, ""});
    }
    // A hidden window is listed only when every window is asked for.
    const bool onScreenOnly =
        std::all_of(windows.begin(), windows.end(), [](const StatusWindow& w) { return w.isOnScreen; });
    auto fetched = services_.capture->shareableContent(false, onScreenOnly);
    if (auto* error = std::get_if<ScreenCaptureError>(&fetched)) {
        return answerAll(isDeclined(*error) ? WindowCaptureError{WindowCaptureError::Kind::declined, ""}
                                            : WindowCaptureError{WindowCaptureError::Kind::contentUnavailable,
                                                                 error->localizedDescription});
    }
    const ShareableContent& content = std::get<ShareableContent>(fetched);
    const DisplayID mainDisplay = services_.displays->mainDisplayID();
    for (const StatusWindow& requested : windows) {
        // A duplicate id keeps the answer given for its first occurrence.
        if (results.count(requested.id) > 0) {
            continue;
        }
        const auto listed =
            std::find_if(content.windows.begin(), content.windows.end(),
                         [&](const ShareableWindow& w) { return w.windowID == requested.id; });
        if (listed == content.windows.end()) {
            results.emplace(requested.id, WindowCaptureError{WindowCaptureError::Kind::notListed, ""});
            continue;
        }
        // The listed frame must still match the frame the request was made with, within one point
        // per edge; otherwise the window is reported as moved and not pictured.
        if (!samePlace(listed->frame, requested.frame)) {
            results.emplace(requested.id, WindowCaptureError{WindowCaptureError::Kind::moved, ""});
            continue;
        }
        // Every window uses the main display's scales, wherever it stands. Off-screen windows skip
        // asking the filter and take the display mode's scale.
        const double scale =
            requested.isOnScreen
                ? pixelScale(ContentFilter::desktopIndependentWindow(listed->windowID), mainDisplay)
                : modeScale(mainDisplay);
        auto picture = pictureWindow(*listed, scale);
        if (auto* error = std::get_if<ScreenCaptureError>(&picture)) {
            WindowCaptureError answer{WindowCaptureError::Kind::failed, error->localizedDescription};
            // A refusal is reported as offScreenRefused only for a window requested off screen.
            // The same refusal of an on-screen window stays `failed`, with its description.
            if (isDeclined(*error)) {
                answer = WindowCaptureError{WindowCaptureError::Kind::declined, ""};
            } else if (!requested.isOnScreen && error->domain == kStreamErrorDomain &&
                       error->code == kStreamErrorWindowRefused) {
                answer = WindowCaptureError{WindowCaptureError::Kind::offScreenRefused, ""};
            }
            results.emplace(requested.id, std::move(answer));
            continue;
        }
        Image& image = std::get<Image>(picture);
        const double shotScale = scaleOf(image, listed->frame.width());
        results.emplace(requested.id, WindowShot{std::move(image), shotScale});
    }
    return results;
}

}  // namespace ombrix
