/*
 * Builds the backdrop material for the running macOS and sets it on a window; a later call changes
 * only the material's corner radius and keeps the rest.
 */
#include "themes/glass_backdrop.h"

#include <algorithm>

namespace ombrix::GlassBackdrop {

WindowMaterial material(const OSVersionFlags& osVersion, double cornerRadius) {
    WindowMaterial result;
    if (osVersion.hasLiquidGlass()) {
        result.kind = WindowMaterial::Kind::glass;
        result.glassStyle = WindowMaterial::GlassStyle::regular;
    } else {
        result.kind = WindowMaterial::Kind::visualEffect;
        result.visualEffectMaterial = WindowMaterial::kPopoverMaterial;
        result.blendsBehindWindow = true;
    }
    // A negative radius draws as square corners.
    result.cornerRadius = std::max(cornerRadius, 0.0);
    return result;
}

void make(Window& window, const OSVersionFlags& osVersion, double cornerRadius) {
    window.setMaterial(material(osVersion, cornerRadius));
}

void setCornerRadius(Window& window, double cornerRadius) {
    // The current material is read back and written whole, so its kind and styling stay as make
    // set them.
    std::optional<WindowMaterial> current = window.material();
    if (!current) {
        return;
    }
    current->cornerRadius = std::max(cornerRadius, 0.0);
    window.setMaterial(*current);
}

}  // namespace ombrix::GlassBackdrop
