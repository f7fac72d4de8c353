// HidingController: the values the hiding controller publishes and the texts that belong to them.
//
// The controller turns the person's choices and the machine's situation into one hiding target at a
// time and drives the one hiding mechanism chosen at start-up. Ten subsystems read its observable
// `State`; its pause reasons carry the short and detail texts the chevron's menu and Settings show.
// The types here are plain values, compared case and payload; the texts are looked up in the string
// catalog in the current language and may be built on any thread.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hiding/hiding_mechanism.h"
#include "runtime/clock.h"

namespace ombrix {

struct Platform;

class HidingController {
public:
    // Why hiding is off. The first four carry a text: the other manager's name, the mechanism's
    // availability problem, the install-location problem, the failure text.
    struct PauseReason {
        enum class Kind {
            conflict,
            apiUnavailable,
            wrongLocation,
            failed,
            nothingToHide,
            userPaused,
            safeMode,
            accessibilityMissing,
            sessionInactive,
            assessment,
            privacyGuard,
            watchdog,
            ownIconLost,
            updating,
        };

        Kind kind = Kind::nothingToHide;
        std::string payload;  // empty for the ten kinds without a text

        static PauseReason conflict(std::string name) { return {Kind::conflict, std::move(name)}; }
        static PauseReason apiUnavailable(std::string problem) {
            return {Kind::apiUnavailable, std::move(problem)};
        }
        static PauseReason wrongLocation(std::string problem) {
            return {Kind::wrongLocation, std::move(problem)};
        }
        static PauseReason failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static PauseReason nothingToHide() { return {Kind::nothingToHide, {}}; }
        static PauseReason userPaused() { return {Kind::userPaused, {}}; }
        static PauseReason safeMode() { return {Kind::safeMode, {}}; }
        static PauseReason accessibilityMissing() { return {Kind::accessibilityMissing, {}}; }
        static PauseReason sessionInactive() { return {Kind::sessionInactive, {}}; }
        static PauseReason assessment() { return {Kind::assessment, {}}; }
        static PauseReason privacyGuard() { return {Kind::privacyGuard, {}}; }
        static PauseReason watchdog() { return {Kind::watchdog, {}}; }
        static PauseReason ownIconLost() { return {Kind::ownIconLost, {}}; }
        static PauseReason updating() { return {Kind::updating, {}}; }

        bool operator==(const PauseReason&) const = default;
    };

    // What the controller is doing. A new controller starts inactive with `nothingToHide`.
    struct State {
        enum class Kind {
            inactive,  // hiding is off for `reason`; every icon shows
            active,    // hiding holds for the running apps in `hiddenBundleIDs` since `since`
            applying,  // an apply is under way
        };

        Kind kind = Kind::inactive;
        PauseReason reason;                     // inactive
        std::set<std::string> hiddenBundleIDs;  // active
        Date since;                             // active

        static State inactive(PauseReason reason) { return {Kind::inactive, std::move(reason), {}, {}}; }
        static State active(std::set<std::string> hiddenBundleIDs, Date since) {
            return {Kind::active, {}, std::move(hiddenBundleIDs), since};
        }
        static State applying() { return {Kind::applying, {}, {}, {}}; }

        bool operator==(const State&) const = default;
    };

    // One time-bounded permission to show hidden icons, kept by the controller under a UUID.
    struct Lease {
        std::set<std::string> bundleIDs;  // apps the lease lets show (macOS 27)
        bool showsEverything = false;
        bool isQuiet = false;                // serves the reveal of a notification
        Instant expiry;                      // at most `kMaxLeaseDuration` after it was granted
        std::optional<std::string> peekKey;  // the icon a peek shows beside the chevron (below 27)
        bool takesNoPicture = false;         // hiding again after it takes no pictures first
        std::set<int> systemItems;           // system item codes the lease lets show (macOS 27)

        bool operator==(const Lease&) const = default;
    };

    // No lease lasts longer than this.
    static constexpr Duration kMaxLeaseDuration = std::chrono::seconds(60);

    // The localized short text of a pause reason.
    static std::string pauseText(const PauseReason& reason);
    // The localized detail text of a pause reason, none for the reasons without one. The person's pause
    // has a detail only while the divider hides icons (it explains ⌘-dragging across it).
    static std::optional<std::string> pauseDetail(const PauseReason& reason);

    // The one hiding mechanism of the process, fixed on first use from the OS-version flags: from macOS
    // 27 on the shared restriction service, built over `platform`. Below 27 the divider hides icons; its
    // mechanism is not part of this library, so the answer there is none. Later calls return the first
    // answer whatever they pass. Every caller without a controller at hand reaches the same object.
    static std::shared_ptr<HidingMechanism> sharedMechanism(const Platform& platform);
};

}  // namespace ombrix
