/*
 * Builds the log texts for frames, status windows, move subjects and unreachable subjects.
 * unreachableText joins the subject texts with the separator's frame and each display's frame.
 * Subject texts hide the key and place of system items.
 */
#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "separator/detail/mechanism_support.h"
#include "separator/quiet_bar_sampler.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

using separator_detail::points;

}  // namespace

// Frames that are missing, not finite, or have zero or negative size read "no frame"; a frame of
// width 0 is one case. Any other frame reads as its min x and width.
std::string SeparatorMechanism::frameText(const std::optional<Rect>& frame) {
    if (!frame || !frame->isFinite() || !(frame->width() > 0) || !(frame->height() > 0)) {
        return "no frame";
    }
    return "x " + points(frame->minX()) + " w " + points(frame->width());
}

std::string SeparatorMechanism::windowText(const StatusWindow& window) {
    return QuietBarSampler::windowText(window);
}

// An absent id means the last read found no window. An id not found among the windows reads
// "gone".
std::string SeparatorMechanism::windowText(std::optional<uint32_t> id,
                                           const std::vector<StatusWindow>& windows) {
    if (!id) {
        return "not found by the last read";
    }
    for (const StatusWindow& window : windows) {
        if (window.id == *id) {
            return windowText(window);
        }
    }
    return "gone";
}

std::string SeparatorMechanism::barOutOfViewText(const BarLayoutRead& read,
                                                 const std::vector<StatusWindow>& windows) {
    return "bar out of view: chevron's window " + windowText(read.chevronWindowID, windows) +
           "; separator's window " + windowText(read.separatorWindowID, windows);
}

std::string SeparatorMechanism::subjectText(const SeparatorMove::Subject& subject,
                                            const SeparatorLayout& layout) {
    // The first item with the subject's key is used. A missing key reads as the key plus "no
    // frame".
    if (subject.isChevron()) {
        return "chevron " + frameText(layout.chevron);
    }
    auto item =
        std::find_if(layout.items.begin(), layout.items.end(),
                     [&](const SeparatorLayout::Item& candidate) { return candidate.key == subject.key; });
    if (item == layout.items.end()) {
        return subject.key + " no frame";
    }
    // A system item's key and place say more about the person's setup than the log should carry.
    if (item->bundleID.starts_with(SystemItemUnits::kUnitIDPrefix) || item->pendingUnit) {
        return "a system item";
    }
    return subject.key + " " + frameText(item->frame);
}

std::string SeparatorMechanism::unreachableText(const std::vector<SeparatorMove::Subject>& subjects,
                                                const SeparatorLayout& layout) {
    // Each subject text ends with "; ", followed by the separator's frame and the display frames
    // separated by commas.
    std::string text;
    for (const SeparatorMove::Subject& subject : subjects) {
        text += subjectText(subject, layout) + "; ";
    }
    text += "separator " + frameText(layout.separator) + "; displays ";
    for (size_t i = 0; i < layout.displays.size(); ++i) {
        text += (i == 0 ? "" : ", ") + frameText(layout.displays[i]);
    }
    return text;
}

std::string SeparatorMechanism::phaseText(bool narrowed) {
    return narrowed ? "narrowing" : "collapse";
}

}  // namespace ombrix
