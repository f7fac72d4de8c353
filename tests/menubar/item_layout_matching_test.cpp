/*
 * Tests the ItemLayoutMatching functions with hand-made windows and records in one 1440 by 900
 * bar. match() pairs status windows with layout records by horizontal overlap and ownership, sets
 * the program's own windows aside and lists leftover on-screen windows. comesFirst orders
 * candidate pairs, and matchableRecords filters records by owner. barLayoutRead turns entries into
 * a SeparatorLayout, applying system item unit rules and remembered windows, and refreshingFrames
 * updates its frames from a newer window list.
 */
#include <gtest/gtest.h>

#include <limits>

#include "menubar/item_layout_matching.h"

namespace ombrix {
namespace {
namespace item_layout_matching_test {

using namespace ItemLayoutMatching;

constexpr pid_t kOwn = 100;
constexpr pid_t kLayoutApp = 200;
constexpr pid_t kOther = 300;
constexpr pid_t kControlCenter = 402;
const std::vector<Rect> kBars{Rect(0, 0, 1440, 900)};

// Every window is 24 high at y 0, so against a 24-high record at y 0 only x and width decide the
// overlap.
StatusWindow window(uint32_t id, double x, double width, pid_t owner = kLayoutApp, bool onScreen = true) {
    return StatusWindow{id, owner, Rect(x, 0, width, 24), onScreen};
}
// A nullopt frame models a record with no frame at all.
Record layoutRecord(pid_t pid, int64_t index, std::optional<Rect> frame) {
    return Record{Ref{pid, index}, frame};
}
Record layoutRecord(pid_t pid, int64_t index, double x, double width) {
    return layoutRecord(pid, index, Rect(x, 0, width, 24));
}

// Which window each ref got, by id.
std::map<Ref, uint32_t> assigned(const Match& m) {
    std::map<Ref, uint32_t> out;
    for (const auto& [ref, w] : m.assignments) {
        out[ref] = w.id;
    }
    return out;
}
// Keeps the list's order, so the tests also check the order of unmatched windows.
std::vector<uint32_t> ids(const std::vector<StatusWindow>& windows) {
    std::vector<uint32_t> out;
    for (const StatusWindow& w : windows) {
        out.push_back(w.id);
    }
    return out;
}

TEST(ItemLayoutMatchingTest, CandidateOrder) {
    // Arguments are share, overlap, centre distance, window id, pid and record index; containment
    // is fixed at 0.1 throughout.
    auto c = [](double share, double overlap, double distance, uint32_t id, pid_t pid, int64_t index) {
        return Candidate{window(id, 0, 20), Ref{pid, index}, share, 0.1, overlap, distance};
    };
    struct Case {
        const char* name;
        Candidate first;
        Candidate second;
    } cases[] = {
        {"greater share", c(0.8, 10, 9, 9, 9, 9), c(0.7, 20, 0, 1, 1, 1)},
        {"then greater overlap", c(0.5, 20, 9, 9, 9, 9), c(0.5, 10, 0, 1, 1, 1)},
        {"then nearer centre", c(0.5, 10, 1, 9, 9, 9), c(0.5, 10, 2, 1, 1, 1)},
        {"then lower window id", c(0.5, 10, 1, 3, 9, 9), c(0.5, 10, 1, 4, 1, 1)},
        {"then lower pid", c(0.5, 10, 1, 3, 5, 9), c(0.5, 10, 1, 3, 6, 1)},
        {"then lower index", c(0.5, 10, 1, 3, 5, 1), c(0.5, 10, 1, 3, 5, 2)},
    };
    // In each case, first wins on the named key while losing on every later one. For example,
    // "greater share" has 0.8 against 0.7 but less overlap (10 vs 20), a farther centre (9 vs 0)
    // and higher id, pid and index. Keys are compared in order: share and overlap descending, then
    // distance, id, pid and index ascending. Checking both directions shows the order is strict.
    for (const Case& k : cases) {
        EXPECT_TRUE(comesFirst(k.first, k.second)) << k.name;
        EXPECT_FALSE(comesFirst(k.second, k.first)) << k.name;
    }
    // The containment plays no part.
    Candidate a = c(0.5, 10, 1, 3, 5, 1);
    Candidate b = a;
    b.containment = 0.99;
    EXPECT_FALSE(comesFirst(a, b) || comesFirst(b, a));
}

// Share is overlap over the wider width. Window 0–20 against record 10–40 overlaps 10 points, half
// the narrower width 20, so it pairs; starting the record at 10.01 leaves 9.99 and it does not. In
// "greater share", window 1 (0–30) shares 20/30 with record 10–30 while window 2 shares 20/20. In
// "greater overlap", 10/20 and 20/40 tie at 0.5 and the overlap of 20 wins.
TEST(ItemLayoutMatchingTest, Pairs) {
    const std::vector<Rect> noOwnFrames;
    // In "one wide window", record 0 (0–18) shares 18/40 = 0.45 and record 1 (20–40) shares 20/40
    // = 0.5, so record 1 takes the window, record 0 gets none, and the paired window is not listed
    // as unmatched. In "nearer centre", both tie at share 0.5 and overlap 10, and window 2's
    // centre at 10 meets the record's centre.
    struct Case {
        const char* name;
        std::vector<StatusWindow> windows;
        std::vector<Record> records;
        WindowOwner owner;
        std::map<Ref, uint32_t> expected;
        std::vector<uint32_t> unmatched;
    } cases[] = {
        {"half the narrower width pairs",
         {window(1, 0, 20)},
         {layoutRecord(kLayoutApp, 0, 10, 30)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 0}, 1}},
         {}},
        {"0.01 less does not",
         {window(1, 0, 20)},
         {layoutRecord(kLayoutApp, 0, 10.01, 30)},
         WindowOwner::itemApp(),
         {},
         {1}},
        {"greater share wins",
         {window(1, 0, 30), window(2, 10, 20)},
         {layoutRecord(kLayoutApp, 0, 10, 20)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 0}, 2}},
         {1}},
        // Both share 0.5: the window covering more of the record wins.
        {"then greater overlap",
         {window(1, 0, 10), window(2, -10, 40)},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 0}, 2}},
         {1}},
        {"then nearer centre",
         {window(1, 0, 10), window(2, 5, 10)},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 0}, 2}},
         {1}},
        {"then lower window id",
         {window(7, 0, 20), window(3, 0, 20)},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 0}, 3}},
         {7}},
        {"one wide window over two narrow records: the greater share takes it, the window is not unmatched",
         {window(1, 0, 40)},
         {layoutRecord(kLayoutApp, 0, 0, 18), layoutRecord(kLayoutApp, 1, 20, 20)},
         WindowOwner::itemApp(),
         {{{kLayoutApp, 1}, 1}},
         {}},
        {"each app owns its windows",
         {window(1, 0, 20, kOther)},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::itemApp(),
         {},
         {1}},
        {"one process owns them all",
         {window(1, 0, 20, kControlCenter), window(2, 50, 20, kLayoutApp)},
         {layoutRecord(kLayoutApp, 0, 0, 20), layoutRecord(kOther, 0, 50, 20)},
         WindowOwner::process(kControlCenter),
         {{{kLayoutApp, 0}, 1}},
         {2}},
        {"on equal footing the lower pid, then the lower index",
         {window(1, 0, 20, kControlCenter)},
         {layoutRecord(kOther, 0, 0, 20), layoutRecord(kLayoutApp, 1, 0, 20),
          layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::process(kControlCenter),
         {{{kLayoutApp, 0}, 1}},
         {}},
        {"no owner running: nothing pairs",
         {window(1, 0, 20, kControlCenter)},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::process(std::nullopt),
         {},
         {1}},
        {"records without a usable frame",
         {window(1, 0, 20), window(2, 40, 20), window(3, 80, 20), window(4, 120, 20)},
         {layoutRecord(kLayoutApp, 0, std::nullopt), layoutRecord(kLayoutApp, 1, Rect(40, 0, 20, 0)),
          layoutRecord(kLayoutApp, 2, Rect::null()),
          layoutRecord(kLayoutApp, 3, Rect(120, 0, std::numeric_limits<double>::infinity(), 24)),
          layoutRecord(kLayoutApp, 4, Rect(1e308, 0, 1.7e308, 24))},
         WindowOwner::itemApp(),
         {},
         {1, 2, 3, 4}},
        {"no vertical overlap",
         {window(1, 0, 20)},
         {layoutRecord(kLayoutApp, 0, Rect(0, 24, 20, 24))},
         WindowOwner::itemApp(),
         {},
         {1}},
        {"a window without finite bounds",
         {StatusWindow{1, kLayoutApp, Rect(std::nan(""), 0, 20, 24), false}},
         {layoutRecord(kLayoutApp, 0, 0, 20)},
         WindowOwner::itemApp(),
         {},
         {}},
        {"unmatched: in a bar only, left to right, equal left edges by id",
         {window(9, 300, 0.5), window(5, 100, 20), window(4, 100, 20),
          StatusWindow{6, kLayoutApp, Rect(-5000, 0, 20, 24), false}, window(8, 200, 20, kLayoutApp, false)},
         {},
         WindowOwner::itemApp(),
         {},
         {4, 5, 9}},
    };
    // With itemApp, a window pairs only with records of its owner pid. With process(p), only p's
    // windows pair, with records of any pid, and nullopt pairs nothing. Records with no frame,
    // zero height, a null rect or infinite extent (1e308 + 1.7e308 overflows) never pair, and
    // nothing pairs across the touching edge at y 24. Windows marked not on screen stay out of
    // unmatched; the rest sort by left edge, then id.
    for (const Case& k : cases) {
        Match m = match(k.windows, k.records, kOwn, noOwnFrames, k.owner, kBars);
        EXPECT_EQ(assigned(m), k.expected) << k.name;
        EXPECT_EQ(ids(m.unmatched), k.unmatched) << k.name;
    }
}

