// PanelNoMatchView: what the panel shows in place of its cells when the filter matches nothing: the
// query in a headline ("No matches for “…”", at most two lines, cut in the middle so both ends of a long
// query stay readable) over a secondary hint that Escape clears the search. It takes all the room it is
// offered, its content centred, and VoiceOver reads both lines as one element.
//
// Main thread, like every view.
#pragma once

#include <string>

#include "ui/view.h"

namespace ombrix {

struct PanelNoMatchView {
    static constexpr double kSpacing = 4;
    static constexpr double kPadding = 8;
    static constexpr int kTitleLines = 2;

    std::string query;

    ui::View body() const;
    bool operator==(const PanelNoMatchView&) const = default;
};

}  // namespace ombrix
