// AppEditorHandoffMissingSection: the first section of Settings' Menu Bar Items tab, showing "%@ is no
// longer in this list." while the hand-off could not find the app's row (see `AppEditorHandoff`). One
// label, an information symbol and the text, read by VoiceOver as one element; nothing at all (not an
// empty section) while no caption shows.
//
// A value that reads the program's hand-off through observation, so it re-renders as the
// caption comes and goes. Main thread.
#pragma once

#include <memory>

#include "personalise/app_editor_handoff.h"
#include "ui/view.h"

namespace ombrix {

struct AppEditorHandoffMissingSection {
    static constexpr const char* kSymbol = "info.circle";
    static constexpr double kSpacing = 6;

    // None shows nothing.
    std::shared_ptr<AppEditorHandoff> handoff;

    ui::View body() const;
};

}  // namespace ombrix
