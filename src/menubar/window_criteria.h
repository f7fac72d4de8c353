// WindowCriteria: which windows of the on-screen list count as the menu or window that a press on a menu
// bar icon opened.
//
// After a press many windows may appear: the icon's menu, a popover or panel of its app, a window of a
// helper inside the app's bundle, a window of an app the click launched, or unrelated windows. One value
// is built per wait (on the main thread, where the screens are read) and applied to every window of
// every poll, off it. Rules apply in order and the first that decides gives the answer: the program's own
// windows, windows that were there before the press and the bar's own status windows never count;
// ordinary windows count only when the caller allows them and they are large; the app's own windows
// count; other owners count through the pop-up rule, the bundle identifier prefix (a plain prefix, so
// "com.a.b" also takes "com.a.bc"), the app-in-app rule, the bundle path rule or, for ordinary windows,
// as a genuine answering app.
//
// A plain value; `matches` reads only the running application of the window's owner and the answering
// check (both thread-safe), so it may run on any thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/answering_apps.h"
#include "menubar/curated_owners.h"
#include "menubar/window_record.h"
#include "runtime/geometry.h"

namespace ombrix {

struct WindowCriteria {
    pid_t appPID = 0;                           // owns the pressed icon
    std::optional<std::string> bundleIDPrefix;  // lowercased; apps whose identifier begins with it count
    std::optional<std::string> bundlePath;      // the owner's bundle, without a trailing "/"
    std::set<uint32_t> baseline;                // on screen before the press
    std::vector<Rect> barStrips;                // the menu bar strip of every screen, window-list space
    pid_t ownPID = 0;                           // this program; its windows never count
    bool includesNormalWindows = false;         // ordinary (layer 0) windows may count
    bool appOwnsStatusWindows = false;          // only the app's large windows below the bar count
    std::vector<std::string> alsoOpensIn;       // lowercased identifiers the icon's menu also opens in
    std::vector<CuratedOwners::AnsweringApp> answering;
    std::set<pid_t> alsoOwners;   // further processes whose large windows count
    bool anyPopUpWindow = false;  // every pop-up-level window counts
    int statusWindowLevel = 25;   // the window server's status window level

    // Window levels the rules compare against.
    static constexpr int kNormalLayer = 0;
    static constexpr int kPopUpMenuLayer = 101;
    static constexpr int kDraggingLayer = 500;
    // Narrower or lower than this is no window a person sees.
    static constexpr double kMinimumSide = 4;
    // An ordinary window smaller than this is no answer.
    static constexpr double kLargeSide = 100;
    // A window of an app the menu also opens in counts from this size.
    static constexpr double kOpensInWidth = 600;
    static constexpr double kOpensInHeight = 400;

    bool matches(const WindowRecord& window, const AnsweringApps& apps) const;

    // The bundle path as the rules compare it: one trailing "/" removed when longer than one character.
    static std::string trimmedPath(std::string path);

private:
    bool largeWindowBelowBar(const WindowRecord& window) const;
};

}  // namespace ombrix
