// RevealHintPresenter: what the opener needs of the one floating caption under the chevron or a revealed
// icon: show a line of text for a while, and take it down early.
//
// The caption itself is a window with the panel's glass backdrop, which lives above the opener; the
// application hands the opener this interface at construction and implements it over that window.
//
// Main thread only. `dismiss` is harmless when nothing is shown.
#pragma once

#include <string>

#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix {

class RevealHintPresenter {
public:
    virtual ~RevealHintPresenter() = default;
    // Shows `text` (already localised) just below `under` (Cocoa coordinates) for `duration`, replacing
    // whatever hint is on screen.
    virtual void show(const std::string& text, Duration duration, const Rect& under) = 0;
    virtual void dismiss() = 0;
};

}  // namespace ombrix
