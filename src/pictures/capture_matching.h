// CaptureMatching: ties the targets of a capture job to the frames the menu bar agent draws right now.
//
// A target's remembered frame is tried first (unchanged within 1 pt); where it no longer fits, the
// frames the owning app itself reports for its status items (its live frames); then a process's lone
// item on the main display; last the order of the remaining items and frames. A drawn frame serves at
// most one target, and the agent's own system items are never tied to one.
//
// Pure functions, except `readLiveFrames`, which blocks on Accessibility reads and is called from the
// capture job's task, never from the main thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/drawn_item.h"
#include "pictures/capture_coordinator.h"
#include "platform/accessibility.h"
#include "runtime/geometry.h"

namespace ombrix::CaptureMatching {

// One status item element of an app, as its own Accessibility tree reports it.
struct LiveFrame {
    int64_t index = 0;  // in the app's list of status item elements
    std::optional<std::string> identifier;
    std::optional<Rect> frame;  // none when the position or the size is missing or mistyped

    bool operator==(const LiveFrame&) const = default;
};

using LiveFrames = std::map<pid_t, std::vector<LiveFrame>>;

// A target tied to one of the agent's drawn frames (never a live frame).
struct Match {
    CaptureCoordinator::Target target;
    Rect frame;

    bool operator==(const Match&) const = default;
};

// How far two readings of one frame may differ in each of minX, minY, width and height.
inline constexpr double kSameFrameTolerance = 1;
bool isSameFrame(const Rect& a, const Rect& b);

// The processes whose live frames are worth reading: those of targets that are not their process's only
// drawn item and are not drawn where the catalog saw them.
std::set<pid_t> pidsNeedingLiveFrames(const std::vector<CaptureCoordinator::Target>& targets,
                                      const std::vector<DrawnItem>& drawn);

// Every given process gets an entry, empty when its items cannot be read. Blocking; 0.25 s per message.
LiveFrames readLiveFrames(const std::shared_ptr<Accessibility>& accessibility, const std::set<pid_t>& pids);

// The ties of the four phases, phase by phase, each in target order (the order phase by process).
std::vector<Match> match(const std::vector<CaptureCoordinator::Target>& targets,
                         const std::vector<DrawnItem>& drawn, const LiveFrames& liveFrames,
                         const Rect& mainDisplay);

// The target's live frame by its identifier, else by its index; none when its process has no list.
std::optional<LiveFrame> liveFrame(const CaptureCoordinator::Target& target,
                                   const std::vector<LiveFrame>* frames);

}  // namespace ombrix::CaptureMatching
