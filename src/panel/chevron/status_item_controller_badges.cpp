// The chevron's notification signals: its picture, the dot, the tooltip and the attention effects.
#include "menubar/own_status_items.h"
#include "panel/chevron/chevron_badge_geometry.h"
#include "panel/chevron/chevron_pictures.h"
#include "panel/chevron/status_item_controller.h"
#include "render/canvas.h"
#include "runtime/locale_format.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// A badge counts as a dot only by its kind, so count and app-icon badges are never dots, whatever
// tint they carry.
bool isDot(const ChevronBadge& badge) {
    return badge.kind == ChevronBadge::Kind::dot;
}

}  // namespace

// The dot view is updated on every call, before the early return, so the flash's green or a new
// tint reaches the dot even when the button picture stays. The button picture is remade only when
// the badge, the tint or the fixed-length choice differs from what is shown.
void StatusItemController::applyBadge(const ChevronBadge& badge, const std::optional<RGBAColor>& tint,
                                      bool replacesChevron) {
    // 1. The green flash keeps the dot green over any tint.
    const std::optional<RGBAColor> dotTint = isFlashing_ && isDot(badge) ? std::optional(kSystemGreen) : tint;
    badgeView_->update(isDot(badge), dotTint);
    // 2. The same badge, tint and length again: nothing to redraw.
    if (badge == shownBadge_ && tint == shownTint_ && replacesChevron == hasFixedLength_) {
        return;
    }
    // 3. Keep the new badge and make its count and app icon pictures.
    const bool wasDot = isDot(shownBadge_);
    shownBadge_ = badge;
    shownTint_ = tint;
    // measurer_ is dereferenced here, so it must be set before any badge is applied.
    countImage_ = makeChevronCountImage(badge, tint, *measurer_);
    // appIconImage caches one owner, so a repeated app-icon badge for the same owner reuses the
    // drawn picture.
    iconImage_ = badge.kind == ChevronBadge::Kind::appIcon ? appIconImage(badge.ownerID) : std::nullopt;
    // 4. A change between the chevron and a badge in its place changes the length, which redraws.
    if (replacesChevron != hasFixedLength_) {
        // refreshLength does the redraw on this path, which is why it returns before
        // setButtonPicture.
        hasFixedLength_ = replacesChevron;
        refreshLength();
        return;
    }
    // 5. A tint-only change of the dot redraws the dot and leaves the picture alone.
    if (lengthTask_ ||
        (wasDot == isDot(badge) && !countImage_ && !iconImage_ && badge.kind != ChevronBadge::Kind::none)) {
        // This skips the redraw while a deferred length change is pending, since that change
        // redraws when it ends. It also skips a tint-only dot change: a dot going from red to
        // green has wasDot and isDot both true and no count or icon picture, so only the dot view
        // from step 1 changes.
        return;
    }
    // 6. Redraw the button with the new badge.
    setButtonPicture(buttonImage(std::nullopt));
    markViewsNeedDisplay();
}

// A count picture comes first, then an app icon, then the chevron symbol for the given open state,
// or for the panel's state when none is given. With proxies shown, the picture is widened by their
// total width.
std::optional<ChevronPicture> StatusItemController::buttonImage(std::optional<bool> open) const {
    std::optional<ChevronPicture> picture = countImage_  ? countImage_
                                            : iconImage_ ? iconImage_
                                                         : composedImage(open.value_or(isPanelOpen()));
    const double proxies = totalProxyWidth(proxyView_->proxies());
    if (picture && proxies > 0) {
        picture = ChevronPictures::widened(*picture, proxies);
    }
    return picture;
}

// Returns none until the symbol pictures exist. With a dot shown, the withDotHole variant of the
// symbol is used.
std::optional<ChevronPicture> StatusItemController::composedImage(bool open) const {
    const std::optional<ChevronPicture>& symbol = open ? openImage_ : closedImage_;
    if (!symbol) {
        return std::nullopt;
    }
    return isDot(shownBadge_) ? ChevronPictures::withDotHole(*symbol) : *symbol;
}

