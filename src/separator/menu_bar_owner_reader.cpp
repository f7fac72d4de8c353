/*
 * Reads, through the workspace, the screen geometry and accessibility, what a narrowing plan
 * needs: the app owning the menu bar together with the displays' notches, and the union of that
 * app's menu frames. Every accessibility element gets the short messaging timeout before it is
 * read. A failed or partial read of any single menu gives no frame at all rather than a frame
 * covering only some of the menus.
 */
#include "separator/menu_bar_owner_reader.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "menubar/ax_element.h"
#include "menubar/bar_context.h"

namespace ombrix {

namespace {

// The smallest rect holding both.
Rect unionOf(const Rect& a, const Rect& b) {
    // Takes the smaller origin on each axis and the larger far edge: (0,0,10,5) and (20,2,5,5)
    // give (0,0,25,7).
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return Rect(minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY);
}

// The AX value carried by a read that succeeded; none when the read failed or its object is not an
// AX value.
std::optional<AXValue> valueOf(const AXRead& read) {
    const auto* value = std::get_if<AXRead::Value>(&read.outcome);
    return value ? value->object.asValue() : std::nullopt;
}

}  // namespace

MenuBarOwnerReader::MenuBarOwnerReader(std::shared_ptr<ProgramContext> program,
                                       std::shared_ptr<ScreenGeometry> geometry,
                                       std::shared_ptr<Workspace> workspace,
                                       std::shared_ptr<Accessibility> accessibility)
    : program_(std::move(program)),
      geometry_(std::move(geometry)),
      workspace_(std::move(workspace)),
      accessibility_(std::move(accessibility)) {}

MenuBarOwnerReader::Owner MenuBarOwnerReader::ownerAndNotches() const {
    Owner owner;
    // Without a workspace the owner's app stays empty, but the notches are still read.
    if (workspace_) {
        owner.app = workspace_->menuBarOwningApplication();
    }
    owner.notches = BarContext::current(program_->ownStatusItems(), *geometry_).notches;
    return owner;
}

std::optional<Rect> MenuBarOwnerReader::menus(pid_t pid) const {
    const std::shared_ptr<Accessibility>& ax = accessibility_;
    if (!ax) {
        return std::nullopt;
    }
    // The timeout is set on the application element before its menu bar is asked for, and again on
    // each element below it, so no single read can wait longer than kMenusTimeout.
    const AXUIElement app = ax->createApplication(pid);
    ax->setMessagingTimeout(app, kMenusTimeout);
    const std::optional<AXUIElement> menuBar = AXElement(ax, app).element(AXAttribute::menuBar);
    if (!menuBar) {
        return std::nullopt;
    }
    ax->setMessagingTimeout(*menuBar, kMenusTimeout);
    const std::optional<std::vector<AXUIElement>> menus =
        AXElement(ax, *menuBar).elements(AXAttribute::children).first;
    // A menu bar with no children gives none, not an empty frame.
    if (!menus || menus->empty()) {
        return std::nullopt;
    }
    std::optional<Rect> frame;
    for (const AXUIElement& menu : *menus) {
        ax->setMessagingTimeout(menu, kMenusTimeout);
        const std::optional<std::vector<AXRead>> reads =
            AXElement(ax, menu).read({AXAttribute::position, AXAttribute::size}).first;
        // Both the position and the size must come back; a read of any other length drops the
        // whole frame.
        if (!reads || reads->size() != 2) {
            return std::nullopt;
        }
        const std::optional<AXValue> position = valueOf((*reads)[0]);
        const std::optional<AXValue> size = valueOf((*reads)[1]);
        const std::optional<Point> origin = position ? position->point() : std::nullopt;
        const std::optional<Size> extent = size ? size->size() : std::nullopt;
        if (!origin || !extent) {
            return std::nullopt;
        }
        const Rect menuFrame(*origin, *extent);
        // The first menu seeds the frame and each later one widens it.
        frame = frame ? unionOf(*frame, menuFrame) : menuFrame;
    }
    return frame;
}

MenuBarOwnerReader::Identity MenuBarOwnerReader::identity(const RunningApplication& app) {
    // An app without a bundle identifier is named "?".
    return {app.processIdentifier(), app.bundleIdentifier().value_or("?")};
}

}  // namespace ombrix