// Window 2 counts as own by its kOwn owner, and window 1 by a frame overlapping the known chevron
// frame, even though kControlCenter owns it. Both go to ownWindows, so records 0 and 1 stay
// unpaired and neither window is unmatched; window 3 pairs with record 2 at containment 1.0.
TEST(ItemLayoutMatchingTest, OwnWindowsAreNeverPaired) {
    // The chevron's frame as the program knows it, and its window owned by another process (from 26 on).
    const std::vector<Rect> ownFrames{Rect(1000, 0, 30, 24)};
    std::vector<StatusWindow> windows{window(1, 1001.5, 31, kControlCenter), window(2, 900, 30, kOwn),
                                      window(3, 1040, 30, kControlCenter)};
    std::vector<Record> records{layoutRecord(kLayoutApp, 0, 1000, 30), layoutRecord(kLayoutApp, 1, 900, 30),
                                layoutRecord(kLayoutApp, 2, 1040, 30)};
    Match m = match(windows, records, kOwn, ownFrames, WindowOwner::process(kControlCenter), kBars);
    EXPECT_EQ(ids(m.ownWindows), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(assigned(m), (std::map<Ref, uint32_t>{{{kLayoutApp, 2}, 3}}));
    EXPECT_EQ(m.containments, (std::map<Ref, double>{{{kLayoutApp, 2}, 1.0}}));
    EXPECT_TRUE(m.unmatched.empty());
}

TEST(ItemLayoutMatchingTest, ContainmentIsOverTheNarrowerWidth) {
    // Share 10 / 30, containment 10 / 10.
    Match m = match({window(1, 0, 10)}, {layoutRecord(kLayoutApp, 0, 0, 30)}, kOwn, {},
                    WindowOwner::itemApp(), kBars);
    EXPECT_DOUBLE_EQ(m.containments.at(Ref{kLayoutApp, 0}), 1.0);
    // A sliver narrower than a point counts as one point wide.
    StatusWindow wide{1, kLayoutApp, Rect(0, 0, 20, 24), true};
    Match sliver = match({wide}, {layoutRecord(kLayoutApp, 0, Rect(10, 0, 0.5, 24))}, kOwn, {},
                         WindowOwner::itemApp(), kBars);
    // The overlap is 0.5 and the narrower width counts as 1, giving 0.5; the raw width 0.5 would
    // have given 1.0.
    EXPECT_DOUBLE_EQ(sliver.containments.at(Ref{kLayoutApp, 0}), 0.5);
}

TEST(ItemLayoutMatchingTest, MatchableRecords) {
    std::vector<Record> records{layoutRecord(kLayoutApp, 0, 0, 20), layoutRecord(kOther, 0, 40, 20),
                                layoutRecord(kLayoutApp, 1, 80, 20)};
    // With itemApp every record stays. With a single owning process, records whose pid is in the
    // given set are dropped, leaving only kOther's.
    EXPECT_EQ(matchableRecords(records, {kLayoutApp}, WindowOwner::itemApp()), records);
    EXPECT_EQ(matchableRecords(records, {kLayoutApp}, WindowOwner::process(kControlCenter)),
              std::vector<Record>{records[1]});
}

// ---- The layout read ----

Entry entry(const std::string& key, uint32_t windowID, double x, double share = 1.0,
            std::optional<std::string> bundleID = "com.apple.controlcenter",
            std::optional<std::string> identifier = std::nullopt, pid_t pid = kControlCenter) {
    // The window is 30 wide at x and owned by pid; without a bundle identifier the owner name
    // falls back to "pid" plus the number, e.g. pid200.
    return Entry{key,        pid,
                 bundleID,   bundleID.value_or("pid" + std::to_string(pid)),
                 identifier, window(windowID, x, 30, pid),
                 share};
}

// Only version and unit matches are filled in; remembered windows and current window ids stay
// empty.
UnitInput units(OSVersion version, std::map<std::string, SystemItemUnits::Match> matches) {
    UnitInput input;
    input.version = OSVersionFlags(version);
    input.matches = std::move(matches);
    return input;
}

const std::string kSoundKey = "com.apple.controlcenter/id:com.apple.menuextra.sound";

// A Control Center clock is fixed and its window goes into fixedWindowIDs. An ambiguous match, or
// containment below 0.9 (e.g. 0.89), leaves the unit pending. A claimed unit renames the item to
// the unit and records its window in unitWindowIDs. No version, an unknown unit, or 26.4 where the
// unit is not hideable give a plain item. On 15.6, Siri's unit is fixed and sound is claimed
// without moving within its owner.
TEST(ItemLayoutMatchingTest, SystemItemRules) {
    using SystemItemUnits::Match;
    const OSVersion v26{26, 6};
    const auto sound = Match::unit("system:sound");
    struct Case {
        const char* name;
        Entry entry;
        UnitInput input;
        SeparatorLayout::Item expected;
        std::map<std::string, uint32_t> unitWindows;
        std::set<uint32_t> fixedWindows;
    } cases[] = {
        {"Control Center's clock never moves",
         entry("cc/id:clock", 11, 1300, 1, "com.apple.ControlCenter", "com.apple.menuextra.clock"),
         units(v26, {}),
         {"cc/id:clock", "com.apple.ControlCenter", Rect(1300, 0, 30, 24), true, false, false, std::nullopt},
         {},
         {11}},
        {"the same identifier under another app is a plain item",
         entry("x/id:clock", 11, 1300, 1, "com.example.clock", "com.apple.menuextra.clock", kLayoutApp),
         units(v26, {}),
         {"x/id:clock", "com.example.clock", Rect(1300, 0, 30, 24), false, false, false, std::nullopt},
         {},
         {}},
        {"no bundle identifier: the key owner names it",
         entry("pid200/idx:0", 12, 100, 1, std::nullopt, {}, kLayoutApp),
         units(v26, {}),
         {"pid200/idx:0", "pid200", Rect(100, 0, 30, 24), false, false, false, std::nullopt},
         {},
         {}},
        {"no version: a plain item",
         entry(kSoundKey, 12, 100),
         UnitInput{std::nullopt, {{kSoundKey, sound}}, {}, {}, {}},
         {kSoundKey, "com.apple.controlcenter", Rect(100, 0, 30, 24), false, false, false, std::nullopt},
         {},
         {}},
        {"several items claim the unit",
         entry(kSoundKey, 12, 100),
         units(v26, {{kSoundKey, Match::ambiguous("system:sound")}}),
         {kSoundKey, "com.apple.controlcenter", Rect(100, 0, 30, 24), false, false, false, "system:sound"},
         {},
         {}},
        {"a unit the table does not know",
         entry(kSoundKey, 12, 100),
         units(v26, {{kSoundKey, Match::unit("system:nothing")}}),
         {kSoundKey, "com.apple.controlcenter", Rect(100, 0, 30, 24), false, false, false, std::nullopt},
         {},
         {}},
        {"immovable on this major",
         entry("sys/idx:0", 12, 100, 1, "com.apple.systemuiserver"),
         units({15, 6}, {{"sys/idx:0", Match::unit("system:siri")}}),
         {"sys/idx:0", "com.apple.systemuiserver", Rect(100, 0, 30, 24), true, false, false, std::nullopt},
         {},
         {}},
        {"not hideable on this minor",
         entry(kSoundKey, 12, 100),
         units({26, 4}, {{kSoundKey, sound}}),
         {kSoundKey, "com.apple.controlcenter", Rect(100, 0, 30, 24), false, false, false, std::nullopt},
         {},
         {}},
        {"containment 0.89 is not enough",
         entry(kSoundKey, 12, 100, 0.89),
         units(v26, {{kSoundKey, sound}}),
         {kSoundKey, "com.apple.controlcenter", Rect(100, 0, 30, 24), false, false, false, "system:sound"},
         {},
         {}},
        {"0.9 claims it, moving within Control Center on 26",
         entry(kSoundKey, 12, 100, 0.9),
         units(v26, {{kSoundKey, sound}}),
         {kSoundKey, "system:sound", Rect(100, 0, 30, 24), false, false, true, std::nullopt},
         {{"system:sound", 12}},
         {}},
        {"on 15 it does not move within its owner",
         entry(kSoundKey, 12, 100),
         units({15, 6}, {{kSoundKey, sound}}),
         {kSoundKey, "system:sound", Rect(100, 0, 30, 24), false, false, false, std::nullopt},
         {{"system:sound", 12}},
         {}},
    };
    // Every single-entry read here leaves staleKeys empty.
    for (const Case& k : cases) {
        BarLayoutRead read = barLayoutRead({k.entry}, {}, BarContext{}, kBars, k.input);
        ASSERT_EQ(read.layout.items.size(), 1u) << k.name;
        EXPECT_EQ(read.layout.items[0], k.expected) << k.name;
        EXPECT_EQ(read.unitWindowIDs, k.unitWindows) << k.name;
        EXPECT_EQ(read.fixedWindowIDs, k.fixedWindows) << k.name;
        EXPECT_TRUE(read.staleKeys.empty()) << k.name;
    }
}

// The sound entry is always on window 57 and claims the unit unless memory points elsewhere: a
// remembered window 41 that is still listed, a remembered window now drawn by another entry, or 57
// remembered as fixed. A remembered window that has gone, or memory kept for another unit, does
// not block the claim.
TEST(ItemLayoutMatchingTest, UnitWindowMemory) {
    const auto sound = SystemItemUnits::Match::unit("system:sound");
    struct Case {
        const char* name;
        std::map<std::string, uint32_t> rememberedUnits;
        std::set<uint32_t> rememberedFixed;
        std::set<uint32_t> currentIDs;
        std::vector<Entry> others;
        bool claims;
    } cases[] = {
        {"the unit's window is still 57", {{"system:sound", 57}}, {}, {57}, {}, true},
        {"window 41 drew it and is still listed", {{"system:sound", 41}}, {}, {41, 57}, {}, false},
        {"window 41 drew it and has gone", {{"system:sound", 41}}, {}, {57}, {}, true},
        {"window 41 is another entry's now",
         {{"system:sound", 41}},
         {},
         {57},
         {entry("other/idx:0", 41, 500)},
         false},
        {"window 57 was a fixed window", {}, {57}, {57}, {}, false},
        {"another unit's memory does not matter", {{"system:display", 41}}, {}, {41, 57}, {}, true},
    };
    for (const Case& k : cases) {
        UnitInput input = units({26, 6}, {{kSoundKey, sound}});
        input.rememberedUnitWindows = k.rememberedUnits;
        input.rememberedFixedWindows = k.rememberedFixed;
        input.currentWindowIDs = k.currentIDs;
        std::vector<Entry> entries{entry(kSoundKey, 57, 100)};
        entries.insert(entries.end(), k.others.begin(), k.others.end());
        BarLayoutRead read = barLayoutRead(entries, {}, BarContext{}, kBars, input);
        // An unclaimed unit stays pending on the item and gets no unitWindowIDs entry.
        EXPECT_EQ(read.layout.items[0].pendingUnit.has_value(), !k.claims) << k.name;
        EXPECT_EQ(read.unitWindowIDs.contains("system:sound"), k.claims) << k.name;
        if (k.claims) {
            EXPECT_EQ(read.unitWindowIDs.at("system:sound"), 57u) << k.name;
        }
    }
}

TEST(ItemLayoutMatchingTest, LayoutReadAndRefresh) {
    BarContext context;
    context.chevron = Rect(1200, 0, 30, 24);
    context.separator = Rect(1150, 0, 20, 24);
    // Own window 90 (1201–1231) overlaps the chevron's 1200–1230, so it becomes the chevron window
    // and its frame replaces the context's; window 91 (1000–1020) misses the divider's 1150–1170.
    std::vector<StatusWindow> own{window(90, 1201, 30, kOwn), window(91, 1000, 20, kOwn)};
    std::vector<Entry> entries{entry("a/idx:0", 1, 100, 1, "com.example.a", {}, kLayoutApp),
                               entry("a/idx:0", 2, 200, 1, "com.example.a", {}, kLayoutApp),
                               entry("b/idx:0", 3, 300, 1, "com.example.b", {}, kOther)};
    BarLayoutRead read = barLayoutRead(entries, own, context, kBars, UnitInput{});
    EXPECT_EQ(read.chevronWindowID, 90u);
    EXPECT_EQ(read.layout.chevron, Rect(1201, 0, 30, 24));
    // No window draws the divider's frame: the context's frame stands.
    EXPECT_EQ(read.separatorWindowID, std::nullopt);
    EXPECT_EQ(read.layout.separator, Rect(1150, 0, 20, 24));
    EXPECT_EQ(read.layout.displays, kBars);
    EXPECT_EQ(read.layout.items.size(), 3u);
    // Two entries with one key: the first counts.
    EXPECT_EQ(read.windowIDs, (std::map<std::string, uint32_t>{{"a/idx:0", 1}, {"b/idx:0", 3}}));
    // itemWindowIDs keeps every window per pid, including both windows behind the duplicate key.
    EXPECT_EQ(read.itemWindowIDs, (std::map<pid_t, std::set<uint32_t>>{{kLayoutApp, {1, 2}}, {kOther, {3}}}));

    BarLayoutRead bare = barLayoutRead({}, {}, BarContext{}, kBars, UnitInput{});
    EXPECT_TRUE(bare.layout.chevron.isNull() && bare.layout.separator.isNull());

    // A fresh list: window 1 moved, window 3 has gone, the chevron's window has gone.
    const std::vector<Rect> movedBars{Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)};
    // Window 1 is listed twice; the first entry, at x 110, is the one used.
    std::vector<StatusWindow> fresh{window(1, 110, 30, kLayoutApp), window(1, 500, 30, kLayoutApp),
                                    window(2, 200, 30, kLayoutApp), window(91, 1000, 20, kOwn)};
    // Set by hand so the refresh finds window 91 for the divider and takes its 1000–1020 frame.
    read.separatorWindowID = 91;
    SeparatorLayout refreshed = read.refreshingFrames(fresh, context, movedBars);
    EXPECT_EQ(refreshed.items[0].frame, Rect(110, 0, 30, 24));
    EXPECT_EQ(refreshed.items[1].frame, Rect(110, 0, 30, 24));  // the same key names window 1
    // The missing window leaves a null frame, but the item and its key stay.
    EXPECT_TRUE(refreshed.items[2].frame.isNull());
    EXPECT_EQ(refreshed.items[2].key, "b/idx:0");
    // Chevron window 90 is gone from the list, so the context's frame is used.
    EXPECT_EQ(refreshed.chevron, Rect(1200, 0, 30, 24));
    EXPECT_EQ(refreshed.separator, Rect(1000, 0, 20, 24));
    EXPECT_EQ(refreshed.displays, movedBars);
    // With no windows and an empty context, the chevron ends up null.
    EXPECT_TRUE(read.refreshingFrames({}, BarContext{}, kBars).chevron.isNull());
    // The read itself is unchanged.
    EXPECT_EQ(read.layout.items[0].frame, Rect(100, 0, 30, 24));
}

}  // namespace item_layout_matching_test
}  // namespace
}  // namespace ombrix