std::optional<ChevronPicture> StatusItemController::appIconImage(const std::string& ownerID) {
    // The key is the lowercased owner ID, so IDs that differ only in case share one picture. A
    // call for any other owner replaces the single cached entry.
    const std::string key = unicode::lowercased(ownerID);
    if (iconCache_ && iconCache_->first == key) {
        return iconCache_->second;
    }
    std::optional<Image> icon =
        connected_ && environment_.appIcon ? environment_.appIcon(ownerID) : std::nullopt;
    // The fallback order is the environment's icon if it is non-empty, then the workspace's
    // generic application icon, then an empty image. Before connect, appIcon is not called.
    Image source = icon && !icon->isEmpty() ? *icon
                   : platform_.workspace    ? platform_.workspace->genericApplicationIcon()
                                            : Image();
    // The bitmap side is kAppIconSide times ChevronPictures::kScale pixels. For example, a scale
    // of 2 would give 40 by 40 pixels, drawn into a 20-point rect.
    auto created =
        Image::create(static_cast<int>(kAppIconSide * ChevronPictures::kScale),
                      static_cast<int>(kAppIconSide * ChevronPictures::kScale), ChevronPictures::kScale);
    // A failed bitmap returns none and leaves the cache untouched, so the next call tries again.
    if (!created.image) {
        return std::nullopt;
    }
    render::Canvas canvas(*created.image);
    canvas.drawImage(source, Rect(0, 0, kAppIconSide, kAppIconSide));
    ChevronPicture sized{canvas.image(), false};
    iconCache_ = std::make_pair(key, sized);
    return sized;
}

void StatusItemController::markViewsNeedDisplay() {
    badgeView_->markNeedsDisplay();
    proxyView_->markNeedsDisplay();
}

// None when no names are recorded, so the tooltip stays a single line.
std::optional<std::string> StatusItemController::notificationNamesLine() const {
    if (notifiedNames_.empty()) {
        return std::nullopt;
    }
    return localized("Notifications: %@", {formatList(notifiedNames_)});
}

std::string StatusItemController::tooltipText() const {
    std::string text = localized("Show hidden icons");
    if (std::optional<std::string> names = notificationNamesLine()) {
        text += "\n" + *names;
    }
    return text;
}

// Runs only for a shown dot with connected preferences, and only when the dot indicator is chosen,
// reactions are not paused and an effect is set. Breathing is skipped entirely under reduce
// motion. Any other effect flashes the dot green.
void StatusItemController::playAttention() {
    if (!connected_ || !isDot(shownBadge_) || !environment_.preferences) {
        return;
    }
    const NotificationSettings settings = environment_.preferences->panelConfig().notificationSettings();
    const bool reduceMotion = platform_.appearance && platform_.appearance->displayOptions().reduceMotion;
    if (settings.indicator != ChevronIndicator::dot || settings.reactionsPaused ||
        settings.attention == AttentionEffect::none) {
        return;
    }
    if (settings.attention == AttentionEffect::breathe) {
        if (!reduceMotion) {
            badgeView_->breathe(kBreathCycles, kBreathPeriod);
        }
        return;
    }
    // A new flash cancels the pending end, so the flash duration counts again from this call.
    if (flashTask_) {
        flashTask_->cancel();
    }
    isFlashing_ = true;
    badgeView_->update(true, kSystemGreen);
    flashTask_ = spawn(endFlash(weak_from_this()));
}

// Ends the flash after kFlashDuration unless the sleep fails or the task was cancelled. It
// restores the dot from the badge and tint shown at that moment, which may differ from those at
// the start.
Task<void> StatusItemController::endFlash(std::weak_ptr<StatusItemController> weak) {
    if (!co_await sleepFor(kFlashDuration)) {
        co_return;
    }
    if (co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        self->isFlashing_ = false;
        self->badgeView_->update(isDot(self->shownBadge_), self->shownTint_);
    }
}

}  // namespace ombrix
