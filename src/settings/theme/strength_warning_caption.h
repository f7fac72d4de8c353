// StrengthWarningCaption: the legibility warning under the Strength and Tint sliders: a yellow warning
// triangle and the text in the secondary colour, in the caption font, as many lines as the text needs
// in the width it is given. VoiceOver reads it as one element: "Warning, " and the text.
//
// A view value; main thread.
#pragma once

#include <string>

#include "ui/view.h"

namespace ombrix {

struct StrengthWarningCaption {
    // Already localised.
    std::string text;

    ui::View body() const;
    bool operator==(const StrengthWarningCaption&) const = default;
};

}  // namespace ombrix
