/*
 * Watches left clicks in the menu bar while hiding holds icons back, and replays a plain click on
 * the clock so Notification Center opens. start reads the setting once and arms observeHiding,
 * which adds the global monitor while the hiding state is active, drops it otherwise, and re-arms
 * itself after each change. handle pairs a mouse-down in the bar with the next mouse-up, and
 * handleClick judges the pair with ClockAssistRules before and after the clocks are walked.
 * isReplaying_, openedCenter_ and lastReplayEnded_ carry a run's state into later judgements and
 * into holdsPicturesBack.
 */
#include "opening/clock_assist.h"

#include <cmath>

#include "hiding/controller/hiding_controller.h"
#include "hiding/window_owner_lookup.h"
#include "platform/application.h"
#include "runtime/main_thread.h"
#include "runtime/observation.h"
#include "runtime/runtime.h"
#include "runtime/user_defaults.h"

namespace ombrix {

namespace {

constexpr const char* kQueueLabel = "com.velmorn.ombrix.clock-assist";

}  // namespace

const char* ClockAssist::text(ReplayMode mode) {
    switch (mode) {
        case ReplayMode::open:
            return "open";
        case ReplayMode::close:
            return "close";
        case ReplayMode::toggle:
            return "toggle";
    }
    return "toggle";
}

std::shared_ptr<ClockAssist> ClockAssist::make(std::shared_ptr<HidingController> hiding,
                                               const Platform& platform) {
    // The constructor is private, so make calls new directly; the shared_ptr is what
    // weak_from_this in the handlers relies on.
    return std::shared_ptr<ClockAssist>(new ClockAssist(std::move(hiding), platform));
}

ClockAssist::ClockAssist(std::shared_ptr<HidingController> hiding, const Platform& platform)
    : hiding_(std::move(hiding)),
      platform_(platform),
      geometry_(platform.displays, platform.screens, platform.statusBar),
      cursor_(std::make_shared<WindowOwnerLookup>(platform.privateWindowServer)),
      queue_(std::make_shared<SerialQueue>(kQueueLabel)),
      log_(std::string(kLogSubsystem), "clock") {}

ClockAssist::~ClockAssist() = default;

void ClockAssist::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Does nothing under the separator mechanism or once started, so a second call never adds a
    // second arming.
    if (hiding_->osVersionFlags().usesSeparatorMechanism() || isStarted_) {
        return;
    }
    // Nothing writes the setting; a value of another type reads as absent, which means on.
    isEnabled_ = platform_.standardDefaults->boolValue(kSettingKey).value_or(true);
    if (!isEnabled_) {
        log_.notice("clock assist is off ({})", kSettingKey);
        return;
    }
    // Set only after the setting reads on, so a start while it is off leaves the assist unstarted
    // and reads the setting again next time.
    isStarted_ = true;
    observeHiding();
}

void ClockAssist::observeHiding() {
    const int64_t generation = ++observationGeneration_;
    // The closures hold only a weak pointer: a pending re-arm or monitor callback never keeps the
    // assist alive and does nothing once it is gone.
    const std::weak_ptr<ClockAssist> weak = weak_from_this();
    // The first closure's read of the hiding state gives held and is what gets tracked; the change
    // handler only posts the re-arm to the main loop.
    const bool held = withObservationTracking(
        [this] { return hiding_->state().kind == HidingController::State::Kind::active; },
        [weak, generation] {
            Runtime::current().mainLoop().post([weak, generation] {
                // A newer arming makes this one's handler do nothing.
                if (auto self = weak.lock(); self && self->observationGeneration_ == generation) {
                    self->observeHiding();
                }
            });
        });
    if (held && !monitor_) {
        // None when macOS refuses the monitor; the next change of the hiding state tries again.
        monitor_ =
            platform_.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents, [weak](const Event& event) {
                if (auto self = weak.lock()) {
                    self->handle(event);
                }
            });
    } else if (!held && monitor_) {
        monitor_.reset();
        // Forgetting the press along with the monitor keeps a mouse-up after a later arming from
        // pairing with a stale press.
        press_.reset();
    }
}

void ClockAssist::handle(const Event& event) {
    switch (event.type) {
        case EventType::leftMouseDown:
            // Every mouse-down drops any earlier press, so only the latest down pairs with the
            // next up.
            press_.reset();
            // The run's own clicks on the clock come in here too.
            if (isReplaying_) {
                return;
            }
            if (isHeld() && geometry_.isInMenuBar(event.locationInWindow)) {
                press_ = ClockAssistRules::Press{topLeft(event.locationInWindow), uptimeOf(event),
                                                 isNotificationCenterShown(notificationCenterPID()),
                                                 hasModifiers(event.modifierFlags)};
            }
            return;
        case EventType::leftMouseUp: {
            if (!press_) {
                return;
            }
            // std::exchange clears press_ as it takes it, so each press yields at most one click,
            // even when the up lands outside the bar.
            const ClockAssistRules::Press press = *std::exchange(press_, std::nullopt);
            if (!geometry_.isInMenuBar(event.locationInWindow)) {
                return;
            }
            spawn(handleClick(weak_from_this(), press,
                              ClockAssistRules::Release{topLeft(event.locationInWindow), uptimeOf(event),
                                                        hasModifiers(event.modifierFlags)}));
            return;
        }
        default:
            return;
    }
}

