/*
 * Works out from one snapshot of an owner whether a running showing must stop, and how urgently.
 */
#include "notifications/reaction_context.h"

namespace ombrix {

// Checks run in order and the first match wins. With paused reactions and a private quiet reason
// the result is "paused", urgent; "not hidden" is never urgent.
ReactionContext::StopReason ReactionContext::reasonToStop() const {
    const bool urgent = quietReason && quietIsPrivate;
    if (reaction != ReactionChoice::showInMenuBar)
        return {std::string(ReactionReason::noReaction), urgent};
    if (isPaused)
        return {std::string(ReactionReason::paused), urgent};
    if (quietReason)
        return {*quietReason, urgent};
    if (!isOwnerHidden)
        return {std::string(ReactionReason::notHidden), false};
    return {};
}

}  // namespace ombrix
