/*
 * Builds the window that carries a dragged picture: it is sized around the picture with margins
 * and a minimum backdrop, set up as a floating panel that lets clicks through, and given a hosted
 * view that layers the themed backdrop, the picture and an optional count badge. The drag session
 * reaches it through a forwarding picture wrapper, and makeDragImageWindows makes a new one for
 * each request, with the theme read at that moment. The fade-out and fly-back animations capture a
 * shared pointer, so the object outlives the session's reference until it orders itself out; the
 * fade-in captures none.
 */
#include "app/drag_image_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "panel/views/glyph_backing.h"
#include "runtime/main_thread.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

// A non-activating panel, nothing else: no title bar.
constexpr uint64_t kStyle = WindowStyleMask::nonactivatingPanel;
// Badge text size, side padding, and smallest width and height, so a short count still fills a 16
// by 16 capsule.
constexpr double kBadgeFontSize = 10;
constexpr double kBadgePadding = 4;
constexpr double kBadgeMinimum = 16;

// Only a forced dark aqua content maps to the dark appearance; every other content value maps to
// aqua.
AppearanceName appearanceNamed(PanelTheme::Content content) {
    return content == PanelTheme::Content::darkAqua ? AppearanceName::darkAqua : AppearanceName::aqua;
}

}  // namespace

// The picture gets one margin on each side, that is raised to the minimum backdrop, and a second
// margin goes round it. An 18-point picture gives 18 + 16 = 34, raised to 40, plus 16 for a
// 56-point window; a 30-point picture gives 46, then 62.
Size DragImageWindow::windowSize(Size picture) {
    return Size{std::max(picture.width + 2 * kMargin, kMinimumBackdrop) + 2 * kMargin,
                std::max(picture.height + 2 * kMargin, kMinimumBackdrop) + 2 * kMargin};
}

// Half the size comes off the point before rounding, so a 57-wide frame centred on x = 100 starts
// at round(71.5) = 72.
Point DragImageWindow::centredOrigin(Point point, Size size) {
    return Point{std::round(point.x - size.width / 2), std::round(point.y - size.height / 2)};
}

// The constructor is private so every window is owned by a shared pointer, which flyBack and
// dismiss need for shared_from_this.
std::shared_ptr<DragImageWindow> DragImageWindow::make(Services services, Picture picture, int64_t count,
                                                       const PanelTheme::Resolved& theme) {
    return std::shared_ptr<DragImageWindow>(
        new DragImageWindow(std::move(services), std::move(picture), count, theme));
}

DragImageWindow::DragImageWindow(Services services, Picture picture, int64_t count,
                                 const PanelTheme::Resolved& theme)
    : services_(std::move(services)), picture_(std::move(picture)), count_(count) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const Size size = windowSize(picture_.size);
    // Made at its final size at the origin; show later moves it onto the pointer.
    window_ = services_.windows->makeWindow(Rect(0, 0, size.width, size.height), kStyle);
    window_->setLevel(kLevel);
    window_->setCollectionBehavior(kCollectionBehavior);
    window_->setIgnoresMouseEvents(true);
    window_->setHidesOnDeactivate(false);
    window_->setHasShadow(true);
    window_->setCanBecomeKey(false);
    // Only a theme that forces an appearance sets one on the window; otherwise the window keeps
    // the appearance it inherits.
    if (const std::optional<PanelTheme::Content> forced = theme.forcedAppearance()) {
        window_->setAppearance(appearanceNamed(*forced));
    }
    // The plate lies inside the window's margins, so it draws its material itself rather than the
    // window's whole frame carrying it.
    backdrop_ = std::make_unique<ThemedBackdrop>(
        nullptr, services_.appearance, services_.osVersion,
        ThemedBackdrop::Placement{
            .blendsWithinWindow = false, .masksSolidFill = true, .cornerRadius = kCornerRadius});
    backdrop_->apply(theme, false);
    // The picture's backing and a template's colour follow the appearance the picture is shown in.
    ui::HostingView::Options hosting = services_.hosting;
    // The shown appearance is the window's own when it has one, otherwise the system's effective
    // appearance, otherwise aqua when there is no appearance service.
    const AppearanceName shown = window_->appearance().value_or(
        services_.appearance ? services_.appearance->effectiveAppearance() : AppearanceName::aqua);
    hosting.environment.colorScheme = isDark(shown) ? ui::ColorScheme::dark : ui::ColorScheme::light;
    // The hosting view is built last because body reads backdrop_, which must already exist.
    content_ = std::make_unique<ui::HostingView>(body(), window_, std::move(hosting));
}

Rect DragImageWindow::backdropFrame() const {
    const Size size = windowSize(picture_.size);
    return Rect(kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin);
}

