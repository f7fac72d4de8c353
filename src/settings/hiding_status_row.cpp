/*
 * Builds the status row from one read of the controller's state per render: the kind and the pause
 * reason decide the text lines, an optional fix-up button and a pause or resume button.
 */
#include "settings/hiding_status_row.h"

#include <vector>

#include "runtime/string_catalog.h"
#include "settings/settings_window_controller.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

using Kind = HidingController::PauseReason::Kind;
using StateKind = HidingController::State::Kind;

}  // namespace

ui::View HidingStatusRow::body() const {
    const HidingController::State state = hiding->state();
    const bool inactive = state.kind == StateKind::inactive;
    std::vector<ui::View> lines{ui::text(hiding->statusLine(true))};
    // A wrong-location pause gets its detail only where the row is set to show location details,
    // while every other inactive reason shows one whenever pauseDetail returns it.
    if (inactive && (state.reason.kind != Kind::wrongLocation || showsLocationDetail)) {
        if (std::optional<std::string> detail =
                HidingController::pauseDetail(state.reason, hiding->osVersionFlags())) {
            lines.push_back(ui::text(*detail)
                                .font(ui::TextStyle::callout)
                                .foregroundStyle(ui::ShapeStyle::secondary())
                                .lineLimit(std::nullopt));
        }
    }
    std::vector<ui::View> row{ui::vstack(ui::HorizontalAlignment::leading, kLineSpacing, std::move(lines)),
                              ui::spacer(kMinimumGap)};

    if (inactive && state.reason.kind == Kind::accessibilityMissing) {
        // Without an outside object the click does nothing.
        row.push_back(ui::button(localized("Grant Access…"), [outside = outside] {
            if (outside) {
                outside->requestAccessibility();
            }
        }));
    } else if (inactive && state.reason.kind == Kind::wrongLocation && showsLocationDetail) {
        // Only a weak window pointer is captured, so if the window is gone the click does nothing.
        row.push_back(ui::button(localized("Fix…"), [window = settingsWindow] {
            if (auto held = window.lock()) {
                held->select(SettingsTab::general);
            }
        }));
    }

    // The click looks at the offer again: the state may have moved since this render.
    const auto pauseOrResume = [weak = std::weak_ptr<HidingController>(hiding), outside = outside] {
        // Holding the controller weakly means a click after the controller went does nothing
        // rather than keeping it alive.
        auto held = weak.lock();
        if (!held) {
            return;
        }
        if (held->offersResume()) {
            held->resume();
            return;
        }
        if (outside) {
            outside->cancelOpening();
        }
        held->pauseByUser();
    };
    if (hiding->offersResume()) {
        row.push_back(ui::button(localized("Resume Hiding"), pauseOrResume));
    } else if (state.kind != StateKind::inactive || state.reason.kind == Kind::nothingToHide) {
        row.push_back(ui::button(localized("Pause Hiding"), pauseOrResume));
    }
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(row));
}

}  // namespace ombrix
