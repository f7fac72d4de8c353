// DrawnItemsReader: stateless reads of the system menu bar agent ("com.apple.MenuBarAgent"), which on
// recent macOS draws every status item. Through Accessibility the agent shows one bar window per display;
// each bar window has one child per drawn icon, the wrapper, whose children are the elements of the
// process that owns the icon (an app's own status item, or the agent's elements for macOS's items).
// Reading the wrappers tells where each icon is really drawn and by whom, whatever the apps report.
//
// - `read` gives a `DrawnSnapshot` (the macOS 27 scan, icon opening, pictures, notifications, the
//   restriction service);
// - `identifiedRead` gives every wrapper with its system item identifier (the system item learner,
//   pictures);
// - `pressWrapper` finds the element to press for one system item (icon opening; the caller presses).
//
// Threads: any; several at once. Nothing is kept between calls (the pid cache and the seen keys live for
// one read). Every Accessibility call blocks the calling thread for at most the timeout the caller
// passes (callers pass `kTimeout`), so callers run it on the scanner's queue or in tasks, never on the
// main thread. A failed call is recorded in the result and the read goes on with the next element;
// nothing is retried here (callers that need a settled reading read again). The reader never logs.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/ax_element.h"
#include "menubar/drawn_snapshot.h"
#include "menubar/identified_read.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/workspace.h"
#include "runtime/geometry.h"

namespace ombrix::DrawnItemsReader {

inline constexpr const char* kAgentBundleID = "com.apple.MenuBarAgent";
// The Accessibility messaging timeout every caller passes, in seconds.
inline constexpr float kTimeout = 0.2f;

// The walk's own record of one wrapper: the wrapper element, then its children, then (for system items)
// its grandchildren, in read order.
struct WalkedWrapper {
    IdentifiedWrapper wrapper;
    std::vector<AXElement> tree;
};

struct Walk {
    std::vector<WalkedWrapper> wrappers;
    std::vector<Rect> overflowButtonFrames;
    bool isComplete = false;
    bool hasEveryFrame = false;
    std::optional<AXError> firstFailure;
};

// An element to press and the actions it offers.
struct PressTarget {
    AXElement element;
    std::vector<std::string> actionNames;
};

// The pid of the first running app with the agent's bundle identifier; none when none runs.
std::optional<pid_t> menuBarAgentPID(const Workspace& workspace);

// Every drawn icon; none when not trusted, no agent runs, or it shows no bar window. With details,
// system items also get their role and identifier, and a system item whose role is "AXButton" counts as
// the overflow button.
std::optional<DrawnSnapshot> read(const std::shared_ptr<Accessibility>& accessibility,
                                  const Workspace& workspace, bool withDetails, float timeout);

// The pids of one drawn read (no details) on the main display (all of them when it shows no system
// item), in read order, one per wrapper, repeats kept; none when there is no read or it is incomplete.
std::optional<std::vector<pid_t>> drawnPIDs(const std::shared_ptr<Accessibility>& accessibility,
                                            const Workspace& workspace, const Displays& displays);
// Every wrapper of the agent with its identifier; none when not trusted.
std::optional<IdentifiedRead> identifiedRead(const std::shared_ptr<Accessibility>& accessibility,
                                             pid_t agentPID, float timeout);

// The element to press for the system item `identifier`: its wrapper is picked among those carrying the
// identifier (the one whose centre lies in `near` when given), then the first element of the wrapper's
// tree that offers "AXPress" and carries the identifier, else the first that offers "AXPress". None when
// not trusted, no wrapper carries it, or nothing in it can be pressed. Performs no action.
std::optional<PressTarget> pressWrapper(const std::shared_ptr<Accessibility>& accessibility,
                                        const std::string& identifier, pid_t agentPID, float timeout,
                                        const std::optional<Rect>& near);

// The indices i of `frames` such that frames[i] overlaps a rectangle of `others`, or another rectangle of
// `frames`, by more than 2 points horizontally (and a positive height). Pure.
std::set<std::size_t> overlappingIndices(const std::vector<Rect>& frames, const std::vector<Rect>& others);

// The walk behind `identifiedRead` and `pressWrapper`; none when not trusted.
std::optional<Walk> walkWrappers(const std::shared_ptr<Accessibility>& accessibility, pid_t agentPID,
                                 float timeout);

// The element's own "AXIdentifier" when it begins "com.apple.menuextra", else the first such identifier
// among its children (each given the timeout); failed reads are passed over.
std::optional<std::string> systemIdentifier(const AXElement& element, float timeout);

// The bundle identifier of the running app with `pid`, through the cache of one read.
std::optional<std::string> bundleID(pid_t pid, std::map<pid_t, std::optional<std::string>>& cache,
                                    const Workspace& workspace);

}  // namespace ombrix::DrawnItemsReader
