// CaptureSource: how icons are pictured, chosen once from the macOS version: one picture per status
// window (with or without the windows of hidden icons, which lie off the screen), or one picture of each
// display's menu bar. The capture coordinator keeps it, every capture job carries it and the job runner
// dispatches on it. A value.
#pragma once

#include "menubar/os_version_flags.h"

namespace ombrix {

struct CaptureSource {
    enum class Kind { statusWindows, menubarWindow };

    Kind kind = Kind::statusWindows;
    bool capturesHidden = false;  // statusWindows only

    static CaptureSource statusWindows(bool capturesHidden) { return {Kind::statusWindows, capturesHidden}; }
    static CaptureSource menubarWindow() { return {Kind::menubarWindow, false}; }

    // The default for a macOS version: where apps own their status windows the hidden ones can be
    // pictured too; under the restriction service the menu bar window is pictured instead. The program
    // context computes it once.
    static CaptureSource of(const OSVersionFlags& flags) {
        if (flags.usesRestrictionService()) {
            return menubarWindow();
        }
        return statusWindows(flags.appsOwnStatusWindows());
    }

    bool operator==(const CaptureSource&) const = default;
};

}  // namespace ombrix
