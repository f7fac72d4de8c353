// The capture job runner's menu-bar-window pass: one picture of the menu bar of every display that shows
// a target, with each target's glyph cut out of it.
//
// Before the pictures it reads the menu bar agent, ties the targets to its drawn frames and refuses the
// crops that would be unsafe (stacked where the bar overflows, too near an item never pictured, outside
// every bar, behind the notch). It pictures one display at a time. After the pictures it reads the agent
// again and keeps only glyphs whose item is still drawn where it was, whose crop is still safe, and that
// came out clean. Everything goes into the report; it keeps nothing between runs.
//
// Blocking: every Accessibility read waits for its messaging timeout at most, and each picture for the
// capturer. The capture job runs it off the main thread; it touches no shared state of the program.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "menubar/drawn_item.h"
#include "pictures/capture_coordinator.h"
#include "pictures/capture_crop_rules.h"
#include "pictures/menu_bar_capturer.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/workspace.h"
#include "runtime/task.h"

namespace ombrix::MenuBarWindowPass {

struct Services {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Displays> displays;
};

// The agent's item wrappers as the crop rules need them.
struct CropWrapperRead {
    std::vector<CaptureCropRules::Wrapper> wrappers;
    std::vector<Rect> overflowButtonFrames;
    bool hasEveryFrame = false;
    std::optional<int32_t> firstFailure;
};

// None without an agent or when its read fails.
std::optional<CropWrapperRead> readCropWrappers(const std::shared_ptr<Accessibility>& accessibility,
                                                std::optional<pid_t> agentPID);
// Whether some drawn item of `pid` (system items too) has `frame` within 1 pt.
bool isStillDrawn(pid_t pid, const Rect& frame, const std::vector<DrawnItem>& drawn);

// The pass after its settle time: synchronous and blocking.
CaptureCoordinator::Report picture(const CaptureCoordinator::Job& job, MenuBarCapturer& capturer,
                                   const Services& services);
// Sleeps the job's settle time (a cancelled sleep ends early and the pass goes on), then `picture`.
Task<CaptureCoordinator::Report> run(CaptureCoordinator::Job job, MenuBarCapturer& capturer,
                                     Services services);

}  // namespace ombrix::MenuBarWindowPass
