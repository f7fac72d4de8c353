// SeparatorDrag: the one place where the program makes and posts synthetic events to move menu bar
// icons across the divider (macOS 15 to 26). It moves an icon by a ⌘-drag that drives the real pointer
// (`commandDrag`) or by a direct move aimed at the icon's own status window (`directMove`; below macOS
// 26 behind the direct shield). Every event it posts carries the program's own event tag in field 42.
//
// The drag slot. One slot per running program, kept by its one instance of this class, records the press
// in progress (`pending`); the last press goes to the program context's `OwnPress`, which the drag monitor
// asks.
// A move posts its press and records it in one hold of the slot's mutex, checks the slot and posts each
// later step in one hold, and posts its release and clears the record in one hold; whoever ends hiding
// takes the record out under the mutex and lets go of it with `releasePending`, which runs under its
// caller's hold and never waits for the main thread. So every press is released exactly once. Lock
// order: the slot's mutex first, then the mechanism's state mutex (`SeparatorCurrency`), the shield's
// list of presses in flight or the own press's, one at a time, never the reverse.
//
// Moves run in tasks on the main loop. A move's task that is cancelled ends `cutShort` after releasing
// its own press through the slot, ending the shield and showing the cursor: a cancelled sleep ends at
// once with no time passing, so a move that went on would spin.
//
// One instance per running program, made with the platform's events, HID state and screens, the direct
// shield and the window owner lookup, and the program's context; the divider holds it. A move's task keeps
// the instance alive until it ends. Instants come from the installed runtime's clock.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "hiding/direct_shield.h"
#include "hiding/window_owner_lookup.h"
#include "menubar/os_version_flags.h"
#include "menubar/own_press.h"
#include "menubar/program_context.h"
#include "platform/application.h"
#include "platform/hid_state.h"
#include "platform/platform.h"
#include "platform/private_window_server.h"
#include "platform/quartz_events.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"
#include "separator/moves/separator_currency.h"
#include "separator/moves/separator_move.h"

namespace ombrix {

class SeparatorDrag : public std::enable_shared_from_this<SeparatorDrag> {
public:
    // A press this recent, this close, is the program's own.
    static constexpr Duration kOwnPressAge = std::chrono::seconds(1);
    static constexpr double kOwnPressDistance = 2;
    // The person's buttons count only this long after the press (after a macOS 15 direct move: the
    // shorter one).
    static constexpr double kButtonSlack = 0.03;
    static constexpr double kShieldButtonSlack = 0.005;
    // Modifier bits the restore may clear: Shift, Control, Option and Command.
    static constexpr uint64_t kRestoredModifiers = ModifierFlag::deviceIndependentMask;
    // Key code the flags-changed event of the restore is made from.
    static constexpr uint16_t kCommandKeyCode = 55;
    // ⌘-drags: steps, pacing, and how far the pointer may stray from the path.
    static constexpr int kDragSteps = 6;
    static constexpr Duration kSettleBeforePress = milliseconds(20);
    static constexpr Duration kDragHold = milliseconds(40);
    static constexpr Duration kNap = milliseconds(8);
    static constexpr Duration kAfterRelease = milliseconds(40);
    static constexpr double kPointerSlack = 6;
    // Direct moves.
    static constexpr Duration kDirectHold = milliseconds(50);
    static constexpr Duration kShieldWait = milliseconds(80);
    static constexpr Duration kShieldPoll = milliseconds(10);
    static constexpr Duration kShieldPressSettle = milliseconds(15);
    static constexpr Duration kPointerRecheck = milliseconds(30);
    static constexpr double kPointerRecheckDistance = 2;
    static constexpr int64_t kShieldEventNumber = 1337;
    static constexpr int64_t kField102Value = 5;
    static constexpr int64_t kField103Value = 6;
    static constexpr int kCoveredRefusalsBeforeRest = 3;
    static constexpr Duration kShieldRestLength = std::chrono::seconds(600);

    enum class Result { completed, personMoved, personClicked, buttonDown, cutShort, failed };

    // The target of a direct move.
    struct Direct {
        WindowNumber window = 0;
        WindowServerConnection connection = 0;
        pid_t appPID = 0;
        pid_t ownerPID = 0;
        Point start;  // the icon's middle; the events do not use it
        Point end;    // the drop point, global coordinates
        std::optional<Point> press;
        bool underShield = false;  // below macOS 26 (the flags' `movesUnderShield`)

        bool operator==(const Direct&) const = default;
    };

