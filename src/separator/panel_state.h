// PanelState: whether the program's panel is open, as the divider reads it before it moves anything (an
// open panel holds the bar). The panel is made by the application after the divider, so the application
// hands the divider an implementation at construction that answers "closed" until the panel exists.
//
// Main thread: the divider asks from its sample of the bar, which runs there.
#pragma once

namespace ombrix {

class PanelState {
public:
    PanelState() = default;
    PanelState(const PanelState&) = delete;
    PanelState& operator=(const PanelState&) = delete;
    virtual ~PanelState() = default;

    virtual bool isPanelOpen() const = 0;
};

}  // namespace ombrix
