#include "pictures/capture_crop_rules.h"

#include <algorithm>

namespace ombrix::CaptureCropRules {

namespace {

// How wide a shared strip may be before two frames count as overlapping: items drawn side by side may
// touch by a point or two.
constexpr double kStackOverlap = 2;
constexpr double kNeverCapturedOverlap = 1;

// Whether the intersection of two frames is wider than `width` and has some height.
bool overlapsBy(const Rect& a, const Rect& b, double width) {
    if (a.isNull() || b.isNull()) {
        return false;
    }
    const double overlapWidth = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double overlapHeight = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return overlapWidth > width && overlapHeight > 0;
}

}  // namespace

std::vector<Rect> stackedFrames(const std::vector<Wrapper>& wrappers) {
    std::vector<Rect> stacked;
    for (std::size_t i = 0; i < wrappers.size(); ++i) {
        for (std::size_t j = i + 1; j < wrappers.size(); ++j) {
            // Two unlabelled items of one app share a key; only their places tell them apart.
            const bool sameItem =
                wrappers[i].key == wrappers[j].key && wrappers[i].index == wrappers[j].index;
            if (!sameItem && overlapsBy(wrappers[i].frame, wrappers[j].frame, kStackOverlap)) {
                stacked.push_back(wrappers[i].frame);
                stacked.push_back(wrappers[j].frame);
            }
        }
    }
    return stacked;
}

bool isUnsafe(const Rect& frame, const std::optional<std::vector<Wrapper>>& wrappers,
              const std::vector<Rect>& overflowButtonFrames, bool hasEveryFrame) {
    if (!wrappers || !hasEveryFrame) {
        return true;
    }
    for (const Wrapper& wrapper : *wrappers) {
        if (wrapper.isNeverCaptured && overlapsBy(frame, wrapper.frame, kNeverCapturedOverlap)) {
            return true;
        }
    }
    for (const Rect& button : overflowButtonFrames) {
        if (overlapsBy(frame, button, kStackOverlap)) {
            return true;
        }
    }
    for (const Rect& stacked : stackedFrames(*wrappers)) {
        if (overlapsBy(frame, stacked, kStackOverlap)) {
            return true;
        }
    }
    return false;
}

}  // namespace ombrix::CaptureCropRules
