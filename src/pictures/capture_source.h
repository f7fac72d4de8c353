// CaptureSource: how icons are pictured, chosen once from the macOS version: one picture per status
// window (with or without the windows of hidden icons, which lie off the screen), or one picture of each
// display's menu bar. The capture coordinator keeps it, every capture job carries it and the job runner
// dispatches on it. A value.
#pragma once

namespace ombrix {

struct CaptureSource {
    enum class Kind { statusWindows, menubarWindow };

    Kind kind = Kind::statusWindows;
    bool capturesHidden = false;  // statusWindows only

    static CaptureSource statusWindows(bool capturesHidden) { return {Kind::statusWindows, capturesHidden}; }
    static CaptureSource menubarWindow() { return {Kind::menubarWindow, false}; }

    // The default for a macOS major version: hidden windows can be pictured below 26, not on 26, and from
    // 27 on the menu bar window is pictured instead. The program context computes it once.
    static CaptureSource forMajorVersion(int major) {
        if (major >= 27) {
            return menubarWindow();
        }
        return statusWindows(major < 26);
    }

    bool operator==(const CaptureSource&) const = default;
};

}  // namespace ombrix
