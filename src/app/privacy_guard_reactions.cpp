/*
 * Forwards the notification reactor's privacy questions to the guard, locking the weak pointer on
 * each call; with no guard both queries answer false and setting the client does nothing.
 */
#include "app/privacy_guard_reactions.h"

#include "app/privacy_guard.h"

namespace ombrix {

bool PrivacyGuardReactions::isCaptureActive() const {
    auto guard = guard_.lock();
    return guard && guard->isCaptureActive();
}

bool PrivacyGuardReactions::hasReactionsClient() const {
    auto guard = guard_.lock();
    return guard && guard->hasClient(PrivacyGuard::Client::reactions);
}

void PrivacyGuardReactions::setReactionsClient(bool active) {
    if (auto guard = guard_.lock()) {
        guard->setClient(PrivacyGuard::Client::reactions, active);
    }
}

}  // namespace ombrix
