/*
 * Keeps the Theme preview's backdrop picture and menu-bar appearance for one screen as observable
 * state. `reload`, run on app activation, screen changes and space switches, reads the screen. It
 * then either captures the screen's corner, when capture access is granted and the screen has a
 * number, or loads the desktop picture file; when neither gives a picture, a fallback reason is
 * shown. Both paths run as one cancellable task in `load_` and do their slow steps on a serial
 * queue. `loadedKey_` and `failedKey_` keep an unchanged file from being drawn or retried again.
 */
#include "settings/theme/theme_wallpaper.h"

#include <cmath>

#include "menubar/own_status_items.h"
#include "platform/application.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/image_sources.h"
#include "platform/permissions.h"
#include "platform/screen_capture.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/file_url.h"
#include "runtime/runtime.h"
#include "runtime/serial_queue.h"
#include "settings/theme/theme_wallpaper_capture.h"
#include "settings/theme/theme_wallpaper_file.h"

namespace ombrix {

namespace {

using ThemeWallpaperRules::Fallback;
using ThemeWallpaperRules::Scaling;

// The queue the slow steps run on: file reads, decoding, and every call of the capture service.
constexpr const char* kQueueName = "com.velmorn.ombrix.theme-wallpaper";
// The region pictured, at most: the corner of the screen the preview shows.
constexpr Size kCropSize{800, 300};
// The strip under the mock menu bar whose luminance the preview reads.
constexpr double kStripPoints = 24;
// A file drawn slower than this is not shown, and its key is not tried again.
constexpr Duration kSlowRender = std::chrono::seconds(2);
// The desktop's scaling when its options give no number: proportionally up or down.
constexpr uint64_t kDefaultImageScaling = 3;

// Turns the button's appearance into the platform's appearance name, which
// ThemePreviewRules::menuBarAppearance reads.
const char* appearanceName(AppearanceName appearance) {
    switch (appearance) {
        case AppearanceName::aqua:
            return "NSAppearanceNameAqua";
        case AppearanceName::darkAqua:
            return "NSAppearanceNameDarkAqua";
        case AppearanceName::vibrantLight:
            return "NSAppearanceNameVibrantLight";
        case AppearanceName::vibrantDark:
            return "NSAppearanceNameVibrantDark";
    }
    return "";
}

// Used for the log only: no appearance is "unknown", dark is "dark" and any other is "light".
const char* appearanceText(std::optional<ThemePreviewRules::MenuBarAppearance> appearance) {
    if (!appearance) {
        return "unknown";
    }
    return *appearance == ThemePreviewRules::MenuBarAppearance::dark ? "dark" : "light";
}

// The scaling option as an unsigned number, the default when it is none.
uint64_t imageScalingNumber(const std::optional<PropertyListValue>& option) {
    // An absent option means the default, 3. An integer is taken as is. A real is cut toward zero
    // (2.7 gives 2) if it is finite and not negative. Anything else falls back to 3.
    if (!option) {
        return kDefaultImageScaling;
    }
    if (std::optional<int64_t> number = option->asInteger()) {
        return static_cast<uint64_t>(*number);
    }
    if (std::optional<double> real = option->asReal(); real && std::isfinite(*real) && *real >= 0) {
        return static_cast<uint64_t>(*real);
    }
    return kDefaultImageScaling;
}

// Returns none when the option is absent or is neither a bool nor an integer. An integer counts as
// true when non-zero, so 2 gives true and 0 gives false.
std::optional<bool> clippingFlag(const std::optional<PropertyListValue>& option) {
    if (!option) {
        return std::nullopt;
    }
    if (std::optional<bool> flag = option->asBool()) {
        return flag;
    }
    if (std::optional<int64_t> number = option->asInteger()) {
        return *number != 0;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<ThemeWallpaper> ThemeWallpaper::make(Services services, OSVersionFlags flags) {
    // Built through make so the object is owned by a shared_ptr, which `weak_from_this` needs;
    // every observer and task here holds the object that way.
    return std::shared_ptr<ThemeWallpaper>(new ThemeWallpaper(std::move(services), flags));
}

ThemeWallpaper::ThemeWallpaper(Services services, OSVersionFlags flags)
    : services_(std::move(services)),
      flags_(flags),
      queue_(Runtime::current().sharedQueue(kQueueName)),
      log_("com.velmorn.ombrix", "theme") {}

ThemeWallpaper::~ThemeWallpaper() {
    load_.cancel();
}

void ThemeWallpaper::startObserving() {
    // Each callback holds only a weak pointer, so it neither keeps this object alive nor reaches
    // it after it is gone. Clearing the lists first means a second call replaces the subscriptions
    // instead of adding to them.
    std::weak_ptr<ThemeWallpaper> weak = weak_from_this();
    auto reloadIfAlive = [weak] {
        if (auto self = weak.lock()) {
            self->reload();
        }
    };
    observers_.clear();
    observers_.push_back(services_.application->observeDidBecomeActive(reloadIfAlive));
    observers_.push_back(services_.workspace->observe(WorkspaceNotification::didChangeScreenParameters,
                                                      [reloadIfAlive](auto, auto) { reloadIfAlive(); }));
    workspaceObservers_.clear();
    workspaceObservers_.push_back(services_.workspace->observe(
        WorkspaceNotification::activeSpaceDidChange, [reloadIfAlive](auto, auto) { reloadIfAlive(); }));
}

void ThemeWallpaper::reload() {
    // With no screen set, as after `stop`, reload does nothing.
    if (!screen_) {
        return;
    }
    // The chevron button is checked again on each reload, so a replaced status item or button is
    // picked up.
    observeChevronButton();
    const std::optional<ScreenReading> reading = readScreen();
    if (!reading) {
        return;  // the screen went away
    }
    // Capture needs both granted screen-capture access and a screen number; otherwise the desktop
    // file is read.
    if (services_.permissions->preflightScreenCaptureAccess() && reading->hasScreenNumber) {
        startCapture(*reading);
        return;
    }
    // Marked as not captured, so the next successful capture writes its log line again.
    isCaptured_ = false;
    loadDesktopPicture(*reading);
}

void ThemeWallpaper::stop() {
    load_.cancel();
    load_ = TaskHandle();
    observers_.clear();
    workspaceObservers_.clear();
    appearanceObservation_ = Subscription();
    observedButton_ = nullptr;
    observedItem_.reset();
    // Each observable is set only when it holds a value, so nothing is notified when it was
    // already empty.
    if (menuBarAppearance_.peek()) {
        menuBarAppearance_.set(std::nullopt);
    }
    if (picture_.peek()) {
        picture_.set(std::nullopt);
    }
    loadedKey_.reset();
    failedKey_.reset();
    isCaptured_ = false;
    screen_.reset();
}

std::optional<ThemeWallpaper::ScreenReading> ThemeWallpaper::readScreen() const {
    for (const ScreenInfo& info : services_.screens->screens()) {
        // Only the screen whose display ID matches `screen_` is read; when none matches, the
        // result is none.
        if (info.displayID != *screen_) {
            continue;
        }
        ScreenReading reading;
        reading.display = info.displayID;
        reading.hasScreenNumber = info.hasScreenNumber;
        reading.frame = info.frame;
        // The menu bar's height is the gap between the top of the frame and the top of the visible
        // frame, never negative. For example, a frame top of 900 with a visible top of 875 gives
        // 25.
        reading.menuBar = std::max(info.frame.maxY() - info.visibleFrame.maxY(), 0.0);
        reading.scale = info.backingScaleFactor;
        const DesktopImageOptions options = services_.workspace->desktopImageOptions(info.displayID);
        reading.scaling = ThemeWallpaperRules::scaling(imageScalingNumber(options.imageScaling),
                                                       clippingFlag(options.allowClipping));
        if (options.fillColor) {
            const Rgba8 c = *options.fillColor;
            // The fill colour's 0...255 channels become 0...1, so 255 maps to 1 and 128 to about
            // 0.502.
            reading.fill = RGBAColor{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
        }
        return reading;
    }
    return std::nullopt;
}

ThemeWallpaper::Key ThemeWallpaper::keyFor(const ScreenReading& reading, std::optional<std::string> url,
                                           std::optional<Date> modified) const {
    // The key gathers every input that changes the drawn picture: the file, its modification time,
    // scaling, fill, screen frame, menu-bar height and scale. Any change makes a new key.
    return Key{std::move(url), modified,        reading.scaling, reading.fill,
               reading.frame,  reading.menuBar, reading.scale};
}

void ThemeWallpaper::startCapture(const ScreenReading& reading) {
    // The capture is cropped by ThemeWallpaperRules::cropRect to at most 800 by 300 points of the
    // corner the preview shows.
    const Rect region = ThemeWallpaperRules::cropRect(reading.frame.size, reading.menuBar, kCropSize);
    load_.cancel();
    load_ = spawn(runCapture(weak_from_this(), reading, region));
}

Task<void> ThemeWallpaper::runCapture(std::weak_ptr<ThemeWallpaper> weak, ScreenReading reading,
                                      Rect region) {
    // Everything the capture needs is copied out while the object is locked, so no strong
    // reference is held across the await.
    std::optional<ThemeWallpaperCapture::Services> services;
    std::shared_ptr<SerialQueue> queue;
    if (auto self = weak.lock()) {
        services = ThemeWallpaperCapture::Services{
            self->services_.screenCapture, self->services_.permissions, self->queue_,
            self->services_.windowList->windowLevel(WindowLevelKey::desktop), self->flags_};
        queue = self->queue_;
    } else {
        co_return;
    }
    ThemeWallpaperCapture::Result result =
        co_await ThemeWallpaperCapture::capture(*services, reading.display, region);
    // After each await, a cancelled task stops before touching any state, so an older task cannot
    // overwrite the result of a newer one.
    if (co_await isCancelled()) {
        co_return;
    }
    auto* shot = std::get_if<ThemeWallpaperCapture::Shot>(&result);
    bool logs = false;
    if (auto self = weak.lock()) {
        // A failed capture falls back to the desktop file within the same task.
        if (!shot) {
            if (const auto* failure = std::get_if<ThemeWallpaperCapture::Failure>(&result)) {
                self->log_.debug("Theme preview: capture fell back ({})",
                                 ThemeWallpaperCapture::logText(*failure));
            }
            self->isCaptured_ = false;
            self->loadDesktopPicture(reading);
            co_return;
        }
        // A capture replaces any file result, so both file keys are cleared. The next file load
        // then draws again instead of matching a stale key.
        self->loadedKey_.reset();
        self->failedKey_.reset();
        // The log line is written only when there was no picture or the picture came from a file,
        // so a run of captures logs once.
        logs = !self->picture_.peek() || !self->isCaptured_;
    } else {
        co_return;
    }
    const Image& image = shot->image;
    // The strip is 24 points tall, measured in pixel rows: 48 rows at scale 2.
    const double rows = kStripPoints * shot->scale;
    // The image is taken by reference; it stays alive in `result`, a local of this coroutine
    // frame, until the queue returns.
    std::optional<double> luminance =
        co_await queue->run([&image, rows] { return ThemeWallpaperFile::stripLuminance(image, rows); });
    if (co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->picture_.set(Picture{shot->image, shot->scale, region.size, luminance});
        self->isCaptured_ = true;
        if (logs) {
            self->log_.info("Theme preview: wallpaper captured");
        }
    }
}

void ThemeWallpaper::loadDesktopPicture(const ScreenReading& reading) {
    const std::optional<std::string> url = services_.workspace->desktopImageURL(reading.display);
    const ThemeWallpaperRules::Source source = ThemeWallpaperRules::source(
        url, services_.fileSystem->homeDirectory(), flags_, *services_.fileSystem);
    // When the rules give a fallback rather than a path, it is shown at once, keyed without a
    // modification date.
    if (const Fallback* fallback = std::get_if<Fallback>(&source)) {
        showFallback(*fallback, keyFor(reading, url, std::nullopt));
        return;
    }
    const std::string& path = std::get<ThemeWallpaperRules::Load>(source).path;
    load_.cancel();
    load_ = spawn(runFileLoad(weak_from_this(), reading, fileURLOfPath(path), path));
}

Task<void> ThemeWallpaper::runFileLoad(std::weak_ptr<ThemeWallpaper> weak, ScreenReading reading,
                                       std::string url, std::string path) {
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<FileSystem> fileSystem;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<ImageSources> imageSources;
    if (auto self = weak.lock()) {
        queue = self->queue_;
        fileSystem = self->services_.fileSystem;
        fileManager = self->services_.fileManager;
        imageSources = self->services_.imageSources;
    } else {
        co_return;
    }
    const FileSystem& files = *fileSystem;
    // The file's stamp is read first, so an unchanged picture is recognised before the costly
    // render.
    const ThemeWallpaperFile::Stamp stamp =
        co_await queue->run([&files, &path] { return ThemeWallpaperFile::fileStamp(files, path); });
    if (co_await isCancelled()) {
        co_return;
    }
    Key key;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        // Without a modification date, the file counts as unreadable unless the stamp names
        // another fallback.
        if (!stamp.modified) {
            self->showFallback(stamp.fallback.value_or(Fallback::unreadable),
                               self->keyFor(reading, url, std::nullopt));
            co_return;
        }
        key = self->keyFor(reading, url, stamp.modified);
        // The render is skipped when this exact key is already on show or has already failed. A
        // new date, scaling or screen size makes a new key and a new try.
        if (key == self->loadedKey_ && self->picture_.peek()) {
            co_return;  // the picture on show is current
        }
        if (key == self->failedKey_) {
            co_return;  // this exact picture failed already
        }
    }
    Clock& clock = Runtime::current().clock();
    // The clock starts just before the render, so the 2-second limit covers drawing only, not the
    // stamp read.
    const Instant started = clock.now();
    const ThemeWallpaperFile::Request request{
        path, reading.scaling, reading.fill, reading.frame.size, reading.menuBar, reading.scale, kCropSize};
    const FileManager& manager = *fileManager;
    const ImageSources& images = *imageSources;
    ThemeWallpaperFile::Rendered rendered = co_await queue->run(
        [&request, &manager, &images] { return ThemeWallpaperFile::render(request, manager, images); });
    if (co_await isCancelled()) {
        co_return;
    }
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        if (!rendered.image) {
            self->showFallback(rendered.fallback.value_or(Fallback::unreadable), key);
            co_return;
        }
        // A render that took over 2 seconds is discarded even though it succeeded. Its key is
        // recorded as failed, so the file is not drawn again until something in the key changes.
        if (clock.now() - started > kSlowRender) {
            self->showFallback(Fallback::slow, key);
            co_return;
        }
        self->failedKey_.reset();
        // Success clears any earlier failure and records the key, so a later load of the same
        // unchanged file stops early.
        self->loadedKey_ = key;
    }
    const Image& image = *rendered.image;
    const double rows = kStripPoints * reading.scale;
    std::optional<double> luminance =
        co_await queue->run([&image, rows] { return ThemeWallpaperFile::stripLuminance(image, rows); });
    if (co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->picture_.set(Picture{std::move(*rendered.image), reading.scale, rendered.size, luminance});
        self->log_.info("Theme preview: wallpaper loaded");
    }
}

void ThemeWallpaper::showFallback(Fallback fallback, const Key& key) {
    // A fallback always clears the picture and the loaded key. The log line is written only the
    // first time a given key falls back.
    if (picture_.peek()) {
        picture_.set(std::nullopt);
    }
    loadedKey_.reset();
    if (failedKey_ == key) {
        return;
    }
    failedKey_ = key;
    log_.info("Theme preview: wallpaper fallback ({})", ThemeWallpaperRules::rawValue(fallback));
}

void ThemeWallpaper::observeChevronButton() {
    std::shared_ptr<StatusItem> item =
        services_.ownStatusItems ? services_.ownStatusItems->chevronItem() : std::shared_ptr<StatusItem>();
    StatusBarButton* button = item ? item->button() : nullptr;
    // Counts as the same only when the button pointer matches and, when there is a button, its
    // item is still the observed one.
    const bool same = button == observedButton_ && (!button || observedItem_.lock() == item);
    if (!same) {
        // The old observation is dropped before the new one is made, so only one button reports
        // changes.
        appearanceObservation_ = Subscription();
        observedButton_ = button;
        observedItem_ = item;
        if (button) {
            std::weak_ptr<ThemeWallpaper> weak = weak_from_this();
            appearanceObservation_ = button->observeEffectiveAppearance([weak] {
                if (auto self = weak.lock()) {
                    self->refreshMenuBarAppearance();
                }
            });
        }
    }
    // Refreshed every time, whether or not the button changed, since its appearance or position
    // may have changed.
    refreshMenuBarAppearance();
}

void ThemeWallpaper::refreshMenuBarAppearance() {
    std::optional<ThemePreviewRules::MenuBarAppearance> appearance;
    std::shared_ptr<StatusItem> item = observedItem_.lock();
    // The appearance is read only from a visible item whose button is still the observed one and
    // whose window lies on this preview's screen. Otherwise it becomes unknown.
    if (observedButton_ && item && item->isVisible() && item->button() == observedButton_ && screen_) {
        const std::optional<Rect> frame = observedButton_->windowFrame();
        if (frame && displayOfWindow(*frame) == screen_) {
            appearance =
                ThemePreviewRules::menuBarAppearance(appearanceName(observedButton_->effectiveAppearance()));
        }
    }
    // Set and logged only on a change, so repeated refreshes with the same appearance stay quiet.
    if (appearance != menuBarAppearance_.peek()) {
        menuBarAppearance_.set(appearance);
        log_.info("Theme preview: menu bar appearance {}", appearanceText(appearance));
    }
}

std::optional<DisplayID> ThemeWallpaper::displayOfWindow(const Rect& cocoaFrame) const {
    for (const ScreenInfo& info : services_.screens->screens()) {
        // The first screen whose frame contains the window's centre is returned; none is returned
        // when the centre lies off every screen.
        if (info.frame.contains(cocoaFrame.center())) {
            return info.displayID;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix
