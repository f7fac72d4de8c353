/*
 * Decides whether one on-screen window counts as what a press on a menu bar icon opened; `matches`
 * runs the rules in order and returns at the first that decides. `liesInside` rejects windows
 * within a slightly grown bar strip, and `largeWindowBelowBar` admits only large windows hanging
 * under the bar.
 */
#include "menubar/window_criteria.h"

#include <algorithm>

#include "menubar/system_item_opening.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The window lies wholly inside the strip grown by 1 point on every side.
bool liesInside(const Rect& window, const Rect& strip) {
    const Rect grown = strip.insetBy(-1, -1);
    return grown.minX() <= window.minX() && window.maxX() <= grown.maxX() && grown.minY() <= window.minY() &&
           window.maxY() <= grown.maxY();
}

// Side limits of a large window hanging from the bar.
constexpr double kLargeWindowMoreThanHeight = 50;
// A window must be taller than 50 and at least 60 points high, so the 60 bound is the one that
// binds: a 55-point window fails.
constexpr double kLargeWindowMinimumHeight = 60;

}  // namespace

std::string WindowCriteria::trimmedPath(std::string path) {
    // A lone "/" keeps its slash, and only one slash goes, so "a//" becomes "a/".
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool WindowCriteria::largeWindowBelowBar(const WindowRecord& window) const {
    if (window.layer == kDraggingLayer || window.layer == statusWindowLevel) {
        return false;
    }
    const Rect& b = window.bounds;
    if (b.height() > kLargeWindowMoreThanHeight && b.width() >= kLargeSide &&
        b.height() >= kLargeWindowMinimumHeight) {
        return SystemItemOpening::openedBelowBar(b, barStrips);
    }
    return false;
}

bool WindowCriteria::matches(const WindowRecord& window, const AnsweringApps& apps) const {
    const Rect& b = window.bounds;
    if (window.layer < kNormalLayer || !window.isVisible()) {
        return false;
    }
    if (b.width() < kMinimumSide || b.height() < kMinimumSide) {
        return false;
    }
    if (window.ownerPID == ownPID || baseline.contains(window.id)) {
        return false;
    }
    if (std::any_of(barStrips.begin(), barStrips.end(), [&](const Rect& s) { return liesInside(b, s); })) {
        return false;
    }
    // Ordinary windows need the flag and at least 100 by 100 points, so a 100 by 80 window fails
    // even when allowed.
    if (window.layer == kNormalLayer &&
        !(includesNormalWindows && b.width() >= kLargeSide && b.height() >= kLargeSide)) {
        return false;
    }
    if (window.ownerPID == appPID) {
        // Unless the app owns status windows, every window of the app that got this far counts.
        return !appOwnsStatusWindows || largeWindowBelowBar(window);
    }
    if (alsoOwners.contains(window.ownerPID)) {
        return largeWindowBelowBar(window);
    }
    // Pop-up menu windows count for any owner when the flag is set, otherwise only the window
    // server's own.
    if (window.layer == kPopUpMenuLayer && (anyPopUpWindow || window.isWindowServers())) {
        return true;
    }
    const RunningApplicationRef app = apps.runningApplication(window.ownerPID);
    if (!app) {
        return false;
    }
    const std::optional<std::string> identifier = app->bundleIdentifier();
    const std::optional<std::string> lowered =
        identifier ? std::optional(unicode::lowercased(*identifier)) : std::nullopt;
    if (bundleIDPrefix && lowered && lowered->starts_with(*bundleIDPrefix)) {
        return true;
    }
    if (lowered && std::find(alsoOpensIn.begin(), alsoOpensIn.end(), *lowered) != alsoOpensIn.end()) {
        return b.width() >= kOpensInWidth && b.height() >= kOpensInHeight;
    }
    if (bundlePath) {
        if (const std::optional<std::string> path = app->bundlePath()) {
            const std::string own = trimmedPath(*path);
            // The path must be equal or nested under a "/": "/A.app" takes
            // "/A.app/Contents/Helper.app" but not "/A.appx".
            if (!own.empty() && (own == *bundlePath || own.starts_with(*bundlePath + "/"))) {
                return true;
            }
        }
    }
    // Other layers not decided above never count; only layer 0 reaches the answering-app check.
    if (window.layer == kNormalLayer) {
        return apps.isTrustedAnsweringApp(*app, answering);
    }
    return false;
}

}  // namespace ombrix
