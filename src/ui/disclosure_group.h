// Disclosure groups: a label with a chevron that shows or hides content below it.
//
// A click on the label's row (chevron or label) flips `isExpanded`; the chevron points right while
// collapsed and down while expanded, and the content shows, indented, only while expanded. Inside a
// disabled view the row does nothing. To accessibility the row is one button labelled with the label's
// text, valued "expanded" or "collapsed".
#pragma once

#include <string>

#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix::ui {

struct DisclosureGroup {
    View label;
    Binding<bool> isExpanded;
    View content;

    static constexpr double kIndent = 16;

    View body() const;
};

View disclosureGroup(std::string title, Binding<bool> isExpanded, View content);

}  // namespace ombrix::ui
