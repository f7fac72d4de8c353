/*
 * Checks the diagnostic text that the separator mechanism produces. One test reads the full line
 * list of a fresh mechanism. Another reads the lines built from a hand-filled SeparatorMemory. The
 * last reads the pieces for one apply record and for peek counts. The world tests build a
 * mechanism through SeparatorWorldTest. The text tests call the static formatters directly with a
 * fixed instant, so each "ago" in the expected text is the gap between the record's instant and
 * the given now.
 */
#include <gtest/gtest.h>

#include "separator_world.h"

namespace ombrix {
namespace {
namespace separator_diagnostics_test {

// Passed to memoryLines in place of the world's own version; with it, the peek line ends by saying
// narrowing is not on this system.
const OSVersionFlags kMacOS26(OSVersion{26, 0, 0});

class SeparatorDiagnosticsTest : public testing::SeparatorWorldTest {};

// Eight lines come out even before any divider is installed, and the first line names the system
// by the major number of the world's 15.4 alone.
TEST_F(SeparatorDiagnosticsTest, AFreshMechanismWithoutADivider) {
    build(testing::WorldBuilder().version(15, 4));
    EXPECT_EQ(
        mechanism->diagnosticLines(),
        (std::vector<std::string>{
            "Hiding system: separator (macOS 15)",
            "Separator: collapsed, not created, holding nothing, 0 pinned, 0 pin candidates, "
            "0 unreachable",
            "Bar: not read yet", "Last full read: never", "Last apply: none", "Hiding without showing: on",
            "Peeks: 0 in place (0 direct, 0 narrowing, 0 brief collapse, 0 already there), 0 "
            "refused; narrowing on",
            "Waiting: no"}));
}

TEST_F(SeparatorDiagnosticsTest, AfterOneInterruptionTheNinthLineComesAndGoes) {
    build(testing::WorldBuilder().version(26, 1));
    installDivider();
    EXPECT_EQ(dividerLine(),
              "Separator: collapsed, placed, holding nothing, 0 pinned, 0 pin candidates, 0 unreachable");
    // With no interruption on record there is no line for when moves may resume, so the list holds
    // eight lines.
    EXPECT_EQ(mechanism->diagnosticLines().size(), 8u) << "no interruption yet";

    // What the divider remembers after an apply read the bar, the bar changed as the read began, and
    // the person took the mouse during its moves.
    const Instant readAt = now();
    // The memory is filled by hand instead of through an apply, so every part's instant is the
    // same known readAt.
    SeparatorMemory memory;
    memory.noteRead(BarLayoutRead{}, readAt);
    memory.noteBarChanged(readAt);
    memory.noteInterruption(readAt, {"com.example.weather"});
    memory.turnNarrowingOff("the narrowed separator showed hidden icons");
    memory.noteApply(SeparatorApplyRecord{0, 0, 0, 40,
                                          SeparatorApplyRecord::Result::postponed("a menu is open"),
                                          QuietRule::automatic, readAt});
    // Asked 1.5 s after the interruption, the automatic back-off after one interruption ends 2 s
    // after it, so 0.5 s remains and the wait line is present. At 2.5 s it has passed and the list
    // drops from six lines to five.
    const auto lines =
        SeparatorMechanism::memoryLines(memory, kMacOS26, PeekCounts{}, std::nullopt, readAt + seconds(1.5));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Last full read: 1.5 s ago, the bar changed since")
        << "a change at the read's instant";
    EXPECT_EQ(lines[1], "Last apply: postponed (a menu is open), automatic rule, 1.5 s ago");
    EXPECT_EQ(lines[2], "Hiding without showing: off, the narrowed separator showed hidden icons");
    EXPECT_TRUE(lines[3].ends_with("; narrowing not on this system")) << lines[3];
    EXPECT_EQ(lines[5], "Moves wait until: 0.5 s from now (automatic), 0.0 s (requested)");

    EXPECT_EQ(
        SeparatorMechanism::memoryLines(memory, kMacOS26, PeekCounts{}, std::nullopt, readAt + seconds(2.5))
            .size(),
        5u);
}

// A postponed result puts its reason before the move counts, while a verified result comes after
// them. The ago value is now minus the record's instant, 2.0 s and then 0.0 s here.
TEST(SeparatorDiagnosticsTextTest, ApplyRecordAndPeekCounts) {
    const Instant at = Instant() + seconds(50);
    SeparatorApplyRecord record{
        3, 1, 0, 812, SeparatorApplyRecord::Result::postponed("a drag was cut short"), QuietRule::requested,
        at};
    EXPECT_EQ(SeparatorMechanism::applyRecordText(record, at + seconds(2)),
              "postponed (a drag was cut short) after 3 moves (1 unreachable, 0 did not land) in 812 ms, "
              "requested rule, 2.0 s ago");
    record.result = SeparatorApplyRecord::Result::verified({});
    EXPECT_EQ(SeparatorMechanism::applyRecordText(record, at),
              "3 moves (1 unreachable, 0 did not land) in 812 ms, verified, requested rule, 0.0 s ago");

    // Direct and collapse add up to three peeks in place. The last peek's 140 ms joins the
    // in-place part, and the refusal's reason and its 3 ms join the refused part.
    PeekCounts counts;
    counts.direct = 2;
    counts.collapse = 1;
    counts.refused = 1;
    counts.lastMilliseconds = 140;
    counts.lastRefusal = "a menu is open";
    counts.lastRefusalMilliseconds = 3;
    EXPECT_EQ(SeparatorMechanism::peekCountsText(counts),
              "3 in place (2 direct, 0 narrowing, 1 brief collapse, 0 already there, the last in 140 ms), "
              "1 refused (last: a menu is open, after 3 ms)");
}

}  // namespace separator_diagnostics_test
}  // namespace
}  // namespace ombrix
