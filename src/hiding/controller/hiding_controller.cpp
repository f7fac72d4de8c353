/*
 * Maps each pause reason kind to its localized short text and optional detail text. Both functions
 * are static, read only their arguments, and hold no state.
 */
#include "hiding/controller/hiding_controller.h"

#include "runtime/string_catalog.h"

namespace ombrix {

// Every kind has a case. A value outside the enum falls through to the empty string below.
std::string HidingController::pauseText(const PauseReason& reason) {
    using Kind = PauseReason::Kind;
    switch (reason.kind) {
        case Kind::conflict:
            // The payload, such as the other manager's name, fills the `%@`.
            return localized("%@ is running", {reason.payload});
        case Kind::apiUnavailable:
            return localized("this macOS version is not supported");
        case Kind::wrongLocation:
            return localized("Ombrix must be in Applications");
        case Kind::failed:
            return localized("hiding failed");
        case Kind::nothingToHide:
            return localized("no hidden app is running");
        case Kind::userPaused:
            return localized("paused by you");
        case Kind::safeMode:
            return localized("safe mode");
        case Kind::accessibilityMissing:
            return localized("Accessibility permission is needed");
        case Kind::sessionInactive:
            return localized("another user is active");
        case Kind::assessment:
            return localized("an exam is in progress");
        case Kind::privacyGuard:
            return localized("microphone or camera in use");
        case Kind::watchdog:
            return localized("Ombrix stopped responding");
        case Kind::ownIconLost:
            return localized("the Ombrix icon disappeared");
        case Kind::updating:
            return localized("installing an update");
    }
    return {};
}

// Returns none for kinds with no detail. The payload is used only for `apiUnavailable`,
// `wrongLocation` and `failed`.
std::optional<std::string> HidingController::pauseDetail(const PauseReason& reason,
                                                         const OSVersionFlags& flags) {
    using Kind = PauseReason::Kind;
    switch (reason.kind) {
        case Kind::conflict:
            return localized(
                "Two menu bar managers undo each other's hiding. Quit the other one to hide icons again.");
        case Kind::apiUnavailable:
            // Detail under "this macOS version is not supported". The parenthesis holds an English
            // technical message.
            return localized("Ombrix cannot use the macOS menu bar service (%@).", {reason.payload});
        // These two return their payload unchanged, with no catalog lookup.
        case Kind::wrongLocation:
        case Kind::failed:
            // Already localized by whoever produced it.
            return reason.payload;
        case Kind::userPaused:
            // The ⌘-drag hint is given only when the separator mechanism is in use; otherwise the
            // person's pause has no detail.
            if (!flags.usesSeparatorMechanism()) {
                return std::nullopt;
            }
            // Detail under "Hiding paused" on macOS 15–26, in the chevron's menu and Settings. ‖ is the
            // divider Ombrix shows in the menu bar while hiding is paused.
            return localized("Hold ⌘ and drag icons across ‖. Icons left of it are hidden when you resume.");
        case Kind::safeMode:
            return localized("Ombrix started with hiding off. Resume when you are ready.");
        case Kind::assessment:
            return localized(
                "An exam app seems to have locked this Mac. Hiding resumes by itself when the exam ends.");
        case Kind::watchdog:
            return localized(
                "Hiding resumes by itself when Ombrix responds again, unless this happens twice within 10 "
                "minutes.");
        case Kind::ownIconLost:
            return localized("macOS hid Ombrix's own icon, so hiding was stopped.");
        // These kinds' short text says enough, so they get no detail.
        case Kind::nothingToHide:
        case Kind::accessibilityMissing:
        case Kind::sessionInactive:
        case Kind::privacyGuard:
        case Kind::updating:
            return std::nullopt;
    }
    // Reached only for a kind value outside the enum.
    return std::nullopt;
}

}  // namespace ombrix
