/*
 * Reads the status-level windows from the window list and runs geometric tests on them against the
 * display rectangles. `read` keeps only the entries that `make` accepts at the status level, and
 * `all` turns a list that cannot be read into an empty result. `isItemCandidate` is the common
 * filter. `inMenuBar` orders the candidates from left to right, and `window` picks the candidate
 * that matches a known rectangle, preferring those `isInMenuBar` accepts. `sameFrames` compares
 * two readings by id. Nothing here keeps state between calls.
 */
#include "menubar/status_window.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ombrix {

namespace {

// A status window higher than this is not a menu bar icon.
constexpr double kMaxItemHeight = 50;
// The smallest width or height an item window may have, so zero-sized windows are dropped.
constexpr double kMinItemExtent = 1;
// How far a window's top may sit from its bar's top and still be in that bar.
constexpr double kRowTolerance = 2;
// How far two readings of one window may differ and still be the same.
constexpr double kSameFrameTolerance = 1;
// How far a window may sit from a known rectangle and still draw it.
constexpr double kKnownRectTolerance = 2;

// The horizontal test uses strict inequalities, so edges that only touch do not count. For a bar
// at x 0 to 1440, a frame at x 1440 to 1460 fails because 1440 < 1440 is false. A top at y 2
// passes and a top at y 2.5 fails.
bool passesRowTest(const Rect& frame, const Rect& bar) {
    return bar.minX() < frame.maxX() && frame.minX() < bar.maxX() &&
           std::abs(frame.minY() - bar.minY()) <= kRowTolerance;
}

bool anyBarPassesRowTest(const Rect& frame, const std::vector<Rect>& bars) {
    return std::any_of(bars.begin(), bars.end(), [&](const Rect& bar) { return passesRowTest(frame, bar); });
}

// The intersection is a rectangle with positive width and height.
bool overlaps(const Rect& a, const Rect& b) {
    double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Adjacent rectangles give a zero width or height and so do not overlap; for example, a window
    // whose top equals a bar's bottom.
    return w > 0 && h > 0;
}

}  // namespace

int StatusWindow::level(const WindowList& windowList) {
    return windowList.windowLevel(WindowLevelKey::status);
}

std::vector<StatusWindow> StatusWindow::all(const WindowList& windowList) {
    return read(windowList).value_or(std::vector<StatusWindow>{});
}

// Unlike `all`, this keeps "list unreadable" (none) apart from "no status windows" (an empty
// vector).
std::optional<std::vector<StatusWindow>> StatusWindow::read(const WindowList& windowList) {
    std::optional<std::vector<WindowInfo>> infos = windowList.copyWindowInfo(WindowListOption::all);
    if (!infos) {
        return std::nullopt;
    }
    // The level is asked once per read and handed to `make` for every entry.
    int statusLevel = level(windowList);
    std::vector<StatusWindow> windows;
    for (const WindowInfo& info : *infos) {
        if (std::optional<StatusWindow> window = make(info, statusLevel)) {
            windows.push_back(*window);
        }
    }
    return windows;
}

std::optional<StatusWindow> StatusWindow::make(const WindowInfo& info, int statusLevel) {
    // An entry missing any of these four fields is dropped, not given a default; only `isOnScreen`
    // falls back, to false.
    if (!info.layer || *info.layer != statusLevel || !info.number || !info.ownerPID || !info.bounds) {
        return std::nullopt;
    }
    return StatusWindow{*info.number, *info.ownerPID, *info.bounds, info.isOnScreen.value_or(false)};
}

bool StatusWindow::isInMenuBar(const std::vector<Rect>& bars) const {
    // Only the height is bounded here, and the width is not checked. With an empty `bars`,
    // `anyBarPassesRowTest` is false, so the result is false.
    return isOnScreen && frame.height() >= kMinItemExtent && frame.height() <= kMaxItemHeight &&
           anyBarPassesRowTest(frame, bars);
}

bool StatusWindow::isInMenuBar(const std::vector<Rect>& bars, const std::vector<Rect>& outside) const {
    if (!isInMenuBar(bars)) {
        return false;
    }
    // The test is half-open on x at the frame's middle and strict on y. For a gap at x 700 to 740
    // and y 0 to 24, a window with midX 720 spanning y 0 to 22 is excluded.
    return std::none_of(outside.begin(), outside.end(), [&](const Rect& r) {
        return r.minX() <= frame.midX() && frame.midX() < r.maxX() && frame.maxY() > r.minY() &&
               frame.minY() < r.maxY();
    });
}

