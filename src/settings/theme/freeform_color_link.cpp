/*
 * Connects one editing control to the shared colour panel. `attach` keeps the control's callback,
 * records this link as the panel's owner and shows the panel, whose picks come back through
 * `colorChanged` as sRGB. `detach` clears the panel only while the owner record still points at
 * this link.
 */
#include "settings/theme/freeform_color_link.h"

#include <utility>

namespace ombrix {

void FreeformColorLink::attach(const SharedColorPanel& shared, const RGBAColor& color, OnColor onColor,
                               bool showsAlpha) {
    // Without a panel or an owner record the call changes nothing, and no callback or panel is
    // kept.
    if (!shared.panel || !shared.owner) {
        return;
    }
    onColor_ = std::move(onColor);
    shared_ = shared;
    // A later attach by another link overwrites this record, and that is what makes `ownsPanel`
    // false here.
    shared.owner->link = weak_from_this();
    shared.panel->setShowsAlpha(showsAlpha);
    shared.panel->show(SRGBComponents{color.red, color.green, color.blue, color.alpha},
                       [weak = weak_from_this()](PanelColor picked) {
                           // The panel holds the link only weakly, so a link its view has released
                           // gets no more picks.
                           if (const std::shared_ptr<FreeformColorLink> link = weak.lock()) {
                               link->colorChanged(picked);
                           }
                       });
}

bool FreeformColorLink::ownsPanel() const {
    return shared_.owner && shared_.owner->link.lock().get() == this;
}

void FreeformColorLink::detach() {
    if (ownsPanel()) {
        shared_.panel->removeTarget();
        shared_.panel->setShowsAlpha(false);
        shared_.owner->link.reset();
    }
    onColor_ = nullptr;
}

void FreeformColorLink::colorChanged(const PanelColor& color) {
    if (!onColor_ || !shared_.panel) {
        return;
    }
    if (const std::optional<SRGBComponents> converted = shared_.panel->convertedToSRGB(color)) {
        // The callee may let go of the panel while it takes the colour.
        const OnColor onColor = onColor_;
        onColor(RGBAColor{converted->red, converted->green, converted->blue, converted->alpha});
    }
}

}  // namespace ombrix