ui::View DragImageWindow::body() const {
    // Layers stack from the top-left corner: the backdrop at its frame, then the picture over it,
    // then the badge.
    const Rect backdrop = backdropFrame();
    const Size size = windowSize(picture_.size);
    std::vector<ui::View> layers;
    layers.push_back(ui::customView(backdrop_->view())
                         .frame(backdrop.width(), backdrop.height())
                         .offset(backdrop.minX(), backdrop.minY()));
    // The picture is drawn at its own size and then placed inside a backdrop-sized frame laid over
    // the backdrop.
    layers.push_back(glyphBacked(ui::image(picture_.image)
                                     .resizable()
                                     .renderingMode(picture_.isTemplate ? ui::ImageRenderingMode::asTemplate
                                                                        : ui::ImageRenderingMode::original)
                                     .interpolation(ui::ImageInterpolation::high)
                                     .aspectRatio(ui::ContentMode::fit)
                                     .foregroundStyle(ui::ShapeStyle::primary()),
                                 picture_.barTone)
                         .frame(picture_.size.width, picture_.size.height)
                         .frame(backdrop.width(), backdrop.height())
                         .offset(backdrop.minX(), backdrop.minY()));
    if (showsBadge()) {
        // The badge is centred on a point 3 points inside the backdrop's top-right corner.
        ui::View badge =
            ui::text(std::to_string(count_))
                .font(ui::Font::system(kBadgeFontSize, render::FontWeight::semibold).monospacedDigit())
                .foregroundStyle(ui::ShapeStyle::color(render::Color::white()))
                .padding(ui::Edges::horizontal, kBadgePadding)
                .frame(ui::FrameLimits{.minWidth = kBadgeMinimum, .minHeight = kBadgeMinimum})
                .background(ui::ShapeStyle::accent(), ui::Shape::capsule(ui::RoundedCornerStyle::continuous))
                .fixedSize();
        // The zero-size frame makes the offset name the point the badge sits on rather than a
        // corner of its box.
        layers.push_back(std::move(badge).frame(0, 0).offset(backdrop.maxX() - kBadgeInset,
                                                             backdrop.minY() + kBadgeInset));
    }
    return ui::zstack(ui::Alignment::topLeading(), std::move(layers))
        .frame(size.width, size.height, ui::Alignment::topLeading());
}

// Read again on each show and flyBack, so a change to Reduce Motion takes effect at the next of
// these calls.
bool DragImageWindow::reducesMotion() const {
    return services_.appearance && services_.appearance->displayOptions().reduceMotion;
}

void DragImageWindow::setFrameOrigin(Point origin) {
    const Rect frame = window_->frame();
    window_->setFrame(Rect(origin.x, origin.y, frame.width(), frame.height()));
}

void DragImageWindow::show(Point point) {
    // Keeps the current size; only the origin moves, centred on the point.
    setFrameOrigin(centredOrigin(point, window_->frame().size));
    const bool reduced = reducesMotion();
    // Under Reduce Motion the window appears at full opacity at once; otherwise it starts
    // transparent and fades to 1 over kFadeIn.
    window_->setAlphaValue(reduced ? 1 : 0);
    window_->orderFront();
    window_->invalidateShadow();
    if (!reduced) {
        // The empty completion holds no reference, so the fade-in does not keep the window alive.
        window_->animate(WindowAnimation{kFadeIn, AnimationTiming::linear, 1.0, std::nullopt}, [] {});
    }
}

void DragImageWindow::flyBack(Point point) {
    if (reducesMotion()) {
        // Motion is what Reduce Motion takes away; a fade where the picture stands is not motion.
        dismiss();
        return;
    }
    // The flight keeps the window's size and ends centred on the point, and its completion orders
    // the window out; the captured pointer keeps this object alive until then.
    const Size size = window_->frame().size;
    const Point origin = centredOrigin(point, size);
    window_->animate(WindowAnimation{kFlyBack, AnimationTiming::easeOut, std::nullopt,
                                     Rect(origin.x, origin.y, size.width, size.height)},
                     [self = shared_from_this()] { self->orderOut(); });
}

void DragImageWindow::dismiss() {
    // Fades to zero where the window stands, then orders it out; as in flyBack, the capture keeps
    // the object alive until the animation ends.
    window_->animate(WindowAnimation{kFadeOut, AnimationTiming::linear, 0.0, std::nullopt},
                     [self = shared_from_this()] { self->orderOut(); });
}

void DragImageWindow::orderOut() {
    window_->orderOut();
}

namespace {

// The window as the drag session sees its picture.
class DragImageWindowPicture final : public PanelDragSession::Picture {
public:
    // Holds the window strongly, so the window lives as long as the session keeps this picture.
    explicit DragImageWindowPicture(std::shared_ptr<DragImageWindow> window) : window_(std::move(window)) {}
    void show(Point point) override { window_->show(point); }
    void flyBack(Point point) override { window_->flyBack(point); }
    void dismiss() override { window_->dismiss(); }
    void orderOut() override { window_->orderOut(); }
    Rect frame() const override { return window_->frame(); }
    void setFrameOrigin(Point origin) override { window_->setFrameOrigin(origin); }

private:
    std::shared_ptr<DragImageWindow> window_;
};

}  // namespace

PanelDragSession::MakePicture makeDragImageWindows(DragImageWindow::Services services,
                                                   std::function<PanelTheme::Resolved()> theme) {
    // The services and the theme source move into the maker once. Each request copies the services
    // and calls theme() again, so each drag gets the theme that is current when it begins.
    return [services = std::move(services),
            theme = std::move(theme)](const PanelDragSession::PictureRequest& request) {
        return std::make_shared<DragImageWindowPicture>(DragImageWindow::make(
            services,
            DragImageWindow::Picture{request.image, request.size, request.isTemplate, request.barTone},
            request.count, theme()));
    };
}

}  // namespace ombrix