// Item-sized means both extents are at least 1 and the height is at most 50; the width has no
// upper bound.
bool StatusWindow::isItemCandidate(const std::vector<Rect>& bars) const {
    if (!(frame.width() >= kMinItemExtent && frame.height() >= kMinItemExtent &&
          frame.height() <= kMaxItemHeight)) {
        return false;
    }
    // With no bars there is no row to test against, so any on-screen window of item size is
    // accepted.
    if (isOnScreen && (bars.empty() || anyBarPassesRowTest(frame, bars))) {
        return true;
    }
    // A window pushed off every display (the divider's expansion does this) is still an item.
    if (std::none_of(bars.begin(), bars.end(), [&](const Rect& bar) { return overlaps(bar, frame); })) {
        return true;
    }
    // The last chance is a window that overlaps some display but sits outside its row. It still
    // counts if its top is level with a bar's top.
    return isBesideBars(frame, bars);
}

bool StatusWindow::isBesideBars(const Rect& rect, const std::vector<Rect>& bars) {
    // Rectangles already in a row are excluded first, so one rectangle is never both in a row and
    // beside it.
    if (anyBarPassesRowTest(rect, bars)) {
        return false;
    }
    return std::any_of(bars.begin(), bars.end(),
                       [&](const Rect& bar) { return std::abs(rect.minY() - bar.minY()) <= kRowTolerance; });
}

std::vector<uint32_t> StatusWindow::inMenuBar(const std::vector<StatusWindow>& windows,
                                              const std::vector<Rect>& bars) {
    // These pointers point into `windows` and are used only within this call, while it is alive.
    std::vector<const StatusWindow*> candidates;
    for (const StatusWindow& w : windows) {
        if (w.isItemCandidate(bars)) {
            candidates.push_back(&w);
        }
    }
    // Order is by left edge, then by id. Windows equal in both keep their input order because the
    // sort is stable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const StatusWindow* a, const StatusWindow* b) {
        if (a->frame.minX() != b->frame.minX()) {
            return a->frame.minX() < b->frame.minX();
        }
        return a->id < b->id;
    });
    std::vector<uint32_t> ids;
    ids.reserve(candidates.size());
    for (const StatusWindow* w : candidates) {
        ids.push_back(w->id);
    }
    return ids;
}

// Each id of `a` is looked up in `b`; the size check first keeps `b` from having extra windows.
bool StatusWindow::sameFrames(const std::vector<StatusWindow>& a, const std::vector<StatusWindow>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::map<uint32_t, const StatusWindow*> byID;
    for (const StatusWindow& w : b) {
        byID.emplace(w.id, &w);  // a repeated id: the first counts
    }
    for (const StatusWindow& w : a) {
        auto it = byID.find(w.id);
        if (it == byID.end()) {
            return false;
        }
        const StatusWindow& o = *it->second;
        // The on-screen state must match exactly, and each of the four extents is checked on its
        // own. A 1-point shift passes and a 1.5-point shift fails.
        if (o.isOnScreen != w.isOnScreen || std::abs(o.frame.minX() - w.frame.minX()) > kSameFrameTolerance ||
            std::abs(o.frame.minY() - w.frame.minY()) > kSameFrameTolerance ||
            std::abs(o.frame.width() - w.frame.width()) > kSameFrameTolerance ||
            std::abs(o.frame.height() - w.frame.height()) > kSameFrameTolerance) {
            return false;
        }
    }
    return true;
}

std::optional<StatusWindow> StatusWindow::window(const std::optional<Rect>& at,
                                                 const std::vector<StatusWindow>& in,
                                                 const std::vector<Rect>& bars) {
    if (!at) {
        return std::nullopt;
    }
    std::vector<const StatusWindow*> candidates;
    for (const StatusWindow& w : in) {
        // Only the left edge and width are compared with `at`; y and height are ignored.
        if (w.isItemCandidate(bars) && std::abs(w.frame.minX() - at->minX()) <= kKnownRectTolerance &&
            std::abs(w.frame.width() - at->width()) <= kKnownRectTolerance) {
            candidates.push_back(&w);
        }
    }
    std::vector<const StatusWindow*> preferred;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(preferred),
                 [&](const StatusWindow* w) { return w->isInMenuBar(bars); });
    // All candidates are used only when none of them is in a bar.
    const std::vector<const StatusWindow*>& pool = preferred.empty() ? candidates : preferred;
    const StatusWindow* best = nullptr;
    double bestScore = 0;
    for (const StatusWindow* w : pool) {
        // The score adds the two differences. For `at` minX 100 and width 20, a window at 101/20
        // scores 1 and beats one at 100/22, which scores 2. Equal scores go to the lower id.
        double score = std::abs(w->frame.minX() - at->minX()) + std::abs(w->frame.width() - at->width());
        if (!best || score < bestScore || (score == bestScore && w->id < best->id)) {
            best = w;
            bestScore = score;
        }
    }
    return best ? std::optional<StatusWindow>(*best) : std::nullopt;
}

}  // namespace ombrix
