/*
 * Captures one region of a display's desktop picture by screenshotting the windows that draw it.
 * `capture` checks the screen-capture permission, fetches the shareable content on the queue and
 * finds the display by its ID. It then turns every window into a candidate and has the rules rank
 * them. Each ranked window is shot on the queue through `captureWindow`, which sizes the output in
 * pixels and rejects a shot that `looksBlank` finds flat. The first good shot is returned;
 * otherwise the failure of the last window tried is, or windowNotFound when no window was ranked.
 */
#include "settings/theme/theme_wallpaper_capture.h"

#include <cmath>

#include "platform/permissions.h"
#include "platform/screen_capture.h"
#include "render/canvas.h"
#include "runtime/serial_queue.h"
#include "settings/theme/theme_wallpaper_rules.h"

namespace ombrix::ThemeWallpaperCapture {

namespace {

// The side of the reduction the blank test looks at.
constexpr int kBlankProbeSide = 16;
// The pixels per point taken when the service does not know the window's.
constexpr double kFallbackScale = 2;

// Whether the screenshot, drawn down to a few pixels, is one flat colour or nothing at all.
bool looksBlank(const Image& shot) {
    // The probe is a 16 × 16 bitmap; failing to make it, or an empty shot, counts as blank, so the
    // caller moves on to the next window.
    ImageResult probe = Image::create(kBlankProbeSide, kBlankProbeSide);
    if (!probe.ok() || shot.isEmpty()) {
        return true;
    }
    render::Canvas canvas(*probe.image);
    // The whole shot is drawn down into the probe's 256 pixels, so the flat-colour test reads a
    // fixed 1024 bytes however large the shot is.
    canvas.drawImage(shot, Rect(0, 0, kBlankProbeSide, kBlankProbeSide));
    return ThemeWallpaperRules::isBlank(canvas.image().bytes());
}

// Converts points to a pixel count of at least 1: NaN, infinite, zero and negative products all
// give 1. For example, 300 points at scale 2 give 600, and 0.2 points at scale 2 round to 0 and
// become 1.
int pixels(double points, double scale) {
    const double rounded = std::round(points * scale);
    return rounded >= 1 && std::isfinite(rounded) ? static_cast<int>(rounded) : 1;
}

// One window's shot, on the queue.
std::variant<Shot, Failure> captureWindow(ScreenCapture& capture, uint32_t windowID, Rect sourceRect) {
    const ContentFilter filter = ContentFilter::desktopIndependentWindow(windowID);
    // A reported scale that is zero, negative or NaN fails `scale > 0`, which is written negated
    // so that NaN is caught, and 2 pixels per point are used instead.
    double scale = capture.pointPixelScale(filter);
    if (!(scale > 0)) {
        scale = kFallbackScale;
    }
    ScreenshotConfiguration configuration;
    configuration.sourceRect = sourceRect;
    // For example, an 800 × 300 point region at scale 2 asks for a 1600 × 600 pixel image.
    configuration.width = pixels(sourceRect.width(), scale);
    configuration.height = pixels(sourceRect.height(), scale);
    configuration.showsCursor = false;
    configuration.bestResolution = true;
    configuration.ignoresShadowsSingleWindow = true;
    std::variant<Image, ScreenCaptureError> shot = capture.captureImage(filter, configuration);
    Image* image = std::get_if<Image>(&shot);
    if (!image) {
        // Any capture error becomes captureFailed; the service's error itself is not kept.
        return Failure::captureFailed;
    }
    if (looksBlank(*image)) {
        return Failure::blank;
    }
    // The scale is set only on a shot that passed the blank test, and it is also returned in the
    // Shot.
    image->setScale(scale);
    return Shot{std::move(*image), scale};
}

}  // namespace

Task<Result> capture(Services services, DisplayID displayID, Rect sourceRect) {
    // The permission is checked before any queue work, so a missing permission costs no capture
    // call.
    if (!services.permissions->preflightScreenCaptureAccess()) {
        co_return Failure::notPermitted;
    }
    ScreenCapture& screenCapture = *services.screenCapture;
    // The lambda holds a reference to the capture service, which the shared pointer in the
    // coroutine's copy of `services` keeps alive for the whole task.
    auto fetched = co_await services.queue->run(
        [&screenCapture] { return screenCapture.shareableContent(false, false); });
    const auto* content = std::get_if<ShareableContent>(&fetched);
    if (!content) {
        co_return Failure::contentUnavailable;
    }
    // The display is matched by its ID only; its frame is what a candidate window must cover.
    const auto display = std::find_if(content->displays.begin(), content->displays.end(),
                                      [&](const ShareableDisplay& d) { return d.displayID == displayID; });
    if (display == content->displays.end()) {
        co_return Failure::displayNotFound;
    }
    std::vector<ThemeWallpaperRules::WindowCandidate> candidates;
    // Candidates keep the windows' order, so an index from the ranking indexes `content->windows`
    // directly.
    for (const ShareableWindow& w : content->windows) {
        std::optional<std::string> bundleID;
        if (w.owningApplication) {
            bundleID = w.owningApplication->bundleIdentifier;
        }
        candidates.push_back({bundleID, w.windowLayer, w.frame, w.isOnScreen});
    }
    const std::vector<std::size_t> ranked = ThemeWallpaperRules::rankCandidates(
        candidates, services.desktopLevel, services.osVersion, display->frame);
    if (ranked.empty()) {
        co_return Failure::windowNotFound;
    }
    Failure last = Failure::windowNotFound;
    for (std::size_t index : ranked) {
        // Cancellation is checked before each window is tried, so a reload that cancels this task
        // stops it between shots.
        if (co_await isCancelled()) {
            co_return Cancelled{};
        }
        const uint32_t windowID = content->windows[index].windowID;
        auto shot = co_await services.queue->run([&screenCapture, windowID, sourceRect] {
            return captureWindow(screenCapture, windowID, sourceRect);
        });
        if (Shot* taken = std::get_if<Shot>(&shot)) {
            co_return std::move(*taken);
        }
        // Each failure overwrites the previous one, so the result is the failure of the final
        // window tried.
        last = std::get<Failure>(shot);
    }
    co_return last;
}

}  // namespace ombrix::ThemeWallpaperCapture
