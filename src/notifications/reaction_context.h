// ReactionContext: everything the notification reactor needs to know about one owner at one moment to
// decide whether to show it, or whether a running showing must stop. Built for each decision and thrown
// away.
//
// A value; may be used on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/app_override.h"

namespace ombrix {

// The reasons a reaction gives, logged and used as the keys of the revealer's counters.
namespace ReactionReason {
inline constexpr std::string_view noReaction = "no reaction";
inline constexpr std::string_view paused = "paused";
inline constexpr std::string_view notHidden = "not hidden";
}  // namespace ReactionReason

struct ReactionContext {
    // Why a running showing must end, and whether at once: an urgent end skips the panel and pointer
    // holds. No reason: the showing may go on.
    struct StopReason {
        std::optional<std::string> reason;
        bool isUrgent = false;

        bool operator==(const StopReason&) const = default;
    };

    ReactionChoice reaction = ReactionChoice::none;  // the app's chosen reaction
    bool isOwnerHidden = false;
    bool isPaused = false;  // reactions are paused in the notification settings
    // Why the system should stay quiet now ("the panel is open", "an exam is running", ...), none when
    // nothing asks for quiet.
    std::optional<std::string> quietReason;
    // The quiet reason is one under which apps are not named (an exam, the camera or microphone, a
    // mirrored display).
    bool quietIsPrivate = false;
    // From the revealer, only for a hidden owner (false, 0 and none otherwise).
    bool canShowAlone = false;              // its icon can be shown without other hidden apps'
    bool isRevealing = false;               // a showing of this owner runs
    int failedReveals = 0;                  // earlier showings of this owner that did not show
    int activeReveals = 0;                  // showings running now
    std::optional<std::string> busyReason;  // why the menu bar is busy now

    bool operator==(const ReactionContext&) const = default;

    // Why a running showing of this owner must end at its next chance: the reaction was switched off,
    // reactions were paused, something asks for quiet (urgently when the reason is private), or the app
    // is no longer hidden.
    StopReason reasonToStop() const;
};

}  // namespace ombrix
