/*
 * Ties capture targets to drawn frames in four phases that share one pool of free frames per
 * process: each phase removes the frames it uses, so later phases see only what is left and no
 * frame serves two targets. The live frames phase two needs are read beforehand by readLiveFrames,
 * for the processes pidsNeedingLiveFrames names, and passed in as a map; liveFrame gives the
 * identifier-then-index lookup for one target. Targets a phase cannot place pass to the next, and
 * those still unplaced after the order phase get no match.
 */
#include "pictures/capture_matching.h"

#include <algorithm>
#include <cmath>

#include "menubar/status_item_record.h"

namespace ombrix::CaptureMatching {

namespace {

constexpr float kLiveFrameTimeout = 0.25f;
// A live frame's centre may lie this far outside a drawn frame and still name it.
constexpr double kCandidateMargin = 2;

Point centre(const Rect& rect) {
    return Point{rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2};
}

bool contains(const Rect& rect, Point point) {
    // Half-open, so a point on the shared edge of two touching frames lies in only the right or
    // lower one.
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

Rect grown(const Rect& rect, double by) {
    // Each side moves out by `by`: a 20x22 frame at (100, 0) grown by 2 becomes 24x26 at (98, -2).
    return Rect(rect.minX() - by, rect.minY() - by, rect.size.width + 2 * by, rect.size.height + 2 * by);
}

}  // namespace

bool isSameFrame(const Rect& a, const Rect& b) {
    // Each of the four values is compared on its own and inclusively: frames that differ by
    // exactly 1 pt in x and 1 pt in width still count as the same.
    return std::abs(a.minX() - b.minX()) <= kSameFrameTolerance &&
           std::abs(a.minY() - b.minY()) <= kSameFrameTolerance &&
           std::abs(a.size.width - b.size.width) <= kSameFrameTolerance &&
           std::abs(a.size.height - b.size.height) <= kSameFrameTolerance;
}

std::set<pid_t> pidsNeedingLiveFrames(const std::vector<CaptureCoordinator::Target>& targets,
                                      const std::vector<DrawnItem>& drawn) {
    std::set<pid_t> pids;
    for (const CaptureCoordinator::Target& target : targets) {
        const auto drawnOfProcess = std::count_if(
            drawn.begin(), drawn.end(), [&](const DrawnItem& item) { return item.pid == target.pid; });
        // A target whose process has at most one item and fewer than two drawn frames is skipped,
        // since no other frame of that process can be confused with it.
        if (target.itemsOfProcess <= 1 && drawnOfProcess < 2) {
            continue;
        }
        // A target still drawn at its remembered frame is placed by phase one; every other target
        // adds its process, once, because this is a set.
        if (target.drawnFrame && std::any_of(drawn.begin(), drawn.end(), [&](const DrawnItem& item) {
                return item.pid == target.pid && isSameFrame(item.frame, *target.drawnFrame);
            })) {
            continue;
        }
        pids.insert(target.pid);
    }
    return pids;
}

LiveFrames readLiveFrames(const std::shared_ptr<Accessibility>& accessibility, const std::set<pid_t>& pids) {
    LiveFrames frames;
    for (pid_t pid : pids) {
        // operator[] creates the entry before the read, so a process whose elements cannot be read
        // still appears with an empty list.
        std::vector<LiveFrame>& list = frames[pid];
        const std::vector<AXElement> elements =
            StatusItemRecord::elements(accessibility, pid, kLiveFrameTimeout);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const std::vector<std::optional<AXObject>> values = elements[i].values({"AXPosition", "AXSize"});
            // The index is the element's position in the list just read, which is the value
            // compared with a target's index; the frame is none when either value is missing.
            list.push_back(LiveFrame{static_cast<int64_t>(i), elements[i].string("AXIdentifier"),
                                     AXElement::frame(values[0], values[1])});
        }
    }
    return frames;
}

std::optional<LiveFrame> liveFrame(const CaptureCoordinator::Target& target,
                                   const std::vector<LiveFrame>* frames) {
    if (!frames) {
        return std::nullopt;
    }
    // The identifier wins when it is found; when it is not in the list, the lookup falls back to
    // the first element with the target's index.
    if (target.axIdentifier) {
        for (const LiveFrame& frame : *frames) {
            if (frame.identifier == target.axIdentifier) {
                return frame;
            }
        }
    }
    for (const LiveFrame& frame : *frames) {
        if (frame.index == target.index) {
            return frame;
        }
    }
    return std::nullopt;
}

std::vector<Match> match(const std::vector<CaptureCoordinator::Target>& targets,
                         const std::vector<DrawnItem>& drawn, const LiveFrames& liveFrames,
                         const Rect& mainDisplay) {
    // The free frames of each process, in the order of the read; the agent's system items are never free.
    std::map<pid_t, std::vector<Rect>> free;
    for (const DrawnItem& item : drawn) {
        if (!item.isSystem) {
            free[item.pid].push_back(item.frame);
        }
    }
    std::vector<Match> matches;
    std::vector<const CaptureCoordinator::Target*> left;

    // 1. Unchanged frames.
    for (const CaptureCoordinator::Target& target : targets) {
        // operator[] gives a process without drawn frames an empty pool, so its targets simply
        // find nothing.
        std::vector<Rect>& frames = free[target.pid];
        auto same = target.drawnFrame
                        ? std::find_if(frames.begin(), frames.end(),
                                       [&](const Rect& f) { return isSameFrame(f, *target.drawnFrame); })
                        : frames.end();
        // A target without a remembered frame, or whose frame moved beyond the tolerance, goes on
        // to phase two; otherwise the first matching free frame is taken and removed from the
        // pool.
        if (same != frames.end()) {
            matches.push_back(Match{target, *same});
            frames.erase(same);
        } else {
            left.push_back(&target);
        }
    }

    // 2. Live frames: the drawn frame nearest the app's own report of the item.
    std::vector<const CaptureCoordinator::Target*> next;
    for (const CaptureCoordinator::Target* target : left) {
        auto list = liveFrames.find(target->pid);
        // Processes with no entry were not read, so their targets move on.
        if (list == liveFrames.end()) {
            next.push_back(target);
            continue;
        }
        std::optional<LiveFrame> live;
        bool byIdentifier = false;
        if (target->axIdentifier) {
            for (const LiveFrame& frame : list->second) {
                if (frame.identifier == target->axIdentifier) {
                    live = frame;
                    byIdentifier = true;
                    break;
                }
            }
        }
        // An identifier whose element has no frame is not retried by index: the index may name another.
        if (!byIdentifier) {
            for (const LiveFrame& frame : list->second) {
                if (frame.index == target->index) {
                    live = frame;
                    break;
                }
            }
        }
        // A target with no live element, or whose element has no usable frame, moves on.
        if (!live || !live->frame) {
            next.push_back(target);
            continue;
        }
        const Point liveCentre = centre(*live->frame);
        std::vector<Rect>& frames = free[target->pid];
        auto nearest = frames.end();
        double nearestDistance = 0;
        // Only free frames whose outline, grown by 2 pt, contains the live centre compete; the
        // nearest centre wins and ties keep the earlier frame. A live centre at x 110 fits a frame
        // spanning 96 to 120 but not one spanning 120 to 140, which grown spans 118 to 142.
        for (auto it = frames.begin(); it != frames.end(); ++it) {
            if (!contains(grown(*it, kCandidateMargin), liveCentre)) {
                continue;
            }
            const Point c = centre(*it);
            const double distance = std::hypot(c.x - liveCentre.x, c.y - liveCentre.y);
            if (nearest == frames.end() || distance < nearestDistance) {
                nearest = it;
                nearestDistance = distance;
            }
        }
        if (nearest == frames.end()) {
            next.push_back(target);
            continue;
        }
        matches.push_back(Match{*target, *nearest});
        frames.erase(nearest);
    }
    left = std::move(next);
    next.clear();

    // 3. Lone items: a process's only item, with exactly one free frame on the main display.
    for (const CaptureCoordinator::Target* target : left) {
        std::vector<Rect>& frames = free[target->pid];
        // Only a target that is its process's sole item qualifies, and a frame counts as on the
        // main display by its centre.
        if (target->itemsOfProcess != 1) {
            next.push_back(target);
            continue;
        }
        std::vector<std::size_t> onMain;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (contains(mainDisplay, centre(frames[i]))) {
                onMain.push_back(i);
            }
        }
        if (onMain.size() != 1) {
            next.push_back(target);
            continue;
        }
        const Rect chosen = frames[onMain.front()];
        matches.push_back(Match{*target, chosen});
        // Every free frame of the process within tolerance of the chosen one is removed, not just
        // the chosen entry.
        std::erase_if(frames, [&](const Rect& f) { return isSameFrame(f, chosen); });
    }
    left = std::move(next);

    // 4. Order: by index against the remaining frames from left to right, process by process.
    std::map<pid_t, std::vector<const CaptureCoordinator::Target*>> byProcess;
    for (const CaptureCoordinator::Target* target : left) {
        byProcess[target->pid].push_back(target);
    }
    for (auto& [pid, group] : byProcess) {
        std::stable_sort(group.begin(), group.end(),
                         [](const auto* a, const auto* b) { return a->index < b->index; });
        // A copy is sorted left to right, so the pool is not reordered; the i-th target by index
        // takes the i-th frame and surplus targets or frames stay unmatched. Indices 3 and 5
        // against frames at x 200 and x 120 tie index 3 to x 120.
        std::vector<Rect> frames = free[pid];
        std::stable_sort(frames.begin(), frames.end(),
                         [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        for (std::size_t i = 0; i < std::min(group.size(), frames.size()); ++i) {
            matches.push_back(Match{*group[i], frames[i]});
        }
    }
    return matches;
}

}  // namespace ombrix::CaptureMatching
