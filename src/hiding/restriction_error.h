// RestrictionError: why one apply of a hiding mechanism failed, with its user text and its log text.
#pragma once

#include <string>

#include "hiding/separator_verification.h"

namespace ombrix {

struct RestrictionError {
    enum class Kind {
        unavailable,    // the restriction framework cannot be used (its message)
        rejected,       // the system refused the restriction (its message)
        exception,      // the framework raised an exception (name and reason)
        misplaced,      // below macOS 27: the bar after expanding is not as asked
        timedOut,       // the system did not answer within the apply's time limit
        stoppedByUser,  // the stop is latched: the person or the emergency shortcut showed everything
    };

    Kind kind = Kind::timedOut;
    std::string message;                 // unavailable, rejected, exception
    SeparatorVerification verification;  // misplaced

    static RestrictionError unavailable(std::string message) {
        return {Kind::unavailable, std::move(message), {}};
    }
    static RestrictionError rejected(std::string message) { return {Kind::rejected, std::move(message), {}}; }
    static RestrictionError exception(std::string message) {
        return {Kind::exception, std::move(message), {}};
    }
    static RestrictionError misplaced(SeparatorVerification verification) {
        return {Kind::misplaced, {}, std::move(verification)};
    }
    static RestrictionError timedOut() { return {Kind::timedOut, {}, {}}; }
    static RestrictionError stoppedByUser() { return {Kind::stoppedByUser, {}, {}}; }

    // English, for the log and the engine events; names no system item.
    std::string logText() const;

    bool operator==(const RestrictionError&) const = default;
};

// The localized text the person sees under "hiding failed".
std::string restrictionErrorText(const RestrictionError& error);

}  // namespace ombrix