Task<void> ClockAssist::handleClick(std::weak_ptr<ClockAssist> weak, ClockAssistRules::Press press,
                                    ClockAssistRules::Release release) {
    // The task may start after the assist is gone; then nothing is judged.
    std::shared_ptr<ClockAssist> self = weak.lock();
    if (!self) {
        co_return;
    }
    // Everything but a plain click is left alone before the clocks are walked.
    ClockAssistRules::Verdict verdict = ClockAssistRules::judge(
        self->situation(), press, release, {ClockAssistRules::everywhere()}, self->uptime());
    if (verdict.kind == ClockAssistRules::Verdict::Kind::leave) {
        self->log_.debug("clock: click left alone: {}", verdict.reason);
        co_return;
    }
    const std::vector<Clock> clocks = co_await self->clocks();
    std::vector<Rect> frames;
    for (const Clock& clock : clocks) {
        frames.push_back(clock.frame);
    }
    // Judged again at a fresh now: a slow walk makes the click too late.
    verdict = ClockAssistRules::judge(self->situation(), press, release, frames, self->uptime());
    switch (verdict.kind) {
        case ClockAssistRules::Verdict::Kind::leave:
            self->log_.debug("clock: click left alone: {}", verdict.reason);
            co_return;
        case ClockAssistRules::Verdict::Kind::open:
            // frames was built in the order of clocks, so verdict.clock picks the clock whose
            // frame the rules chose.
            co_await self->replay(clocks[verdict.clock], ReplayMode::open);
            co_return;
        case ClockAssistRules::Verdict::Kind::centerWasShown:
            break;
    }
    // Notification Center was shown at the press: the click may have closed it by itself.
    self->isReplaying_ = true;
    (void)co_await sleepFor(kClosedByClickWait);
    if (self->isNotificationCenterShown(self->notificationCenterPID())) {
        co_await self->replay(clocks[verdict.clock],
                              self->openedCenter_ ? ReplayMode::close : ReplayMode::toggle);
        co_return;
    }
    self->log_.info("clock: Notification Center closed by the click itself; nothing replayed");
    // No run follows, so finishWithoutRun clears isReplaying and stamps the end that the next
    // judgement sees.
    self->openedCenter_ = false;
    self->finishWithoutRun();
}

bool ClockAssist::holdsPicturesBack() {
    if (isReplaying_) {
        return true;
    }
    if (!openedCenter_) {
        return false;
    }
    if (isNotificationCenterShown(notificationCenterPID())) {
        return true;
    }
    // Once the centre the assist opened is gone the flag is cleared, so later calls return false
    // without reading the window list.
    openedCenter_ = false;
    return false;
}

bool ClockAssist::isHeld() const {
    const std::shared_ptr<HidingMechanism>& mechanism = hiding_->mechanism();
    return hiding_->state().kind == HidingController::State::Kind::active && mechanism &&
           mechanism->isEngaged();
}

ClockAssistRules::Situation ClockAssist::situation() const {
    return ClockAssistRules::Situation{isHeld(), isReplaying_, lastReplayEnded_};
}

void ClockAssist::finishWithoutRun() {
    isReplaying_ = false;
    lastReplayEnded_ = uptime();
}

Duration ClockAssist::uptime() const {
    return Duration(static_cast<int64_t>(platform_.hidState->uptimeNanoseconds()));
}

Duration ClockAssist::uptimeOf(const Event& event) {
    // The Quartz event's stamp is exact; the seconds are rounded back to the nanosecond they came from.
    if (event.quartz) {
        return Duration(static_cast<int64_t>(event.quartz->timestamp));
    }
    return Duration(std::llround(event.timestamp * 1e9));
}

Point ClockAssist::topLeft(Point cocoa) const {
    // Cocoa's y grows up from the primary display's bottom; with a primary height of 900, y 890
    // becomes 10.
    return Point{cocoa.x, geometry_.primaryHeight() - cocoa.y};
}

bool ClockAssist::hasModifiers(uint64_t flags) {
    // Shift, Caps Lock and Function do not make a click something else.
    return (flags & (ModifierFlag::control | ModifierFlag::option | ModifierFlag::command)) != 0;
}

}  // namespace ombrix
