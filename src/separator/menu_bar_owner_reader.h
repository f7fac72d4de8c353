// MenuBarOwnerReader: what a narrowing plan needs to know of the bar around the divider: the app that
// owns the menu bar, the frame its menus take, and the displays' notches. A narrowed divider must end
// right of the menus and clear of a notch, or it would cover them or show hidden icons in the gap.
//
// Ownership: the divider mechanism owns one; it changes nothing it reads. Threads: main thread. A menu
// bar owner that does not answer within `kMenusTimeout` gives no menus frame, so a hung app slows a
// narrowing by at most that long per read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "platform/accessibility.h"
#include "platform/workspace.h"

namespace ombrix {

class MenuBarOwnerReader {
public:
    static constexpr float kMenusTimeout = 0.1f;

    // The menu bar's owning app and the notches.
    struct Owner {
        RunningApplicationRef app;  // none when no app owns the menu bar
        std::vector<Rect> notches;
    };
    struct Identity {
        pid_t pid = 0;
        std::string bundleID;  // "?" for an app without one
    };

    // `workspace` and `accessibility` may be none: then no app owns the bar and no menus can be read.
    MenuBarOwnerReader(std::shared_ptr<ProgramContext> program, std::shared_ptr<ScreenGeometry> geometry,
                       std::shared_ptr<Workspace> workspace, std::shared_ptr<Accessibility> accessibility);

    Owner ownerAndNotches() const;
    // The frame covering every menu of the process's menu bar; none when it or one menu's place cannot
    // be read.
    std::optional<Rect> menus(pid_t pid) const;
    static Identity identity(const RunningApplication& app);

private:
    std::shared_ptr<ProgramContext> program_;
    std::shared_ptr<ScreenGeometry> geometry_;
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Accessibility> accessibility_;
};

}  // namespace ombrix
