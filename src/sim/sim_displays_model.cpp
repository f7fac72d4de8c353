/*
 * Builds the display list from the scenario and derives each menu bar's geometry from it.
 * startLocked gives each display its id, two window numbers and any desktop picture, then shifts
 * all bounds together. The bar helpers then read that list, and the front process, to place the
 * camera housing's gap and the menu titles, which layoutBarLocked hands to the status bar layout.
 */
#include "sim/sim_displays_model.h"

#include <algorithm>
#include <string>

#include "sim/sim_model.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

void SimDisplaysModel::startLocked() {
    const SimScenario& scenario = model_.scenario;
    separateSpaces = scenario.screensHaveSeparateSpaces;
    uint32_t nextDisplayID = 1;
    for (const SimDisplaySpec& spec : scenario.displays) {
        Display d;
        d.id = spec.displayID.value_or(nextDisplayID);
        // Explicit ids are kept, and automatic ones continue past the largest seen so far: specs
        // with ids none, 5 and none get 1, 5 and 6.
        nextDisplayID = std::max(nextDisplayID, d.id) + 1;
        d.bounds = Rect(spec.origin, spec.size);
        d.scale = spec.scale;
        d.notchWidth = spec.notchWidth;
        d.mirrored = spec.mirrored;
        d.barWindow = model_.windows.newWindowNumberLocked();
        d.desktopWindow = model_.windows.newWindowNumberLocked();
        if (spec.desktopPicture) {
            placeSampleDesktopPictureLocked(d, model_.expandedHome(*spec.desktopPicture));
        }
        list.push_back(d);
    }
    // The first display sits at the origin of window-server coordinates.
    if (!list.empty() && list[0].bounds.origin != Point{0, 0}) {
        // All displays shift by the same offset, keeping their arrangement: a first display at
        // (100, 50) and a second at (1540, 50) become (0, 0) and (1440, 0).
        Point o = list[0].bounds.origin;
        for (Display& d : list) {
            d.bounds = d.bounds.offsetBy(-o.x, -o.y);
        }
    }
}

const SimDisplaysModel::Display& SimDisplaysModel::barDisplayLocked() const {
    // Below 27 each status item has one window, on the display with the active menu bar: the main one.
    return list.front();
}

double SimDisplaysModel::menuBarHeightLocked(const Display& d) const {
    return d.notchWidth ? kNotchedMenuBarHeight : kMenuBarHeight;
}

bool SimDisplaysModel::displayHasMenuBarLocked(size_t index) const {
    // With separate Spaces every display has a menu bar; without, only the first one.
    return index < list.size() && (separateSpaces || index == 0) && !(index > 0 && list[index].mirrored);
}

// Centred at the top and as tall as the bar: on bounds from x 0 to 1512 with width 200, the notch
// spans 656 to 856. A width of 0 or less gives none.
std::optional<Rect> SimDisplaysModel::notchLocked(const Display& d) const {
    if (!d.notchWidth || *d.notchWidth <= 0) {
        return std::nullopt;
    }
    double w = *d.notchWidth;
    return Rect(d.bounds.midX() - w / 2, d.bounds.minY(), w, menuBarHeightLocked(d));
}

std::vector<SimMenuTitleView> SimDisplaysModel::menuTitlesLocked(
    const Display& d, const SimProcessesModel::Process* front) const {
    std::vector<SimMenuTitleView> titles;
    double h = menuBarHeightLocked(d);
    std::optional<Rect> notch = notchLocked(d);
    double x = d.bounds.minX() + kMenusLeftInset;
    // Titles are placed left to right from the inset; one that overlaps the notch jumps to its
    // right edge, and the following titles continue from there.
    auto place = [&](std::string title, double width, bool apple, bool appName) {
        Rect frame(x, d.bounds.minY(), width, h);
        if (notch && frame.intersects(*notch)) {
            // Menus continue right of the camera housing.
            frame.origin.x = notch->maxX();
        }
        titles.push_back(SimMenuTitleView{std::move(title), frame, apple, appName});
        x = frame.maxX();
    };
    place("", kAppleMenuWidth, true, false);
    if (front) {
        // The app's name is drawn bold: a little wider than a plain title.
        place(front->name, StatusBarLayout::titleWidth(front->name) * 1.1 + 2 * kMenuTitlePadding, false,
              true);
        for (const std::string& menu : front->menus) {
            place(menu, StatusBarLayout::titleWidth(menu) + 2 * kMenuTitlePadding, false, false);
        }
    }
    return titles;
}

StatusBarLayout::Bar SimDisplaysModel::layoutBarLocked(const Display& d) const {
    StatusBarLayout::Bar bar;
    bar.display = d.bounds;
    bar.height = menuBarHeightLocked(d);
    bar.notch = notchLocked(d);
    std::vector<SimMenuTitleView> titles = menuTitlesLocked(d, model_.processes.frontLocked());
    // The right edge of the last title placed, notch jump included.
    bar.menusMaxX = titles.empty() ? d.bounds.minX() : titles.back().frame.maxX();
    return bar;
}

}  // namespace ombrix
