// AppEditorPencil: the small pencil button before an app's switch in Settings › Menu Bar Items, which
// opens and closes the app's name and icon editor in a popover hung from it. It stands out (primary, on
// a square of 0.16) while that app's editor is open, takes the keyboard and VoiceOver back when the
// editor closes by keyboard, and flashes an accent ring when the panel's hand-off asks it to: a fade over
// 0.6 s, or with Reduce Motion a full second at full strength and then gone at once. A new ring starts
// over at full strength, and a held ring's second starts again.
//
// A value rebuilt from the editor's observed state on every render; main thread. It writes nothing to
// that state; requests for other apps, and requests gone, leave it alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "personalise/app_editor_popover.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct AppEditorPencil {
    static constexpr const char* kSymbol = "pencil";
    static constexpr double kSymbolSize = 13;
    static constexpr double kSquareSide = 22;
    static constexpr double kHitSide = 24;
    static constexpr double kCornerRadius = 5;
    static constexpr double kOpenOpacity = 0.16;
    static constexpr double kHoverOpacity = 0.1;
    static constexpr double kRingWidth = 2;
    static constexpr double kRingFadeSeconds = 0.6;
    static constexpr Duration kReducedMotionHold = seconds(1);
    // The ring shows at full strength for one 60 Hz frame before its fade starts.
    static constexpr Duration kRingFadeDelay = milliseconds(17);

    std::shared_ptr<AppEditorPopover> popover;
    std::string ownerID;
    std::string realName;
    std::function<void()> toggle;

    ui::State<bool> isHovered{false};
    ui::State<double> ringOpacity{0.0};
    ui::FocusState<bool> isFocused{false};
    ui::State<bool> hasAccessibilityFocus{false};
    // The hold or fade of the ring shown now, cancelled when a new ring starts, and which ring that is.
    ui::State<std::optional<TaskHandle>> ringHold{std::nullopt};
    ui::State<int64_t> ringGeneration{0};

    // The square's fill behind the symbol.
    static double squareOpacity(bool isOpen, bool isHovered);

    // Shows the ring, fading or held by `reduceMotion`.
    void flashRing(bool reduceMotion) const;

    ui::View body() const;
};

}  // namespace ombrix
