// ThemeWallpaper: the desktop picture behind the theme preview, for the screen the Settings window is
// on, and whether the real menu bar over that screen is drawn light or dark.
//
// Only the top-right region under the menu bar is pictured, at most 800 × 300 points. With Screen
// Recording allowed the model takes one screenshot of the window that draws the desktop picture; without
// it, or when the capture fails, it reads the desktop's image file and draws it as the desktop does. When
// neither works it publishes no picture (the preview paints its sample landscape) and logs why, once per
// distinct file key: a file picture is reused while its key (file, date, scaling, fill, screen) is
// unchanged, and a key that failed is not tried again until one of its fields changes. A captured picture
// is never reused.
//
// Main thread. One per theme settings model, made afresh each time Settings opens. Nothing is read or
// observed until the Theme section sets a screen and reloads; `stop` ends everything and a later reload
// starts again. Each reload cancels the load before it, so at most one result is applied for the latest
// request; the file reads, the decode and every capture call run on a background queue and come back to
// the main thread only when the task was not cancelled and the model still exists. The observers and the
// tasks hold the model weakly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/rgba_color.h"
#include "menubar/os_version_flags.h"
#include "platform/displays.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "settings/theme/theme_preview_rules.h"
#include "settings/theme/theme_wallpaper_rules.h"

namespace ombrix {

class Application;
class FileManager;
class FileSystem;
class ImageSources;
class OwnStatusItems;
class Permissions;
class ScreenCapture;
class Screens;
class SerialQueue;
class StatusBarButton;
class StatusItem;
class WindowList;
class Workspace;
struct ScreenInfo;

class ThemeWallpaper : public std::enable_shared_from_this<ThemeWallpaper> {
public:
    // The pictured region.
    struct Picture {
        Image image;  // top row first
        double scale = 1;
        Size size;  // points
        // The mean luminance of the top 24 points; none when that strip has no opaque pixel.
        std::optional<double> stripLuminance;

        bool operator==(const Picture&) const = default;
    };

    struct Services {
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<Permissions> permissions;
        std::shared_ptr<ScreenCapture> screenCapture;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<FileSystem> fileSystem;
        std::shared_ptr<FileManager> fileManager;
        std::shared_ptr<ImageSources> imageSources;
        std::shared_ptr<Application> application;
        // The program's own status items: the chevron's button tells the menu bar's look.
        std::shared_ptr<const OwnStatusItems> ownStatusItems;
    };

    static std::shared_ptr<ThemeWallpaper> make(Services services, OSVersionFlags flags);
    ~ThemeWallpaper();
    ThemeWallpaper(const ThemeWallpaper&) = delete;
    ThemeWallpaper& operator=(const ThemeWallpaper&) = delete;

    // Observed by the views.
    const std::optional<Picture>& picture() const { return picture_.get(); }
    std::optional<ThemePreviewRules::MenuBarAppearance> menuBarAppearance() const {
        return menuBarAppearance_.get();
    }

    // The screen to picture, by its display; set whenever the Theme section's window reports one.
    std::optional<DisplayID> screen() const { return screen_; }
    void setScreen(std::optional<DisplayID> screen) { screen_ = screen; }

    // Starts observing activation, screen parameter and Space changes, each reloading. Not idempotent:
    // the caller starts only while `isObserving` is false.
    void startObserving();
    bool isObserving() const { return !observers_.empty(); }
    // Looks at the screen again and starts a capture or a file load; nothing without a screen.
    void reload();
    // Ends everything: the load, the observers, the appearance observation, the picture and the keys.
    void stop();

private:
    // One file-based picture; equal keys show the same picture.
    struct Key {
        std::optional<std::string> url;
        std::optional<Date> modified;
        ThemeWallpaperRules::Scaling scaling = ThemeWallpaperRules::Scaling::fill;
        std::optional<RGBAColor> fill;
        Rect screen;
        double menuBar = 0;
        double scale = 1;

        bool operator==(const Key&) const = default;
    };
    // What a reload read of the screen and its desktop options.
    struct ScreenReading {
        DisplayID display = 0;
        bool hasScreenNumber = true;
        Rect frame;
        double menuBar = 0;
        double scale = 1;
        ThemeWallpaperRules::Scaling scaling = ThemeWallpaperRules::Scaling::fill;
        std::optional<RGBAColor> fill;
    };

    ThemeWallpaper(Services services, OSVersionFlags flags);
    std::optional<ScreenReading> readScreen() const;
    Key keyFor(const ScreenReading& reading, std::optional<std::string> url,
               std::optional<Date> modified) const;
    void startCapture(const ScreenReading& reading);
    void loadDesktopPicture(const ScreenReading& reading);
    void showFallback(ThemeWallpaperRules::Fallback fallback, const Key& key);
    void observeChevronButton();
    void refreshMenuBarAppearance();
    std::optional<DisplayID> displayOfWindow(const Rect& cocoaFrame) const;

    static Task<void> runCapture(std::weak_ptr<ThemeWallpaper> weak, ScreenReading reading, Rect region);
    static Task<void> runFileLoad(std::weak_ptr<ThemeWallpaper> weak, ScreenReading reading, std::string url,
                                  std::string path);

    Services services_;
    const OSVersionFlags flags_;
    std::shared_ptr<SerialQueue> queue_;
    Observable<std::optional<Picture>> picture_;
    Observable<std::optional<ThemePreviewRules::MenuBarAppearance>> menuBarAppearance_;
    Subscription appearanceObservation_;
    std::weak_ptr<StatusItem> observedItem_;
    const StatusBarButton* observedButton_ = nullptr;
    std::optional<DisplayID> screen_;
    TaskHandle load_;
    std::optional<Key> loadedKey_;
    std::optional<Key> failedKey_;
    bool isCaptured_ = false;
    std::vector<Subscription> observers_;
    std::vector<Subscription> workspaceObservers_;
    Logger log_;
};

}  // namespace ombrix
