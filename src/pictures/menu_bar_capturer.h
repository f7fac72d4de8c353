// MenuBarCapturer: takes the screenshots from which menu bar icons are pictured.
//
// Two kinds of request: one picture of a display's whole menu bar (the system's "Menubar" window, else a
// strip across the display's top), and one picture per status window. It keeps the shareable content it
// last fetched for bar pictures and reuses it for 2 s; that cache is its only state, behind its own
// mutex, never held across a call to the capture service. Window pictures always fetch afresh.
//
// It knows nothing of items, keys or glyphs: it answers pictures with the geometry needed to cut glyphs
// out of them, and typed errors whose texts the capture passes put into their reports. It does not log.
// Missing Screen Recording permission is tested first, so no capture call is made without it.
//
// Thread-safe; its calls block on the capture service, so the capture job makes them from its queue,
// never from the main thread. The capture coordinator owns one instance for the life of the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "menubar/status_window.h"
#include "platform/displays.h"
#include "platform/permissions.h"
#include "platform/screen_capture.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

// The picture of one display's menu bar.
struct BarCapture {
    enum class Method { menubarWindow, displayStrip, statusWindow };

    Image image;
    Rect axRect;  // the area the picture shows, global top-left points
    // Image width in pixels ÷ axRect's width (÷ 1 when that width is at most 1).
    double scale = 1;
    Method method = Method::menubarWindow;
    Duration duration{0};  // from the request to the picture

    // The case's name.
    static std::string_view rawValue(Method method);
    static std::optional<Method> parseMethod(std::string_view raw);
};

// The picture of one status window.
struct WindowShot {
    Image image;
    // Image width ÷ the window's width in points (÷ 1 when that width is at most 1).
    double scale = 1;
};

struct WindowCaptureError {
    enum class Kind {
        contentUnavailable,
        failed,
        notPermitted,
        notListed,
        moved,
        offScreenRefused,
        declined
    };
    Kind kind = Kind::failed;
    std::string detail;  // for contentUnavailable and failed

    std::string text() const;
    bool operator==(const WindowCaptureError&) const = default;
};

class MenuBarCapturer {
public:
    struct CaptureError {
        enum class Kind {
            contentUnavailable,
            displayNotFound,
            menuBarNotOnScreen,
            captureFailed,
            notPermitted
        };
        Kind kind = Kind::captureFailed;
        std::string detail;       // for contentUnavailable and captureFailed
        DisplayID displayID = 0;  // for displayNotFound and menuBarNotOnScreen

        std::string text() const;
        bool operator==(const CaptureError&) const = default;
    };
    using BarResult = std::variant<BarCapture, CaptureError>;
    using WindowResult = std::variant<WindowShot, WindowCaptureError>;

    struct Services {
        std::shared_ptr<ScreenCapture> capture;
        std::shared_ptr<Permissions> permissions;
        std::shared_ptr<Displays> displays;
        pid_t ownPID = 0;  // the program's own process, whose windows stay out of display strips
    };

    // Cached content younger than this is reused for bar pictures.
    static constexpr Duration kContentLifetime = std::chrono::seconds(2);
    static constexpr int kMenuBarLayer = 24;

    // Starts with an empty cache.
    explicit MenuBarCapturer(Services services) : services_(std::move(services)) {}
    MenuBarCapturer(const MenuBarCapturer&) = delete;
    MenuBarCapturer& operator=(const MenuBarCapturer&) = delete;

    // The screenshot configuration for `size` points at `scale`: each side its points × scale rounded
    // half away from zero, at least 1 pixel; no cursor, best resolution.
    static ScreenshotConfiguration configuration(Size size, double scale);

    // One picture of the display's menu bar, `menuBarHeight` points high (the "Menubar" window's height
    // when none). Blocking.
    BarResult captureBar(DisplayID displayID, std::optional<double> menuBarHeight);
    // One answer per distinct window number of the request; an empty request gives an empty answer.
    // Never fails as a whole. Blocking.
    std::map<uint32_t, WindowResult> captureWindows(const std::vector<StatusWindow>& windows);

private:
    struct Fetched {
        ShareableContent content;
        bool fetchedNow = false;
    };
    // One picture of the bar's window: the capture, or why there is none and whether the service failed.
    struct WindowAttempt {
        std::optional<BarCapture> capture;
        std::string reason;
        bool failed = false;
    };
    struct CachedContent {
        ShareableContent content;
        Instant fetchedAt;
    };

    // The cached content while it is young enough, unless `refresh`; else a fresh fetch, which replaces
    // the cache. A failed fetch leaves the cache alone and answers its description.
    std::variant<Fetched, std::string> shareableContent(bool refresh);
    void emptyCache();
    std::optional<ShareableWindow> menuBarWindow(const ShareableContent& content, DisplayID displayID) const;
    // The filter's point-to-pixel scale, else the display mode's, else 2.
    double pixelScale(const ContentFilter& filter, DisplayID displayID) const;
    double modeScale(DisplayID displayID) const;
    // A one-pixel (or larger) picture of `window` at `scale`.
    std::variant<Image, ScreenCaptureError> pictureWindow(const ShareableWindow& window, double scale);

    WindowAttempt attemptWindow(const ShareableWindow& window, DisplayID displayID, Instant started);
    // The display's top band `height` points high; or the strip's error as text.
    std::variant<BarCapture, std::string> pictureStrip(DisplayID displayID, double height, Instant started);

    Services services_;
    std::mutex mutex_;
    std::optional<CachedContent> cached_;
};

}  // namespace ombrix
