// OpenerClick: a real click at an icon, and the waits around it: for the program's own status items to
// hold still, for the person to let go of the mouse, and, before a revealed icon hides again, for the
// pointer to leave the menu bar.
//
// Thread and ownership. Main thread. The opener owns the one instance, always through a
// `std::shared_ptr`; whatever else uses it holds it weakly. A click it posts holds it weakly too: a click
// asked for after it went posts nothing, while a click whose press is down is always released.
//
// The events it posts carry no event tag of the program: to the program's own monitors they look like
// the person's, as a click of the person's on the icon would. Every wait polls on the continuous clock
// against an explicit bound and answers without an error on timeout or cancellation.
#pragma once

#include <cstdint>
#include <memory>

#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "platform/quartz_events.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"

namespace ombrix {

class OpenerClick : public std::enable_shared_from_this<OpenerClick> {
public:
    struct Services {
        std::shared_ptr<ProgramContext> program;
        std::shared_ptr<Windows> windows;
        std::shared_ptr<QuartzEvents> quartzEvents;
    };

    // The program's own status items count as still once unchanged this long.
    static constexpr Duration kOwnChangeQuiet = milliseconds(500);
    // The buttons are looked at this often, for at most this long.
    static constexpr Duration kButtonsPoll = milliseconds(20);
    static constexpr Duration kButtonsWithin = milliseconds(400);
    // The press lasts this long, and the pointer goes back this long after the release.
    static constexpr Duration kClickHold = milliseconds(40);
    static constexpr Duration kAfterClick = milliseconds(20);
    // The pointer is looked at this often, for at most this long, before an icon hides again.
    static constexpr Duration kPointerPoll = milliseconds(100);
    static constexpr Duration kPointerWaitLimit = std::chrono::seconds(5);

    OpenerClick(Services services, ScreenGeometry geometry);
    OpenerClick(const OpenerClick&) = delete;
    OpenerClick& operator=(const OpenerClick&) = delete;
    OpenerClick(OpenerClick&&) = delete;
    OpenerClick& operator=(OpenerClick&&) = delete;

    // True once the program's own status items have not changed for 500 ms; false when cancelled.
    Task<bool> waitForOwnChangesToSettle();
    // True once no mouse button is pressed; false when one still is after 400 ms, or when cancelled.
    Task<bool> waitForButtonsUp();
    // Whether a mouse button is pressed now.
    bool isButtonPressed() const;
    // A click of `button` (1 right, any other left) at `at`, top-left coordinates, posted at the HID tap,
    // with the pointer put back where it was. False when its events cannot be made, or when this object
    // went before the click began; once started it always completes, cancelled or not, so it may be
    // spawned on its own.
    Task<bool> postClick(int32_t button, Point at);
    // How long the pointer stayed in a menu bar strip, looked at every 100 ms for at most 5 s; at once
    // when cancelled.
    Task<Duration> waitForPointerToLeaveBar();

private:
    static Task<bool> postClickFor(std::weak_ptr<const OpenerClick> click,
                                   std::shared_ptr<QuartzEvents> events, int32_t button, Point at);

    Services services_;
    ScreenGeometry geometry_;
};

}  // namespace ombrix
