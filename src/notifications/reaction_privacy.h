// ReactionPrivacy: the privacy guard as the notification reactor sees it. The reactor keeps the guard
// watching camera and microphone exactly while a showing could start or runs, and stays quiet while
// capture is active. The application shell's guard implements it.
//
// Main thread only.
#pragma once

namespace ombrix {

class ReactionPrivacy {
public:
    virtual ~ReactionPrivacy() = default;
    // Observed: a camera or a microphone is in use.
    virtual bool isCaptureActive() const = 0;
    // Whether the reactions are among the guard's clients, and joining or leaving them.
    virtual bool hasReactionsClient() const = 0;
    virtual void setReactionsClient(bool active) = 0;
};

}  // namespace ombrix
