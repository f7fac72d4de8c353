// Haptic feedback on a Force Touch trackpad: a short tap the person feels, by pattern.
//
// Main thread. The system asks for an alignment tap when a dragged thing snaps into place and a
// level-change tap when a value crosses a step. Performing never fails and never waits; a Mac without
// such a trackpad feels nothing.
#pragma once

namespace ombrix {

enum class HapticFeedbackPattern { generic, alignment, levelChange };
// When the tap is felt: as the system sees fit, at once, or once the screen has drawn the change.
enum class HapticPerformanceTime { automatic, now, drawCompleted };

class HapticFeedbackPerformer {
public:
    virtual ~HapticFeedbackPerformer() = default;
    virtual void perform(HapticFeedbackPattern pattern, HapticPerformanceTime time) = 0;
};

}  // namespace ombrix
