/*
 * Tests two pure helpers of SystemItemOpening. pickChild chooses, among a menu-bar owner's
 * children, the index of the one carrying an identifier. When a rectangle is given, it prefers the
 * carrier whose frame centre lies inside that rectangle and otherwise falls back to the first
 * carrier. steps maps a unit's kind on release 27 to the ordered steps used to open it.
 */
#include <gtest/gtest.h>

#include "menubar/system_item_opening.h"

namespace ombrix {
namespace {

using SystemItemOpening::pickChild;

constexpr const char* kWifi = "com.apple.menuextra.wifi";
constexpr const char* kClock = "com.apple.menuextra.clock";

// The kWifi carriers are indexes 0 and 3, with frame centres (1215, 12) and (3015, 12). Rect(2990,
// 0, 60, 24) spans x 2990 to 3050, which holds 3015, so the second case expects index 3.
TEST(SystemItemOpeningTest, PickChild) {
    // Two displays, each with its own Wi-Fi wrapper; a clock between them; a child without identifier.
    const std::vector<std::optional<std::string>> ids{kWifi, kClock, std::nullopt, kWifi};
    // Frames are parallel to ids by index. The centres lie at x 1215, 1360, 1015 and 3015.
    const std::vector<Rect> frames{Rect(1200, 0, 30, 24), Rect(1300, 0, 120, 24), Rect(1000, 0, 30, 24),
                                   Rect(3000, 0, 30, 24)};
    // Each case carries its own frames so it can shorten the shared list. "A carrier without a
    // frame" passes only frames[0], so index 3 has no frame and cannot win even though the
    // rectangle covers where it would be.
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::string identifier;
        std::optional<Rect> near;
        // This is the index into ids, or nullopt when no child carries the identifier.
        std::optional<std::size_t> expected;
    } cases[] = {
        {"no rectangle: the first carrier", frames, kWifi, std::nullopt, 0},
        {"rectangle over the second carrier's centre", frames, kWifi, Rect(2990, 0, 60, 24), 3},
        {"rectangle over neither centre: the first", frames, kWifi, Rect(500, 0, 60, 24), 0},
        // Half-open: the centre (1215, 12) on the rectangle's far edge is outside it.
        {"centre on the far edge does not count", frames, kWifi, Rect(1100, 0, 115, 24), 0},
        {"centre on the near edge counts",
         {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(), Rect(1000, 0, 30, 24)},
         kWifi,
         Rect(1015, 12, 10, 10),
         3},
        {"a carrier without a frame is passed over", {frames[0]}, kWifi, Rect(2990, 0, 60, 24), 0},
        {"nobody carries it", frames, "com.apple.menuextra.battery", Rect(0, 0, 4000, 24), std::nullopt},
        {"an absent identifier never matches the empty one", frames, "", std::nullopt, std::nullopt},
        {"a rectangle of negative width covers its area", frames, kWifi, Rect(3050, 0, -60, 24), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickChild(ids, c.frames, c.identifier, c.near), c.expected) << c.name;
    }
    // With no children at all there is nothing to pick.
    EXPECT_EQ(pickChild({}, {}, kWifi, std::nullopt), std::nullopt);
    // A child whose identifier is present but empty matches an empty request, even with no frames
    // and no rectangle. In the table, a child with no identifier at all never matches.
    EXPECT_EQ(pickChild({std::string("")}, {}, "", std::nullopt), 0u);
}

}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {

// A systemID kind leases only that ID, presses once the item is drawn, watches for a window and
// holds until it closes. A macOSHides kind leases everything and ends by retaking at once. App
// kinds and absent kinds give no plan.
TEST(SystemItemOpeningTest, StepsFollowTheUnitsKind) {
    using K = SystemItemOpening::Step27::Kind;
    using SystemItemOpening::Lease27;
    using SystemItemOpening::Step27;
    EXPECT_EQ(SystemItemOpening::steps(SystemItemUnits::Kind27::systemID(7)),
              (std::vector<Step27>{Step27::takeLease(Lease27::forSystemID(7)), Step27::of(K::pressOnceDrawn),
                                   Step27::of(K::watchForWindow), Step27::of(K::holdUntilClosed)}));
    // The lease records its ID, so a lease for 6 must differ from the one taken for unit 7.
    EXPECT_NE(SystemItemOpening::steps(SystemItemUnits::Kind27::systemID(7))->front(),
              Step27::takeLease(Lease27::forSystemID(6)));
    EXPECT_EQ(SystemItemOpening::steps(SystemItemUnits::Kind27::macOSHides()),
              (std::vector<Step27>{Step27::takeLease(Lease27::everything()), Step27::of(K::pressOnceDrawn),
                                   Step27::of(K::watchForWindow), Step27::of(K::retakeAtOnce)}));
    EXPECT_EQ(SystemItemOpening::steps(SystemItemUnits::Kind27::app("com.apple.campo")), std::nullopt);
    EXPECT_EQ(SystemItemOpening::steps(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ombrix