    // The press in progress.
    struct Pending {
        uint64_t id = 0;
        Point end;
        Point home;
        std::optional<Direct> direct;
        uint64_t modifiers = 0;
        std::optional<uint64_t> shield;

        bool operator==(const Pending&) const = default;
    };

    // Where and when the latest press was posted, in global coordinates (origin at the first screen's
    // top-left, y down).
    using LastPress = OwnPress::Press;

    // The program's slot.
    struct Slot {
        uint64_t nextID = 0;
        std::optional<Pending> pending;
    };

    // macOS 15 direct moves refused in a row for a covered shield, and the end of their rest.
    struct ShieldRest {
        int covered = 0;
        std::optional<Instant> until;

        bool operator==(const ShieldRest&) const = default;
    };

    struct Services {
        std::shared_ptr<QuartzEvents> events;
        std::shared_ptr<HIDState> hidState;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<DirectShield> shield;
        std::shared_ptr<WindowOwnerLookup> owners;
    };

    // The slot's mutex, held: the slot is read and changed through it.
    class SlotHold {
    public:
        SlotHold(std::mutex& mutex, Slot& slot) : lock_(mutex), slot_(slot) {}
        Slot& operator*() { return slot_; }
        Slot* operator->() { return &slot_; }

    private:
        std::unique_lock<std::mutex> lock_;
        Slot& slot_;
    };

    // The services over the platform, with a new direct shield and window owner lookup of the program.
    static Services services(const Platform& platform);
    static std::shared_ptr<SeparatorDrag> make(Services services, std::shared_ptr<ProgramContext> program);
    SeparatorDrag(Services services, std::shared_ptr<ProgramContext> program);
    SeparatorDrag(const SeparatorDrag&) = delete;
    SeparatorDrag& operator=(const SeparatorDrag&) = delete;

    const Services& moveServices() const { return services_; }

    SlotHold holdSlot();
    // Posts the release of `pending`, which the caller took out of the slot and whose mutex it still
    // holds; puts back the modifier keys and the pointer and, below macOS 26, has the shield end.
    void releasePending(const Pending& pending);
    // The mechanism's release: takes the pending press out of the slot, if any, and releases it, in one
    // hold of the slot's mutex.
    void releaseSlotPending();

    // Records a press the program posts now at `point` (global coordinates).
    void notePress(Point point);
    // Records a press the program posted at `point` at `at`; a move does so while it holds the slot.
    void notePress(Point point, Instant at);
    // A copy of the last press; none before the first.
    std::optional<LastPress> lastPress();
    // True when the program's own last press is less than a second old and lies within 2 points of
    // `point` (global coordinates) on both axes.
    bool isOwnRecentPress(Point point);
    // The same for the program of `program`, whether or not it moved anything yet.
    static bool isOwnRecentPress(ProgramContext& program, Point point);
    // True when a mouse button of any kind went down or up later than `since` plus `after` seconds (an
    // age the HID state gives as negative or not a number counts as such a change).
    bool buttonChanged(Instant since, double after);

    Task<Result> commandDrag(SeparatorMove move, std::shared_ptr<const SeparatorCurrency> mechanism,
                             uint64_t generation, Point home);
    // The form by the macOS major version.
    Task<Result> directMove(Direct direct, bool hidePointer,
                            std::shared_ptr<const SeparatorCurrency> mechanism, uint64_t generation,
                            Point home);
    Task<Result> directMoveUnderShield(Direct direct, bool hidePointer,
                                       std::shared_ptr<const SeparatorCurrency> mechanism,
                                       uint64_t generation, Point home);
    // Logs the refusal for a shield verdict other than clear and counts covered refusals toward a rest.
    void refuseDirectMove(const DirectShield::Cover& verdict);
    // A shield wait ended clear: covered refusals count from 0 again.
    void clearCoveredRefusals();
    // After a macOS 15 move: puts the pointer home once more when it was left elsewhere and the person
    // did not move the mouse meanwhile.
    Task<void> recheckPointer(Point home);

    ShieldRest shieldRest();

private:
    Task<Result> directMoveUnshielded(Direct direct, std::shared_ptr<const SeparatorCurrency> mechanism,
                                      uint64_t generation, Point home);

    const Services services_;
    const std::shared_ptr<ProgramContext> program_;
    // The slot and the macOS 15 shield rest, each behind its own mutex.
    std::mutex slotMutex_;
    Slot slot_;
    std::mutex restMutex_;
    ShieldRest rest_;
};

}  // namespace ombrix
