// PrivacyGuardReactions: the privacy guard as the notification reactor sees it: whether capture is
// active, and the reactions as one of the guard's clients.
//
// Main thread. Holds the guard weakly: once it is gone, capture reads as inactive and the reactions as
// no client.
#pragma once

#include <memory>

#include "notifications/reaction_privacy.h"

namespace ombrix {

class PrivacyGuard;

class PrivacyGuardReactions final : public ReactionPrivacy {
public:
    explicit PrivacyGuardReactions(std::weak_ptr<PrivacyGuard> guard) : guard_(std::move(guard)) {}

    bool isCaptureActive() const override;
    bool hasReactionsClient() const override;
    void setReactionsClient(bool active) override;

private:
    std::weak_ptr<PrivacyGuard> guard_;
};

}  // namespace ombrix
