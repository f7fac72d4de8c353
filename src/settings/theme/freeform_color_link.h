// FreeformColorLink: the link between the one shared colour panel and the control that edits a colour
// with it (a Blend point, a colour well of the Theme section or of the Notifications tab).
//
// Attaching shows the panel with the control's colour and (unless the control has no opacity) its
// opacity control, brought forward without taking the keyboard, and makes this link the panel's owner:
// every colour the person then picks reaches the link's `onColor`, converted to sRGB (a colour that
// does not convert is dropped). Another link that attaches takes the panel over. Detaching forgets
// `onColor` and, only while this link still owns the panel, leaves the panel with no target and no
// opacity control; the panel stays on screen. So a control that lets go after another took the panel
// leaves the other's connection alone.
//
// The owner is one per program: `ColorPanelOwner` is a record of the program context, reached with the
// panel itself through `SharedColorPanel` (put into the views' environment by the window hosting them).
// Views keep their link as view state, one per control for as long as it shows. Main thread only; the
// panel's callbacks hold the link weakly.
#pragma once

#include <functional>
#include <memory>

#include "config/rgba_color.h"
#include "platform/color_panel.h"
#include "ui/environment_values.h"

namespace ombrix {

class FreeformColorLink;

// The link the shared colour panel serves now; one per program, made by the application with its Settings
// window.
struct ColorPanelOwner {
    std::weak_ptr<const FreeformColorLink> link;
};

// The panel and its owner as the links reach them.
struct SharedColorPanel {
    std::shared_ptr<ColorPanel> panel;
    std::shared_ptr<ColorPanelOwner> owner;

    bool operator==(const SharedColorPanel&) const = default;
};

// Where the views find the shared colour panel; none opens nothing.
inline const ui::EnvironmentKey<SharedColorPanel> sharedColorPanelKey{SharedColorPanel{}};

class FreeformColorLink : public std::enable_shared_from_this<FreeformColorLink> {
public:
    using OnColor = std::function<void(const RGBAColor&)>;

    static std::shared_ptr<FreeformColorLink> make() {
        return std::shared_ptr<FreeformColorLink>(new FreeformColorLink());
    }
    FreeformColorLink(const FreeformColorLink&) = delete;
    FreeformColorLink& operator=(const FreeformColorLink&) = delete;

    // Shows `color` in the panel of `shared` for this link, with its opacity control unless
    // `showsAlpha` is false; nothing without a panel.
    void attach(const SharedColorPanel& shared, const RGBAColor& color, OnColor onColor,
                bool showsAlpha = true);
    void detach();
    // The panel's action: its colour now.
    void colorChanged(const PanelColor& color);

    bool isAttached() const { return static_cast<bool>(onColor_); }

private:
    FreeformColorLink() = default;
    bool ownsPanel() const;

    OnColor onColor_;
    SharedColorPanel shared_;
};

}  // namespace ombrix
