// The simulated Mac's displays and their menu bars: one part of `SimModel`.
//
// Holds the displays in the window server's order (the first at the origin of window-server
// coordinates, the main one), whether displays have separate Spaces, and the geometry of each menu bar:
// its height, the camera housing's gap and where the front app's menus lie. Everything here is guarded
// by the model's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "sim/sim_processes_model.h"
#include "sim/sim_world.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

class SimModel;

class SimDisplaysModel {
public:
    // The menu bar's height on a display without and with a camera housing.
    static constexpr double kMenuBarHeight = 24;
    static constexpr double kNotchedMenuBarHeight = 37;
    // The front app's menus: where the Apple menu starts, its width, the padding of each title.
    static constexpr double kMenusLeftInset = 8;
    static constexpr double kAppleMenuWidth = 30;
    static constexpr double kMenuTitlePadding = 10;

    struct Display {
        uint32_t id = 0;
        Rect bounds;
        double scale = 2;
        std::optional<double> notchWidth;
        bool mirrored = false;
        // Whether its screen's device description carries "NSScreenNumber".
        bool hasScreenNumber = true;
        SimWindowNumber barWindow = 0;
        SimWindowNumber desktopWindow = 0;
        // The desktop picture: its URL as the workspace reports it, the options it is drawn with, and the
        // picture decoded from the file when the URL names a readable one.
        std::optional<std::string> desktopImageURL;
        DesktopImageOptions desktopImageOptions;
        std::shared_ptr<const Image> desktopImage;
    };

    explicit SimDisplaysModel(SimModel& model) : model_(model) {}
    SimDisplaysModel(const SimDisplaysModel&) = delete;
    SimDisplaysModel& operator=(const SimDisplaysModel&) = delete;

    // The scenario's displays, moved so that the first one lies at the origin.
    void startLocked();

    // Paints the sample landscape into a picture file at `path` and shows it on the display.
    void placeSampleDesktopPictureLocked(Display& display, const std::string& path);

    // The display whose bar holds the status items' windows.
    const Display& barDisplayLocked() const;
    double menuBarHeightLocked(const Display& display) const;
    bool displayHasMenuBarLocked(size_t index) const;
    std::optional<Rect> notchLocked(const Display& display) const;
    // The menu titles of `front` (none: only the Apple menu) on the display's bar, left to right.
    std::vector<SimMenuTitleView> menuTitlesLocked(const Display& display,
                                                   const SimProcessesModel::Process* front) const;
    // The display's bar as the layout rules take it, with the front app's menus on it.
    StatusBarLayout::Bar layoutBarLocked(const Display& display) const;

    // ======== State (guarded by the model's lock) ========
    std::vector<Display> list;
    bool separateSpaces = true;
    // Which call of the active display list fails for the platform's readers.
    SimDisplayListFault listFault = SimDisplayListFault::none;

private:
    SimModel& model_;
};

}  // namespace ombrix
