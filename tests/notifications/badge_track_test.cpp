/*
 * Tests the path from a Dock tile's badge label to notification events. Labels are parsed into
 * DockBadge values, the readings of an owner's tiles are merged into one DockReading, and two
 * badges are classified as a BadgeChange. A BadgeTrack then advances through timed readings on the
 * test runtime's virtual clock, emitting BadgeEvents and keeping the owner's notification state.
 * The track cases pass the times for confirming a clear (1.5 s), for the baseline (5 s) and for
 * forgetting (600 s), as their case names and the explicit arguments of the later tests show.
 */
#include <gtest/gtest.h>

#include "notifications/badge_change.h"
#include "notifications/badge_track.h"
#include "notifications/dock_badge.h"
#include "notifications/dock_reading.h"
#include "notifications/moment.h"
#include "support/test_runtime.h"

namespace ombrix {

// Readable failures.
void PrintTo(const DockBadge& badge, std::ostream* os) {
    *os << (badge.count ? std::to_string(*badge.count) : "no count") << (badge.isAtLeast ? "+" : "");
}
void PrintTo(const BadgeEvent& event, std::ostream* os) {
    *os << badgeChangeText(event.change) << (event.isBaseline ? " (baseline)" : "");
}

namespace {
namespace badge_track_test {

// A missing badge: the tile was read but shows no label, which differs from a tile that has a
// badge with no count (kCountless).
constexpr std::nullopt_t kNoBadge = std::nullopt;

// isAtLeast marks a label such as "99+", where the true count may be higher than the number shown.
DockBadge counted(int64_t count, bool isAtLeast = false) {
    return DockBadge{count, isAtLeast};
}
const DockBadge kCountless{};

// Blank and all-zero labels give no badge, while labels that are not plain decimal numbers give a
// badge with no count. Counts above seven digits are capped at 9'999'999 and marked at-least, so
// "12345678" reads as 9'999'999+.
TEST(DockBadgeTest, ReadsTheTileLabel) {
    const struct {
        std::optional<std::string_view> label;
        std::optional<DockBadge> badge;
    } cases[] = {
        {std::nullopt, kNoBadge},
        {"", kNoBadge},
        {"   \n", kNoBadge},
        {"3", counted(3)},
        {" 12 ", counted(12)},
        {"99+", counted(99, true)},
        {"99\uFF0B", counted(99, true)},  // fullwidth plus sign
        {"1,234", counted(1234)},
        {"1 234", counted(1234)},
        {"1\u2019234", counted(1234)},
        {"1'234", counted(1234)},
        {"1.234", counted(1234)},
        {"1\u00A0234", counted(1234)},                      // no-break space
        {"1\u202F234", counted(1234)},                      // narrow no-break space
        {"\u0661\u066C\u0662\u0663\u0664", counted(1234)},  // Arabic-Indic, Arabic thousands separator
        {"007", counted(7)},
        {"0", kNoBadge},
        {"000", kNoBadge},
        {"0+", kCountless},
        {"+", kCountless},
        {",", kCountless},
        {"!", kCountless},
        {"New", kCountless},
        {"1.5K", kCountless},
        {"12+3", kCountless},  // a plus sign only counts at the end
        {"5!+", kCountless},   // not a number: no at-least either
        {"12345678", counted(9'999'999, true)},
        {"99999999999999999999999", counted(9'999'999, true)},  // would overflow 64 bits
        {"00001234567", counted(1'234'567)},                    // leading zeros are not significant
        {"9999999", counted(9'999'999)},
        {"\u0661\u0662", counted(12)},  // Arabic-Indic one and two
        {"\u0967\u0968", counted(12)},  // Devanagari
        {"\uFF11\uFF12", counted(12)},  // fullwidth digits
        {"\u00B2", kCountless},         // a superscript is a number but not a decimal digit
        {"\u2166", kCountless},         // a Roman numeral likewise
    };
    for (const auto& c : cases) {
        // The label is streamed with the failure so the failing case can be identified, because
        // the table has no names.
        EXPECT_EQ(DockBadge::fromLabel(c.label), c.badge) << (c.label ? *c.label : "(no label)");
    }
}

// An unreadable tile makes the whole reading unreadable, whatever its position. Otherwise the
// badges are ranked: a higher count beats a lower one, at-least beats the same number without it,
// any count beats no count, and any badge beats no badge. Between equal count-less badges, the
// earlier one is kept.
TEST(DockReadingTest, CombinesAnOwnersTiles) {
    using R = DockReading;
    const struct {
        const char* name;
        std::vector<DockReading> readings;
        DockReading combined;
    } cases[] = {
        {"no tiles", {}, R::noTile()},
        {"only gone tiles", {R::noTile(), R::noTile()}, R::noTile()},
        {"a tile without badge", {R::tile(kNoBadge), R::noTile()}, R::tile(kNoBadge)},
        {"an unreadable tile spoils the read", {R::tile(counted(3)), R::unreadable()}, R::unreadable()},
        {"unreadable first", {R::unreadable(), R::tile(counted(3))}, R::unreadable()},
        {"the greater count", {R::tile(counted(3)), R::tile(counted(5))}, R::tile(counted(5))},
        {"at least outranks its number",
         {R::tile(counted(5)), R::tile(counted(5, true))},
         R::tile(counted(5, true))},
        {"a count outranks none", {R::tile(kCountless), R::tile(counted(1))}, R::tile(counted(1))},
        {"a badge outranks no badge", {R::tile(kNoBadge), R::tile(kCountless)}, R::tile(kCountless)},
        {"the earlier of two countless",
         {R::tile(DockBadge{std::nullopt, true}), R::tile(kCountless)},
         R::tile(DockBadge{std::nullopt, true})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockReading::combined(c.readings), c.combined) << c.name;
    }
}

// Only a change in badge presence or in count is classified. Two count-less labels give no change,
// even if one is at-least. A switch between a count and no count is relabeled, and 5 then 5+ is a
// rise because at-least ranks higher.
TEST(BadgeChangeTest, ClassifiesAChange) {
    using C = BadgeChange;
    const struct {
        std::optional<DockBadge> old, now;
        std::optional<BadgeChange> change;
    } cases[] = {
        {kNoBadge, kNoBadge, std::nullopt},
        {kNoBadge, kCountless, C::appeared},
        {counted(2), kNoBadge, C::cleared},
        {kCountless, DockBadge{std::nullopt, true}, std::nullopt},  // two count-less labels
        {kCountless, counted(3), C::relabeled},
        {counted(3), kCountless, C::relabeled},
        {counted(5), counted(5, true), C::rose},
        {counted(5, true), counted(6), C::rose},
        {counted(6), counted(5, true), C::fell},
        {counted(5), counted(5), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(badgeChangeBetween(c.old, c.now), c.change);
    }
}

TEST(BadgeChangeTest, TextsAndNewNotifications) {
    // Each case's text must parse back to the same case, and only appeared and rose count as new
    // notifications.
    for (auto change : allCases<BadgeChange>()) {
        EXPECT_EQ(caseNamed<BadgeChange>(badgeChangeText(change)), change);
        EXPECT_EQ(isNewNotification(change), change == BadgeChange::appeared || change == BadgeChange::rose);
    }
    EXPECT_EQ(badgeChangeText(BadgeChange::relabeled), "relabeled");
    // Parsing by name is case-sensitive, so "Rose" matches no case.
    EXPECT_EQ(caseNamed<BadgeChange>("Rose"), std::nullopt);
}

// ---- tracks, on the virtual clock: times are seconds after the track was created

struct TrackStep {
    // Seconds after the track was created. The steps of a case must rise in time, because each
    // step moves the runtime clock forward to this offset.
    double at;
    DockReading reading;
    // The event that advancing with this reading is expected to return, if any.
    std::optional<BadgeEvent> event;
};

// The owner's state after the last step; dates as seconds after the track was created.
struct ExpectedState {
    std::optional<DockBadge> badge;
    // When the badge last changed. It can be negative when an appearance at start-up is dated back
    // by the baseline.
    std::optional<double> changedAt;
    // When the current badge first appeared. It is empty while there is no badge.
    std::optional<double> since;
};

struct TrackCase {
    const char* name;
    std::vector<TrackStep> steps;
    std::optional<ExpectedState> state;  // none: the owner has no state
};

class BadgeTrackTest : public testing::RuntimeTest {
protected:
    // Moves the virtual clock to start plus offset and reads the moment there, so the date and the
    // uptime advance together.
    Moment momentAt(Instant start, double offset) {
        runtime().advanceTo(start + seconds(offset));
        return Moment::now(runtime().clock());
    }

    // Runs one case from the present moment on.
    void run(const TrackCase& c) {
        const Instant start = now();
        const Moment first = Moment::now(runtime().clock());
        // The track is created at the uptime of the first moment, so the step offsets and the
        // expected dates both count from the creation time.
        BadgeTrack track = BadgeTrack::starting(first.uptime);
        for (const auto& step : c.steps) {
            const auto event =
                track.advance(step.reading, momentAt(start, step.at), BadgeTrack::kConfirmClear,
                              BadgeTrack::kBaseline, BadgeTrack::kForget);
            EXPECT_EQ(event, step.event) << c.name << " at " << step.at << " s";
        }
        // Expected offsets become dates relative to the first moment's date, matching how the
        // track stamps its state.
        const auto dateAt = [&](std::optional<double> offset) -> std::optional<Date> {
            if (!offset)
                return std::nullopt;
            return first.date + seconds(*offset);
        };
        const auto expected = c.state
                                  ? std::optional<OwnerNotificationState>(OwnerNotificationState{
                                        c.state->badge, dateAt(c.state->changedAt), dateAt(c.state->since)})
                                  : std::nullopt;
        // A case with no expected state requires that the track reports no state at all.
        EXPECT_EQ(track.notificationState(), expected) << c.name;
    }
};

BadgeEvent event(BadgeChange change, bool isBaseline = false) {
    return BadgeEvent{change, isBaseline};
}

TEST_F(BadgeTrackTest, TurnsReadsIntoEvents) {
    using C = BadgeChange;
    using R = DockReading;
    const auto none = std::optional<BadgeEvent>();
    const auto two = R::tile(counted(2));
    const auto bare = R::tile(kNoBadge);
    // Worked timings from the cases follow. A badge that vanishes at 10 s is cleared at 11.5 s,
    // because 11.49 s is still too soon. A new badge at 11 s restarts this wait, so a clear
    // pending since 12 s lands at 13.5 s. With the first read at 3 s, a badge at 7.9 s still falls
    // within the 5 s baseline, but a rise at 8 s does not. A tile gone for 600 s is forgotten,
    // while one back after exactly 600 s is remembered.
    const TrackCase cases[] = {
        {"a badge already there is a baseline appearance, dated a baseline back",
         {{0, two, event(C::appeared, true)}},
         ExpectedState{counted(2), -5, 0}},
        {"a badge missing from one read comes back the same",
         {{0, two, event(C::appeared, true)}, {10, bare, none}, {11.4, two, none}},
         ExpectedState{counted(2), -5, 0}},
        {"a badge away 1.5 s is cleared",
         {{0, two, event(C::appeared, true)},
          {10, bare, none},
          {11.49, bare, none},
          {11.5, bare, event(C::cleared)}},
         ExpectedState{kNoBadge, 11.5, std::nullopt}},
        {"a different badge cancels a pending clear",
         {{0, two, event(C::appeared, true)},
          {10, bare, none},
          {11, R::tile(counted(3)), event(C::rose)},
          {12, bare, none},
          {13, bare, none},
          {13.5, bare, event(C::cleared)}},
         ExpectedState{kNoBadge, 13.5, std::nullopt}},
        {"the baseline runs from the first sighting",
         {{3, bare, none},
          {7.9, R::tile(counted(3)), event(C::appeared, true)},
          {8, R::tile(counted(4)), event(C::rose)}},
         ExpectedState{counted(4), 8, 7.9}},
        {"the start of a badge survives rises, falls and relabels",
         {{0, bare, none},
          {10, two, event(C::appeared)},
          {20, R::tile(counted(3)), event(C::rose)},
          {30, R::tile(counted(1)), event(C::fell)},
          {40, R::tile(kCountless), event(C::relabeled)}},
         ExpectedState{kCountless, 40, 10}},
        {"a tile that goes with a badge clears once",
         {{0, two, event(C::appeared, true)}, {10, R::noTile(), event(C::cleared)}, {11, R::noTile(), none}},
         ExpectedState{kNoBadge, -5, std::nullopt}},
        {"a tile gone inside the baseline clears as baseline",
         {{0, two, event(C::appeared, true)}, {1, R::noTile(), event(C::cleared, true)}},
         ExpectedState{kNoBadge, -5, std::nullopt}},
        {"back after 600 s with the same badge: nothing",
         {{0, two, event(C::appeared, true)}, {10, R::noTile(), event(C::cleared)}, {610, two, none}},
         ExpectedState{counted(2), -5, 0}},
        {"back with a higher badge: a baseline rise, with a fresh baseline",
         {{0, two, event(C::appeared, true)},
          {10, R::noTile(), event(C::cleared)},
          {20, R::tile(counted(3)), event(C::rose, true)},
          {24.9, R::tile(counted(4)), event(C::rose, true)},
          {25, R::tile(counted(5)), event(C::rose)}},
         ExpectedState{counted(5), 25, 0}},
        {"back after more than 600 s: the badge was forgotten",
         {{0, two, event(C::appeared, true)},
          {10, R::noTile(), event(C::cleared)},
          {610.5, two, event(C::appeared, true)}},
         ExpectedState{counted(2), 610.5, 610.5}},
        {"forgotten while gone, back without a badge: nothing to clear",
         {{0, two, event(C::appeared, true)},
          {10, R::noTile(), event(C::cleared)},
          {700, R::noTile(), none},
          {800, bare, none}},
         ExpectedState{kNoBadge, -5, std::nullopt}},
        {"back without a badge within 600 s: a baseline clear",
         {{0, two, event(C::appeared, true)},
          {10, R::noTile(), event(C::cleared)},
          {20, bare, event(C::cleared, true)}},
         ExpectedState{kNoBadge, 20, std::nullopt}},
        {"a tile without badge that goes", {{0, bare, none}, {10, R::noTile(), none}}, ExpectedState{}},
        {"never a tile", {{0, R::noTile(), none}, {1, R::unreadable(), none}}, std::nullopt},
    };
    for (const auto& c : cases)
        run(c);
}

TEST_F(BadgeTrackTest, AnUnreadableReadChangesNothing) {
    // Moments here are built directly instead of by advancing the clock, so a copy of a track can
    // be stepped at any offset, even back in time.
    const double t0 = Moment::now(runtime().clock()).uptime;
    const Date d0 = runtime().clock().date();
    const auto at = [&](double offset) { return Moment{d0 + seconds(offset), t0 + offset}; };
    // The track is taken by value and returned stepped, which leaves each earlier state intact for
    // comparison.
    const auto step = [&](BadgeTrack track, const DockReading& reading, double offset) {
        track.advance(reading, at(offset), 1.5, 5, 600);
        return track;
    };
    const BadgeTrack fresh = BadgeTrack::starting(t0);
    const BadgeTrack present = step(fresh, DockReading::tile(counted(2)), 0);
    // Both of these states grow from the present state: one has a clear still pending, and the
    // other has its tile gone.
    const BadgeTrack pendingClear = step(present, DockReading::tile(kNoBadge), 10);
    const BadgeTrack gone = step(present, DockReading::noTile(), 10);
    // Even 2000 s later, well past the 600 s forget time, an unreadable reading must return no
    // event and leave every field as it was.
    for (const auto& track : {fresh, present, pendingClear, gone}) {
        BadgeTrack read = track;
        EXPECT_EQ(read.advance(DockReading::unreadable(), at(2000), 1.5, 5, 600), std::nullopt);
        EXPECT_EQ(read, track);
    }
}

TEST_F(BadgeTrackTest, ReBaselineOnlyRaises) {
    const Moment start = Moment::now(runtime().clock());
    BadgeTrack track = BadgeTrack::starting(start.uptime);
    track.advance(DockReading::tile(counted(2)), start, 1.5, 5, 600);
    // Rebaselining sets the baseline end to the given uptime plus 5 s: 100 gives 105.
    track.rebaseline(start.uptime + 100);
    EXPECT_EQ(track.baselineUntil, start.uptime + 105);
    // An earlier time would give 55, which is below 105, so the end stays at 105. Rebaselining
    // only ever extends the baseline.
    track.rebaseline(start.uptime + 50);
    EXPECT_EQ(track.baselineUntil, start.uptime + 105);
    const Moment later{start.date + seconds(104), start.uptime + 104};
    // At 104 s the time is still inside the extended baseline, so this rise is marked as baseline.
    EXPECT_EQ(track.advance(DockReading::tile(counted(3)), later, 1.5, 5, 600),
              event(BadgeChange::rose, true));
}

}  // namespace badge_track_test
}  // namespace
}  // namespace ombrix
