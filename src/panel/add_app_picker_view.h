// AddAppPickerView: the page the panel shows instead of its cells while its add picker is open. A header
// with a back button and the title "Add to Ombrix"; the add model's candidates (menu bar apps first,
// then macOS system items), one row each, or a line saying nothing is left to add; and, when the panel
// may send the person to Settings, a footer linking to the choice of apps there.
//
// Up to eight rows stand still at the top; from nine they scroll, and a new keyboard focus of the add
// model scrolls its row into view with the least movement. Scroll indicators follow the system, except
// that with legacy (always shown) scroll bars there are none. A row lights up while hovered and pressed,
// draws the panel's focus ring while the add model's focus is on it, shows its note as a themed tooltip,
// and adds its owner when clicked or pressed by VoiceOver. Hover and press are forgotten whenever the
// panel is shown again. All keyboard handling is the add model's; the views only follow it.
//
// Main thread. Values rebuilt on every render; they share the model.
#pragma once

#include <cstdint>
#include <memory>

#include "panel/panel_add_model.h"
#include "ui/scroll_position.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

// One candidate of the picker.
struct CandidateRow {
    static constexpr double kCornerRadius = 6;
    static constexpr double kSpacing = 6;
    static constexpr double kSidePadding = 6;
    static constexpr double kPressedOpacity = 0.16;
    static constexpr double kHoveredOpacity = 0.10;
    static constexpr double kFocusRingWidth = 2;

    AddCandidate candidate;
    int64_t index = 0;
    std::shared_ptr<PanelViewModel> model;
    ui::State<bool> isHovered{false};
    ui::State<bool> isPressed{false};

    ui::View body() const;
};

struct AddAppPickerView {
    static constexpr double kBandHeight = 28;
    static constexpr double kHeaderPadding = 6;
    static constexpr double kHeaderSpacing = 4;
    static constexpr double kBackSide = 20;
    static constexpr double kBackFontSize = 12;
    static constexpr double kFooterPadding = 12;
    static constexpr int kNoticeLines = 2;
    // The text size of a small control.
    static constexpr double kSmallControlFont = 11;
    // More candidates than this scroll.
    static constexpr std::size_t kMaxStillRows = 8;

    std::shared_ptr<PanelViewModel> model;
    ui::State<ui::ScrollPosition> position{ui::ScrollPosition()};

    ui::View body() const;

private:
    ui::View header() const;
    ui::View list() const;
    ui::View footer() const;
};

}  // namespace ombrix
