// Synthetic Quartz events on the simulated Mac: one part of `SimModel`.
//
// Events are made with the uptime as timestamp. Posting at the HID tap acts as hardware does and goes
// through the person's input (`SimInputModel`): the pointer moves, the HID state counts the event, the
// program's monitors see it with its field 42, and a Command press leaves Command in the flags state
// until a flags-changed event clears it; a Command press on a movable status item and a release away
// from it move the item to the release's x. A press posted at the session tap lands on the top-most
// window at its point (`SimEventsModel::sessionTapPressLocked`); events posted at the session tap or to
// a process never count in the HID state.
//
// Direct moves, by the macOS version:
// - 26 and later: a Command press whose field 51 names a status window, posted at the session tap, and
//   a release naming the same window posted there, move that item to the release's x.
// - below 26: with exactly one display and the last shield probe (a press with field 102 = 5 at the
//   session tap) landed on a window of the program's, a Command press at (0, 0) with 0 = 1337, 102 = 5
//   and 51 naming a window its app owns, posted to that app, arms the window; a release naming it posted
//   at the session tap then moves the item to the release's x. Windows another process hosts do not
//   move so.
// The landing switch makes a move late, need a second try or never land.
//
// Every post, warp, association and cursor call is recorded; `afterPost` runs on the posting thread
// after each post, with the lock released, so tests can act between any two steps. Guarded by the
// model's lock.
#pragma once

#include <sys/types.h>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/quartz_events.h"
#include "runtime/clock.h"
#include "sim/sim_quartz_record.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimQuartzModel {
public:
    // The tag field 0 carries on a macOS 15 direct move's press.
    static constexpr int64_t kDirectMoveEventNumber = 1337;
    static constexpr int64_t kField102 = 5;

    explicit SimQuartzModel(SimModel& model) : model_(model) {}
    SimQuartzModel(const SimQuartzModel&) = delete;
    SimQuartzModel& operator=(const SimQuartzModel&) = delete;

    std::optional<QuartzEvent> makeLocked(QuartzEventSource source, uint32_t type, Point at);
    std::optional<QuartzEvent> makeKeyboardLocked(QuartzEventSource source, uint16_t keyCode, bool keyDown);
    std::optional<QuartzEvent> pointerEventLocked();
    void postLocked(QuartzEventTap tap, const QuartzEvent& event);
    void postToPidLocked(pid_t pid, const QuartzEvent& event);
    void warpLocked(Point to);
    void associateLocked(bool associated);
    bool hideCursorLocked();
    bool showCursorLocked();

    // ======== State (guarded by the model's lock) ========
    std::vector<SimQuartzRecord> records;
    bool creationFails = false;
    bool pointerUnreadable = false;
    SimDirectMoveLanding landing = SimDirectMoveLanding::prompt;
    Duration landingDelay{0};
    // Cursor hides not yet shown again.
    int cursorHideDepth = 0;
    bool associated = true;
    std::function<void(const SimQuartzRecord&)> afterPost;

private:
    void recordLocked(SimQuartzRecord record);
    // Records a post; false when posting is not allowed and nothing is posted.
    bool recordPostLocked(QuartzEventTap tap, std::optional<pid_t> pid, const QuartzEvent& event);
    void hidTapLocked(const QuartzEvent& event);
    void sessionTapLocked(const QuartzEvent& event);
    // The status item whose window has this number; none for another window.
    SimItemID itemOfWindowLocked(int64_t window) const;
    void landLocked(SimItemID item, double x);

    SimModel& model_;
    // 26+: the Command press at the session tap, by the window it names.
    std::optional<int64_t> directPress_;
    // Below 26: whether the last probe reached the program's window, and the window armed by a press.
    bool probeLanded_ = false;
    std::optional<int64_t> armed_;
    std::map<int64_t, int> attempts_;
};

}  // namespace ombrix
