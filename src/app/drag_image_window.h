// DragImageWindow: the small floating window that carries a dragged cell's picture under the pointer,
// on the panel's themed backdrop, with a count badge when the dragged app has several cells. It can
// leave the panel, so a cell can be dragged onto the menu bar.
//
// Main thread only. Made when a drag begins and driven by the drag session: shown centred on the point
// where the drag began, moved with the pointer, and at the end flown back to that point or faded out,
// after which it orders itself out. It never becomes key, never activates the program, lets every click
// through, shows on every Space and over full-screen apps, and stands one level above the panel and the
// menu bar items. An animation that runs keeps the window alive until it has ordered the window out, so
// the session may let go of it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "menubar/os_version_flags.h"
#include "panel/panel_drag_session.h"
#include "pictures/glyph_extractor.h"
#include "platform/appearance.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "themes/panel_theme_resolved.h"
#include "themes/themed_backdrop.h"
#include "ui/hosting_view.h"
#include "ui/view.h"

namespace ombrix {

class DragImageWindow : public std::enable_shared_from_this<DragImageWindow> {
public:
    struct Picture {
        Image image;
        // The size the picture is drawn at, in points.
        Size size;
        bool isTemplate = false;
        std::optional<GlyphExtractor::BarTone> barTone;
        bool operator==(const Picture&) const = default;
    };

    struct Services {
        std::shared_ptr<Windows> windows;
        // May be none: never reduced motion.
        std::shared_ptr<Appearance> appearance;
        OSVersionFlags osVersion;
        ui::HostingView::Options hosting;
    };

    // One above the status window level at which the panel and the menu bar items float.
    static constexpr int kLevel = WindowLevel::status + 1;
    // Can join all spaces, transient, ignores cycle, full-screen auxiliary.
    static constexpr uint64_t kCollectionBehavior = 329;
    // The backdrop is at least this large, with this margin all round for the shadow and the badge.
    static constexpr double kMinimumBackdrop = 40;
    static constexpr double kMargin = 8;
    static constexpr double kCornerRadius = 10;
    // The badge's centre lies this far inside the backdrop's top-right corner.
    static constexpr double kBadgeInset = 3;
    static constexpr Duration kFadeIn = seconds(0.1);
    static constexpr Duration kFlyBack = seconds(0.2);
    static constexpr Duration kFadeOut = seconds(0.15);

    // `count`: the dragged owner's cells (a badge from 2).
    static std::shared_ptr<DragImageWindow> make(Services services, Picture picture, int64_t count,
                                                 const PanelTheme::Resolved& theme);
    DragImageWindow(const DragImageWindow&) = delete;
    DragImageWindow& operator=(const DragImageWindow&) = delete;

    // The window's size for a picture of `size`.
    static Size windowSize(Size picture);
    // The origin that centres a frame of `size` on `point`, rounded half away from zero.
    static Point centredOrigin(Point point, Size size);

    void show(Point point);
    void flyBack(Point point);
    void dismiss();
    void orderOut();
    Rect frame() const { return window_->frame(); }
    void setFrameOrigin(Point origin);

    // The backdrop's rectangle in the window's content (origin top left).
    Rect backdropFrame() const;
    bool showsBadge() const { return count_ >= 2; }
    const std::shared_ptr<Window>& window() const { return window_; }
    const ThemedBackdrop& backdrop() const { return *backdrop_; }
    ui::HostingView& content() { return *content_; }

private:
    DragImageWindow(Services services, Picture picture, int64_t count, const PanelTheme::Resolved& theme);
    bool reducesMotion() const;
    ui::View body() const;

    Services services_;
    Picture picture_;
    int64_t count_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<ThemedBackdrop> backdrop_;
    std::unique_ptr<ui::HostingView> content_;
};

// The pictures of the panel's cell drags: each a new window in the theme `theme` gives at that moment.
PanelDragSession::MakePicture makeDragImageWindows(DragImageWindow::Services services,
                                                   std::function<PanelTheme::Resolved()> theme);

}  // namespace ombrix
