/*
 * Implements the pure rules a notification showing is judged and held by. BarRead turns one bar
 * read into keys that do not depend on position, plus pid sets and frames. RevealWatch::observe
 * folds each read into per-key missing streaks and a displaced set that only grows, and
 * RevealWatch::verdict weighs those together with the current frames and notches. isUnderNotch is
 * shared by verdict and hasRoom. EndHold::holding decides whether an open menu, the panel or the
 * pointer keeps an ended showing a little longer. No state lives outside the values passed in.
 */
#include "notifications/reveal_rules.h"

#include <algorithm>

namespace ombrix {

std::string BarRead::pidBase(pid_t pid) {
    return "pid " + std::to_string(pid);
}

std::set<std::string> BarRead::visibleKeys(const std::set<pid_t>& excluding) const {
    std::set<std::string> keys;
    std::map<std::string, int> seen;
    for (const Item& item : items) {
        if (excluding.count(item.pid) != 0)
            continue;
        // seen[base]++ yields the count before the increment, so the first kept item of a base
        // gets 0. For example, bases A, B, A give A#0, B#0, A#1. Excluding the first A's pid makes
        // the other one A#0, because excluded items never advance the counter.
        const int n = seen[item.base]++;
        keys.insert(item.base + "#" + std::to_string(n));
    }
    return keys;
}

std::set<pid_t> BarRead::pids() const {
    std::set<pid_t> result;
    for (const Item& item : items)
        result.insert(item.pid);
    return result;
}

std::vector<Rect> BarRead::frames(const std::set<pid_t>& processes) const {
    std::vector<Rect> result;
    for (const Item& item : items) {
        if (processes.count(item.pid) != 0)
            result.push_back(item.frame);
    }
    return result;
}

const char* text(RevealVerdict verdict) {
    // These strings double as counter keys, so changing one changes what is counted under it.
    switch (verdict) {
        case RevealVerdict::shown:
            return "";
        case RevealVerdict::notDrawn:
            return "not drawn";
        case RevealVerdict::behindNotch:
            return "behind the notch";
        case RevealVerdict::squashed:
            return "squashed";
        case RevealVerdict::chevronPushed:
            return "our chevron pushed into « »";
        case RevealVerdict::iconPushed:
            return "a visible icon pushed into « »";
        case RevealVerdict::barHidden:
            return "the menu bar hidden";
        case RevealVerdict::unjudged:
            return "it could not be judged";
    }
    // Reached only for a value outside the enumerators, which then reads like shown.
    return "";
}

bool isUnderNotch(const Rect& frame, const std::vector<Rect>& notches) {
    const double middle = frame.midX();
    return std::any_of(notches.begin(), notches.end(), [&](const Rect& notch) {
        // Half-open in x: with a notch spanning x 100 to 200, a midX of 100 is under it and 200 is
        // not. The vertical overlap is strict, so a frame that only touches the notch's edge does
        // not count.
        const bool inRange = middle >= notch.minX() && middle < notch.maxX();
        const bool overlapsVertically = frame.maxY() > notch.minY() && frame.minY() < notch.maxY();
        return inRange && overlapsVertically;
    });
}

void RevealWatch::observe(const std::optional<std::set<std::string>>& visibleKeys, bool overflowShown,
                          bool chevronDrawn) {
    // The chevron streak moves on every read, named or not, and any read that draws the chevron
    // resets it.
    chevronMissing = chevronDrawn ? 0 : chevronMissing + 1;
    // Without names, the per-key streaks are neither reset nor advanced.
    if (!visibleKeys)
        return;
    for (const std::string& key : visibleBefore) {
        int& count = missing[key];
        // A key's absence counts only while « » shows; a read without the overflow button resets
        // the streak.
        if (visibleKeys->count(key) != 0 || !overflowShown) {
            count = 0;
        } else {
            ++count;
        }
        // A key needs kDisplacedAfter + 1 = 3 missing reads in a row. Once inserted it stays
        // displaced, even after its count falls back to 0.
        if (count > kDisplacedAfter)
            displaced.insert(key);
    }
}

RevealVerdict RevealWatch::verdict(const std::vector<Rect>& frames, const std::vector<Rect>& notches,
                                   bool barShown) const {
    if (!barShown)
        return RevealVerdict::barHidden;
    // Checked before the frames, so a pushed chevron wins even when icons were read. A chevron
    // that was absent from the start never counts.
    if (chevronDrawnBefore && chevronMissing >= kChevronPushedAfter)
        return RevealVerdict::chevronPushed;
    if (frames.empty())
        return RevealVerdict::notDrawn;
    // -1 stands for "no frame clear of every notch"; any real width lifts it. For example, widths
    // 4 and 10 with the 10 under a notch give widest 4, which is below 6, so the verdict is
    // squashed.
    double widest = -1;
    for (const Rect& frame : frames) {
        if (!isUnderNotch(frame, notches))
            widest = std::max(widest, frame.width());
    }
    if (widest < 0)
        return RevealVerdict::behindNotch;
    if (widest < kNarrowestVisible)
        return RevealVerdict::squashed;
    // Any key displaced at any earlier read gives iconPushed, even if the key is back now.
    const bool pushed = std::any_of(visibleBefore.begin(), visibleBefore.end(),
                                    [&](const std::string& key) { return displaced.count(key) != 0; });
    return pushed ? RevealVerdict::iconPushed : RevealVerdict::shown;
}

bool hasRoom(const Rect& frame, const Rect& display, const std::vector<Rect>& notches) {
    if (frame.isNull() || display.isNull())
        return false;
    // Containment is inclusive on every edge, so a frame flush with the display's border still has
    // room.
    const bool contained = frame.minX() >= display.minX() && frame.maxX() <= display.maxX() &&
                           frame.minY() >= display.minY() && frame.maxY() <= display.maxY();
    return contained && !isUnderNotch(frame, notches);
}

RevealWindDown RevealWindDown::merged(const std::optional<RevealWindDown>& current,
                                      const RevealWindDown& next) {
    // Non-urgent then urgent gives the urgent reason. Urgent then urgent keeps the first one, and
    // urgent then non-urgent keeps the urgent one.
    if (!current)
        return next;
    if (!current->isUrgent && next.isUrgent)
        return next;
    return *current;
}

const char* EndHold::text(Kind kind) {
    switch (kind) {
        case appMenu:
            return "a menu of the app is open";
        case panel:
            return "the panel is open";
        case pointer:
            return "the pointer is in the menu bar";
    }
    return "";
}

std::optional<EndHold::Kind> EndHold::fromText(const std::string& value) {
    // Compares against text(kind) exactly, so the two stay inverse only while every Kind has a
    // distinct text.
    for (Kind kind : {appMenu, panel, pointer}) {
        if (value == text(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<EndHold::Kind> EndHold::holding(const HoldInputs& inputs, double overtime,
                                              const NotificationLimits& limits) {
    const double t = overtime;
    // Order: app menu, then urgency, then panel, pressed button and pointer. Without an app menu,
    // or once its limit has passed, an urgent showing ends at once, so the panel and pointer holds
    // apply only to non-urgent showings.
    if (inputs.hasAppMenu) {
        const double limit = inputs.menuIsIndirect ? limits.indirectMenuHold : limits.appMenuHold;
        if (t < limit)
            return appMenu;
        if (inputs.isUrgent)
            return std::nullopt;
    } else if (inputs.isUrgent) {
        return std::nullopt;
    }
    if (inputs.panelOpen) {
        if (t < limits.panelHold)
            return panel;
        // Past the panel's limit, a pressed button still holds it, reported as pointer.
        if (inputs.buttonDown)
            return pointer;
    } else if (inputs.buttonDown) {
        return pointer;
    }
    if (inputs.pointerNear || inputs.otherMenu) {
        // With no other hold recorded, the overtime stands in and the test becomes t <
        // pointerHold. With one, the smaller value decides: since 0.5 and t 3 still hold against a
        // pointerHold of 1.
        const double since = inputs.sinceOtherHold.value_or(t);
        if (std::min(since, t) < limits.pointerHold)
            return pointer;
    }
    return std::nullopt;
}

bool isStale(const std::optional<Date>& changedAt, const std::vector<std::optional<Date>>& capturedAt,
             const std::optional<Date>& lastTried) {
    // A change equal to the last tried one has already been attempted and is not stale again.
    if (!changedAt || changedAt == lastTried)
        return false;
    // Stale if any icon was never pictured, or was pictured strictly before the change; an empty
    // capturedAt is never stale.
    return std::any_of(capturedAt.begin(), capturedAt.end(),
                       [&](const std::optional<Date>& date) { return !date || *date < *changedAt; });
}

}  // namespace ombrix
