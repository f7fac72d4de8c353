/*
 * Turns stable menu bar snapshots into a remembered left-to-right list of icon owners. `start`
 * records the catalog's current snapshot and keeps watching it. Each new snapshot goes through
 * `record`, which drops unstable or already-seen ones. `ownerOrder` filters the snapshot's items,
 * sorts them by left edge and keeps one entry per owner. The result, with campo entries swapped
 * for `unitOrder`, goes to `BarOrderMemory`.
 */
#include "hiding/controller/bar_order_recorder.h"

#include <algorithm>
#include <map>
#include <utility>

#include "config/panel_ordering.h"
#include "runtime/main_thread.h"

namespace ombrix {

namespace {

// A layout owner with this prefix takes the place of the item's own owner ID, so an item whose
// layout entry is "system:x" is ordered as "system:x".
constexpr const char* kSystemUnitPrefix = "system:";

// A divider frame the order can be measured against.
bool isUsableDivider(const Rect& frame) {
    // An infinite, null or zero-height frame would make the `maxX()` cut in `ownerOrder`
    // meaningless, so such a divider is ignored and no icon is cut.
    return frame.isFinite() && !frame.isNull() && frame.height() > 0;
}

}  // namespace

std::shared_ptr<BarOrderRecorder> BarOrderRecorder::make(std::shared_ptr<MenuBarCatalog> catalog,
                                                         std::shared_ptr<BarOrderMemory> memory,
                                                         std::shared_ptr<Displays> displays, OwnApp own,
                                                         Sources sources) {
    return std::shared_ptr<BarOrderRecorder>(new BarOrderRecorder(
        std::move(catalog), std::move(memory), std::move(displays), std::move(own), std::move(sources)));
}

BarOrderRecorder::BarOrderRecorder(std::shared_ptr<MenuBarCatalog> catalog,
                                   std::shared_ptr<BarOrderMemory> memory, std::shared_ptr<Displays> displays,
                                   OwnApp own, Sources sources)
    : catalog_(std::move(catalog)),
      memory_(std::move(memory)),
      displays_(std::move(displays)),
      own_(std::move(own)),
      sources_(std::move(sources)) {}

void BarOrderRecorder::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // Both closures hold the recorder weakly; once it is gone they do nothing.
    std::weak_ptr<BarOrderRecorder> weak = weak_from_this();
    observation_ = observeContinuously(
        [weak] {
            if (auto self = weak.lock()) {
                (void)self->catalog_->snapshot();
            }
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->record(self->catalog_->snapshot());
            }
        });
    // Records the current snapshot at once rather than waiting for the first change.
    record(catalog_->snapshot());
}

void BarOrderRecorder::record(const MenuBarSnapshot& snapshot) {
    // A snapshot whose `takenAt` equals the last recorded one returns here, so two reports of the
    // same snapshot write memory once.
    if (!snapshot.isStable || recordedAt_ == snapshot.takenAt) {
        return;
    }
    recordedAt_ = snapshot.takenAt;
    std::vector<std::string> order =
        ownerOrder(snapshot, sources_.skippedKeys ? sources_.skippedKeys() : std::set<std::string>());
    order = PanelOrdering::replacingCampoEntries(
        order, sources_.unitOrder ? sources_.unitOrder() : std::vector<std::string>());
    memory_->record(order);
}

std::vector<std::string> BarOrderRecorder::ownerOrder(const MenuBarSnapshot& snapshot,
                                                      const std::set<std::string>& skipping) const {
    const Rect mainBounds = displays_->displayBounds(displays_->mainDisplayID());
    std::optional<Rect> divider;
    if (snapshot.separatorLayout && isUsableDivider(snapshot.separatorLayout->separator)) {
        divider = snapshot.separatorLayout->separator;
    }
    // Only the main display counts when it shows the system items.
    const bool mainDisplayOnly =
        std::any_of(snapshot.systemItems.begin(), snapshot.systemItems.end(),
                    [&](const DrawnItem& item) { return mainBounds.contains(item.frame.center()); });
    // `emplace` keeps the first owner seen for a key; later duplicates are ignored.
    std::map<std::string, std::string> layoutOwners;
    if (snapshot.separatorLayout) {
        for (const SeparatorLayout::Item& item : snapshot.separatorLayout->items) {
            layoutOwners.emplace(item.key, item.bundleID);
        }
    }
    std::vector<std::pair<std::string, Rect>> placed;
    for (const MenuBarItem& item : snapshot.items) {
        const std::string ownerID = item.owner.ownerID();
        const std::string key = item.id.description();
        // The own app is matched by pid or bundle ID. Skipped keys and items with no drawn frame
        // are dropped before any geometry is checked.
        if (item.pid == own_.pid || ownerID == own_.bundleID || skipping.contains(key) || !item.drawnFrame) {
            continue;
        }
        const Rect& frame = *item.drawnFrame;
        // With a system item on the main display, an icon centred at x=2000 outside main bounds of
        // width 1440 is dropped.
        if (mainDisplayOnly && !mainBounds.contains(frame.center())) {
            continue;
        }
        // An icon whose middle is left of the divider's right edge is hidden or under the divider.
        if (divider && frame.midX() < divider->maxX()) {
            continue;
        }
        std::string owner = ownerID;
        if (auto found = layoutOwners.find(key);
            found != layoutOwners.end() && found->second.starts_with(kSystemUnitPrefix)) {
            owner = found->second;
        }
        placed.emplace_back(std::move(owner), frame);
    }
    // The sort is stable, so icons with equal left edges keep the catalog's order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.second.minX() < b.second.minX(); });
    std::vector<std::string> order;
    std::set<std::string> taken;
    for (const auto& [owner, frame] : placed) {
        // Only the first, leftmost, frame of each owner counts: A at 100 and 300 and B at 200 give
        // [A, B].
        if (taken.insert(owner).second) {
            order.push_back(owner);
        }
    }
    return order;
}

}  // namespace ombrix
