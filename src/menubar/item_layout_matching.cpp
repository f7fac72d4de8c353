/*
 * Pairs app status items with status windows by frame overlap, then turns the paired entries into
 * the divider's layout read. `match` sets aside the program's own windows, builds every admissible
 * window and record candidate, sorts them with `comesFirst` and takes them greedily, so each
 * record and each window is used at most once. Bar windows left over become the unmatched list.
 * `matchableRecords` trims the records before matching, and `barLayoutRead` marks each entry as
 * fixed, pending a system item unit, claimed for a unit, or plain, and records window ids for the
 * next read.
 */
#include "menubar/item_layout_matching.h"

#include <algorithm>
#include <cmath>

#include "menubar/os_version_flags.h"
#include "runtime/unicode.h"

namespace ombrix::ItemLayoutMatching {

namespace {

// How far a window may sit from the program's own chevron or divider frame and still be that window.
constexpr double kOwnFrameTolerance = 2;
// A pair must overlap horizontally by at least this part of the narrower width.
constexpr double kLeastOverlapOfNarrower = 0.5;
constexpr const char* kControlCenter = "com.apple.controlcenter";
// Control Center's own items, whose windows never move.
constexpr const char* kFixedIdentifiers[] = {"com.apple.menuextra.controlcenter",
                                             "com.apple.menuextra.clock"};

// A window of another process counts as own only if it is an item candidate and lies within the
// tolerance of some own frame in both left edge and width; an own frame at x 100, width 30 matches
// a window at x 101.5, width 28.5.
bool isOwnWindow(const StatusWindow& window, pid_t ownPID, const std::vector<Rect>& ownFrames,
                 const std::vector<Rect>& bars) {
    if (window.ownerPID == ownPID) {
        return true;
    }
    if (!window.isItemCandidate(bars)) {
        return false;
    }
    return std::any_of(ownFrames.begin(), ownFrames.end(), [&](const Rect& own) {
        return std::abs(window.frame.minX() - own.minX()) <= kOwnFrameTolerance &&
               std::abs(window.frame.width() - own.width()) <= kOwnFrameTolerance;
    });
}

// A frame that can be measured against a window: finite on every edge and not empty.
bool isUsable(const Rect& r) {
    // The right and bottom edges are checked on their own because a finite origin plus a finite
    // size can still overflow to infinity.
    return !r.isNull() && r.isFinite() && std::isfinite(r.maxX()) && std::isfinite(r.maxY()) &&
           r.width() > 0 && r.height() > 0;
}

// When item apps own their windows, the window must belong to the record's process; with a single
// owning process it must belong to that process, and an absent pid admits no window.
bool ownerAllows(const WindowOwner& owner, const StatusWindow& window, const Ref& ref) {
    if (std::holds_alternative<WindowOwner::ItemApp>(owner.kind)) {
        return window.ownerPID == ref.pid;
    }
    const std::optional<pid_t>& pid = std::get<WindowOwner::Process>(owner.kind).pid;
    return pid && window.ownerPID == *pid;
}

// Window 100–130 and record 110–150 overlap by 20, which is at least half the narrower width of
// 30, so they pass; the union width is 50, giving share 0.4, containment 20/30 and distance |115 −
// 130| = 15.
std::optional<Candidate> candidate(const StatusWindow& window, const Record& record) {
    const Rect& w = window.frame;
    const Rect& f = *record.frame;
    double overlap = std::min(w.maxX(), f.maxX()) - std::max(w.minX(), f.minX());
    // The negated comparison also rejects a NaN overlap.
    if (!(overlap > 0) || overlap < kLeastOverlapOfNarrower * std::min(w.width(), f.width())) {
        return std::nullopt;
    }
    // The vertical overlap must be strictly positive, so frames that only touch edges are not
    // paired.
    if (!(std::max(w.minY(), f.minY()) < std::min(w.maxY(), f.maxY()))) {
        return std::nullopt;
    }
    double unionWidth = std::max(w.maxX(), f.maxX()) - std::min(w.minX(), f.minX());
    // Containment divides by at least 1, so a frame narrower than one point cannot inflate it.
    return Candidate{window,
                     record.ref,
                     overlap / unionWidth,
                     overlap / std::max(std::min(w.width(), f.width()), 1.0),
                     overlap,
                     std::abs(w.midX() - f.midX())};
}

// Only Control Center's own clock and Control Center items qualify: the bundle id is compared
// lowercased and the identifier exactly.
bool isFixedControlCenterItem(const Entry& entry) {
    if (!entry.identifier || unicode::lowercased(entry.bundleID.value_or("")) != kControlCenter) {
        return false;
    }
    return std::any_of(std::begin(kFixedIdentifiers), std::end(kFixedIdentifiers),
                       [&](const char* id) { return *entry.identifier == id; });
}

}  // namespace

// A strict weak order for `std::sort`; the window id, pid and index tie-breaks settle ties between
// distinct pairs the same way whatever the input order.
bool comesFirst(const Candidate& a, const Candidate& b) {
    if (a.share != b.share) {
        return a.share > b.share;
    }
    if (a.overlap != b.overlap) {
        return a.overlap > b.overlap;
    }
    if (a.distance != b.distance) {
        return a.distance < b.distance;
    }
    if (a.window.id != b.window.id) {
        return a.window.id < b.window.id;
    }
    if (a.ref.pid != b.ref.pid) {
        return a.ref.pid < b.ref.pid;
    }
    return a.ref.index < b.ref.index;
}

Match match(const std::vector<StatusWindow>& windows, const std::vector<Record>& records, pid_t ownPID,
            const std::vector<Rect>& ownFrames, const WindowOwner& owner, const std::vector<Rect>& bars) {
    Match result;
    std::vector<StatusWindow> rest;
    // Own windows keep window-list order and never become candidates or unmatched windows.
    for (const StatusWindow& window : windows) {
        (isOwnWindow(window, ownPID, ownFrames, bars) ? result.ownWindows : rest).push_back(window);
    }

    std::vector<Candidate> candidates;
    for (const StatusWindow& window : rest) {
        // A window whose bounds are not finite numbers cannot be measured (and would break the order).
        if (!window.isItemCandidate(bars) || !isUsable(window.frame)) {
            continue;
        }
        for (const Record& record : records) {
            if (!record.frame || !isUsable(*record.frame) || !ownerAllows(owner, window, record.ref)) {
                continue;
            }
            if (std::optional<Candidate> c = candidate(window, record)) {
                candidates.push_back(*c);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), comesFirst);

    std::set<uint32_t> taken;
    // Greedy assignment: the best remaining candidate wins, and later candidates whose record or
    // window is already paired are skipped, so a record whose best window is taken can still get
    // its next-best one.
    for (const Candidate& c : candidates) {
        if (result.assignments.contains(c.ref) || taken.contains(c.window.id)) {
            continue;
        }
        result.assignments.emplace(c.ref, c.window);
        result.containments.emplace(c.ref, c.containment);
        taken.insert(c.window.id);
    }

    // Any unpaired window that passes `isInMenuBar` is listed here, even one that failed the item
    // candidate test above.
    for (const StatusWindow& window : rest) {
        if (!taken.contains(window.id) && window.isInMenuBar(bars)) {
            result.unmatched.push_back(window);
        }
    }
    std::stable_sort(result.unmatched.begin(), result.unmatched.end(),
                     [](const StatusWindow& a, const StatusWindow& b) {
                         if (a.frame.minX() != b.frame.minX()) {
                             return a.frame.minX() < b.frame.minX();
                         }
                         return a.id < b.id;
                     });
    return result;
}

// When each app owns its windows, every record is returned unfiltered, excluded pids included.
std::vector<Record> matchableRecords(const std::vector<Record>& records, const std::set<pid_t>& excluding,
                                     const WindowOwner& owner) {
    if (std::holds_alternative<WindowOwner::ItemApp>(owner.kind)) {
        return records;
    }
    std::vector<Record> kept;
    std::copy_if(records.begin(), records.end(), std::back_inserter(kept),
                 [&](const Record& r) { return !excluding.contains(r.ref.pid); });
    return kept;
}

// Each entry yields exactly one layout item, in entry order, and the branch chain decides whether
// the item is fixed, waits on a pending unit, claims its window for a unit, or stays plain.
BarLayoutRead barLayoutRead(const std::vector<Entry>& entries, const std::vector<StatusWindow>& ownWindows,
                            const BarContext& context, const std::vector<Rect>& bars,
                            const UnitInput& units) {
    BarLayoutRead read;
    // The chevron and separator windows are found among the program's own windows from the
    // context's frames.
    std::optional<StatusWindow> chevron = StatusWindow::window(context.chevron, ownWindows, bars);
    std::optional<StatusWindow> separator = StatusWindow::window(context.separator, ownWindows, bars);

    // Every entry's window id is collected first so that the claimed-elsewhere test can also see
    // windows of entries later in the list.
    std::set<uint32_t> entryWindowIDs;
    for (const Entry& entry : entries) {
        entryWindowIDs.insert(entry.window.id);
    }

    for (const Entry& entry : entries) {
        SeparatorLayout::Item item;
        item.key = entry.key;
        // Without the owner's bundle id, the key owner stands in.
        item.bundleID = entry.bundleID.value_or(entry.ownerID);
        item.frame = entry.window.frame;
        const uint32_t windowID = entry.window.id;

        auto matchIt = units.matches.find(entry.key);
        // Fixed Control Center items are checked before anything else and need no OS version;
        // without a version or a unit match the item stays plain.
        if (isFixedControlCenterItem(entry)) {
            item.isFixed = true;
            read.fixedWindowIDs.insert(windowID);
        } else if (!units.version || matchIt == units.matches.end()) {
            // A plain item.
        } else if (matchIt->second.kind == SystemItemUnits::Match::Kind::ambiguous) {
            // An ambiguous match only records the unit id as pending.
            item.pendingUnit = matchIt->second.unitID;
        } else if (std::optional<SystemItemUnits::Unit> unit =
                       SystemItemUnits::unit(matchIt->second.unitID)) {
            const OSVersionFlags& version = *units.version;
            auto remembered = units.rememberedUnitWindows.find(unit->id);
            // True when the previous read tied this unit to a different window that still exists
            // in the current list or among these entries.
            bool claimedElsewhere = remembered != units.rememberedUnitWindows.end() &&
                                    remembered->second != windowID &&
                                    (units.currentWindowIDs.contains(remembered->second) ||
                                     entryWindowIDs.contains(remembered->second));
            const std::optional<MacOSRelease> release = version.tabulatedRelease();
            // Being immovable on the tabulated release makes the item fixed before any gate test;
            // an untabulated release skips this test.
            if (release && unit->immovableOn.contains(*release)) {
                item.isFixed = true;
            } else if (unit->gate(version) != SystemItemUnits::Gate::hideable) {
                // A plain item.
            } else if (entry.share < kUnitClaimContainment ||
                       units.rememberedFixedWindows.contains(windowID) || claimedElsewhere) {
                // Not sure enough yet that this window draws the unit.
                item.pendingUnit = unit->id;
            } else {
                // On a claim, the unit takes the window and the item's bundle id becomes the unit
                // id.
                read.unitWindowIDs[unit->id] = windowID;
                item.bundleID = unit->id;
                item.movesWithinOwner = OSVersionFlags(version).drawsControlCenterUnitsInOwnWindows() &&
                                        unit->ownerBelow27 == kControlCenter;
            }
        }
        read.layout.items.push_back(std::move(item));
        // Later entries with a repeated key still add items and owner window ids, but they do not
        // replace this mapping.
        read.windowIDs.emplace(entry.key, windowID);  // the first of a repeated key counts
        read.itemWindowIDs[entry.pid].insert(windowID);
    }

    // Without a matching own window, the context's frame is used, and a null rectangle when the
    // context has none.
    read.layout.separator = separator ? separator->frame : context.separator.value_or(Rect::null());
    read.layout.chevron = chevron ? chevron->frame : context.chevron.value_or(Rect::null());
    read.layout.displays = bars;
    if (chevron) {
        read.chevronWindowID = chevron->id;
    }
    if (separator) {
        read.separatorWindowID = separator->id;
    }
    return read;
}

}  // namespace ombrix::ItemLayoutMatching
