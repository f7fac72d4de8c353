/*
 * Tests SystemItemUnits, the fixed table of system menu-bar units, and the functions built on it.
 * Those functions cover the per-release gate, field-wise equality and hashing, lookup by id, and
 * matching read records to units. They also cover naming a unit from an owner and an identifier,
 * the visibility-default keys, the never-captured check, the rule for trusting reads after a move,
 * and the JSON form of Move. The order of all() matters, because several tests compare it row by
 * row against an expected list. Version-dependent functions take an OSVersionFlags built from an
 * OSVersion rather than the raw version.
 */
#include "menubar/system_item_units.h"

#include <gtest/gtest.h>

#include "menubar/os_version_flags.h"
#include "support/hash_checks.h"

namespace ombrix {
namespace {
namespace system_item_units_test {

using namespace SystemItemUnits;

// One letter per gate: H hideable, L locked, N notOffered, M macOSHides, V notVerified.
char letter(Gate gate) {
    // Turning each gate into one character lets a row of gates across versions be compared, and
    // printed on failure, as one short string.
    switch (gate) {
        case Gate::hideable:
            return 'H';
        case Gate::locked:
            return 'L';
        case Gate::notOffered:
            return 'N';
        case Gate::macOSHides:
            return 'M';
        case Gate::notVerified:
            return 'V';
    }
    // This is reached only for a value outside the five enumerators.
    return '?';
}

// This pins the gate of every unit at each listed version. Take system:sound, whose row reads
// "LHLHVHN": locked on 15.5 and 26.5, hideable on 15.6 and 26.6, notVerified on 27.1, hideable on
// 27.2 and notOffered on 28.0. Its measuredMinor27 is 2, which matches the 27.1 and 27.2 split.
// Spotlight has measuredMinor27 0 and reads "HH" there.
TEST(SystemItemUnitsTest, GateMatrixAcrossVersions) {
    // The minors 5 and 6 on 15 and 26, and 1 and 2 on 27, sit either side of the points where the
    // expected gates change.
    const std::vector<OSVersion> versions{{15, 5}, {15, 6}, {26, 5}, {26, 6}, {27, 1}, {27, 2}, {28, 0}};
    // Columns follow `versions`.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"system:sound", "LHLHVHN"},       {"system:focus", "LHLHMMN"},
        {"system:display", "LHLHVHN"},     {"system:screen-mirroring", "LHLHVHN"},
        {"system:now-playing", "LHLHMMN"}, {"system:user", "LHLHMMN"},
        {"system:spotlight", "LHLHHHN"},   {"system:siri", "LLLLNNN"},
        {"system:wifi", "NNNNHHN"},        {"system:battery", "NNNNHHN"},
        {"system:bluetooth", "NNNNVHN"},
    };
    // The row count is checked first so that all()[row] below stays in range.
    ASSERT_EQ(all().size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row) {
        const Unit& unit = all()[row];
        EXPECT_EQ(unit.id, expected[row].first);
        std::string gates;
        for (const OSVersion& version : versions) {
            // The gate is read through OSVersionFlags, so the minor-dependent results in the
            // matrix come from the flags built here.
            gates += letter(unit.gate(OSVersionFlags(version)));
        }
        EXPECT_EQ(gates, expected[row].second) << unit.id;
    }
}

// Every field is compared on its own, so a failure names the exact field and unit. A whole-value
// comparison follows.
TEST(SystemItemUnitsTest, EveryCellOfTheTable) {
    using G = Gate;
    const std::string cc = "com.apple.controlcenter";
    const std::string mba = "com.apple.MenuBarAgent";
    // Several units have no 27 owner, identifier or module name, and these cells use none.
    const auto none = std::nullopt;
    // Columns in field order: id, owners below 27 and on 27, identifier, name key, symbol, module name,
    // gates on 15, 26 and 27, measured minor, kind on 27, by-host key, immovable majors, never captured.
    // clang-format off
    const std::vector<Unit> expected{
        {"system:sound", cc, mba, "com.apple.menuextra.sound", "system.name.sound", "speaker.wave.2", "Sound",
         G::hideable, G::hideable, G::hideable, 2, Kind27::systemID(5), "Sound", {}, false},
        {"system:focus", cc, mba, "com.apple.menuextra.focusmode", "system.name.focus", "moon.fill",
         "FocusModes", G::hideable, G::hideable, G::macOSHides, 0, Kind27::macOSHides(), "FocusModes", {},
         false},
        {"system:display", cc, mba, "com.apple.menuextra.display", "system.name.display", "display",
         "Display", G::hideable, G::hideable, G::hideable, 2, Kind27::systemID(3), "Display", {}, false},
        {"system:screen-mirroring", cc, mba, "com.apple.menuextra.screen-mirroring",
         "system.name.screenMirroring", "rectangle.on.rectangle", "ScreenMirroring", G::hideable, G::hideable,
         G::hideable, 2, Kind27::systemID(7), "ScreenMirroring", {}, false},
        {"system:now-playing", cc, mba, "com.apple.menuextra.now-playing", "system.name.nowPlaying",
         "play.fill", "NowPlaying", G::hideable, G::hideable, G::macOSHides, 0, Kind27::macOSHides(),
         "NowPlaying", {}, false},
        {"system:user", cc, mba, "com.apple.menuextra.user", "system.name.fastUserSwitching",
         "person.crop.circle", "UserSwitcher", G::hideable, G::hideable, G::macOSHides, 0,
         Kind27::macOSHides(), "UserSwitcher", {}, true},
        {"system:spotlight", "com.apple.Spotlight", "com.apple.campo", none, "system.name.spotlight",
         "magnifyingglass", none, G::hideable, G::hideable, G::hideable, 0, Kind27::app("com.apple.campo"),
         "Spotlight", {}, false},
        {"system:siri", "com.apple.systemuiserver", none, none, "system.name.siri", "waveform", none,
         G::locked, G::locked, G::notOffered, 0, none, none, {MacOSRelease::macOS15}, false},
        {"system:wifi", cc, mba, "com.apple.menuextra.wifi", "system.name.wifi", "wifi", none, G::notOffered,
         G::notOffered, G::hideable, 0, Kind27::systemID(6), none, {}, false},
        {"system:battery", cc, mba, "com.apple.menuextra.battery", "system.name.battery",
         "battery.100percent", none, G::notOffered, G::notOffered, G::hideable, 0, Kind27::systemID(0),
         "Battery", {}, false},
        {"system:bluetooth", cc, mba, "com.apple.menuextra.bluetooth", "system.name.bluetooth", "link", none,
         G::notOffered, G::notOffered, G::hideable, 2, Kind27::systemID(1), "Bluetooth", {}, false},
    };
    // clang-format on
    ASSERT_EQ(all().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Unit& actual = all()[i];
        const Unit& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(actual.id, want.id);
        EXPECT_EQ(actual.ownerBelow27, want.ownerBelow27);
        EXPECT_EQ(actual.owner27, want.owner27);
        EXPECT_EQ(actual.identifier, want.identifier);
        EXPECT_EQ(actual.nameKey, want.nameKey);
        EXPECT_EQ(actual.symbol, want.symbol);
        EXPECT_EQ(actual.moduleName, want.moduleName);
        // Gates are compared through letter so a mismatch prints a readable character.
        EXPECT_EQ(letter(actual.gate15), letter(want.gate15));
        EXPECT_EQ(letter(actual.gate26), letter(want.gate26));
        EXPECT_EQ(letter(actual.gate27), letter(want.gate27));
        EXPECT_EQ(actual.measuredMinor27, want.measuredMinor27);
        // kind27 is checked with == directly instead of through EXPECT_EQ.
        EXPECT_TRUE(actual.kind27 == want.kind27) << "kind27";
        EXPECT_EQ(actual.byHostKey27, want.byHostKey27);
        EXPECT_EQ(actual.immovableOn, want.immovableOn);
        EXPECT_EQ(actual.neverCaptured, want.neverCaptured);
        // This also requires Unit's equality to agree with the field-by-field checks above.
        EXPECT_EQ(actual, want);
    }
}

// Each lambda changes exactly one of the fifteen fields of the sound row to a value that row does
// not hold. For example, owner27 and moduleName are cleared, measuredMinor27 goes from 2 to 3, and
// kind27 goes from systemID(5) to systemID(6).
TEST(SystemItemUnitsTest, UnitsHashByAllFifteenFields) {
    const Unit sound = *unit("system:sound");
    testing::expectEveryFieldTakesPart<Unit>(
        sound, {
                   {"id", [](Unit& u) { u.id = "system:sound2"; }},
                   {"ownerBelow27", [](Unit& u) { u.ownerBelow27 = "com.example"; }},
                   {"owner27", [](Unit& u) { u.owner27.reset(); }},
                   {"identifier", [](Unit& u) { u.identifier = "com.apple.menuextra.other"; }},
                   {"nameKey", [](Unit& u) { u.nameKey = "system.name.other"; }},
                   {"symbol", [](Unit& u) { u.symbol = "speaker"; }},
                   {"moduleName", [](Unit& u) { u.moduleName.reset(); }},
                   {"gate15", [](Unit& u) { u.gate15 = Gate::locked; }},
                   {"gate26", [](Unit& u) { u.gate26 = Gate::locked; }},
                   {"gate27", [](Unit& u) { u.gate27 = Gate::macOSHides; }},
                   {"measuredMinor27", [](Unit& u) { u.measuredMinor27 = 3; }},
                   {"kind27", [](Unit& u) { u.kind27 = Kind27::systemID(6); }},
                   {"byHostKey27", [](Unit& u) { u.byHostKey27 = "Other"; }},
                   {"immovableOn", [](Unit& u) { u.immovableOn = {MacOSRelease::macOS26}; }},
                   {"neverCaptured", [](Unit& u) { u.neverCaptured = true; }},
               });
}

// Lookup is by the exact id string: the upper-case form and an id outside the table both give
// nothing.
TEST(SystemItemUnitsTest, UnitLookupIsExactAndCaseSensitive) {
    ASSERT_TRUE(unit("system:sound"));
    EXPECT_EQ(unit("system:sound")->nameKey, "system.name.sound");
    EXPECT_FALSE(unit("SYSTEM:SOUND"));
    EXPECT_FALSE(unit("system:keyboard"));
}

// matches takes records of key, owner and identifier, and no version. The owner is compared
// without case, so "COM.APPLE.SPOTLIGHT" still matches. The identifier is compared exactly.
// Spotlight needs an empty identifier, so "x" fails, and siri matches with none. Two records for
// one unit both become ambiguous, while records for other units stay single matches.
TEST(SystemItemUnitsTest, RecognisesReadItems) {
    struct Case {
        std::string name;
        std::vector<Record> records;
        // Records that are not recognised are absent from the expected map rather than mapped to a
        // no-match value.
        std::map<std::string, Match> expected;
    };
    const std::vector<Case> cases{
        {"one sound record",
         {{"k1", "com.apple.controlcenter", "com.apple.menuextra.sound"}},
         {{"k1", Match::unit("system:sound")}}},
        {"two sound records are ambiguous",
         {{"k1", "com.apple.controlcenter", "com.apple.menuextra.sound"},
          {"k2", "com.apple.controlcenter", "com.apple.menuextra.sound"}},
         {{"k1", Match::ambiguous("system:sound")}, {"k2", Match::ambiguous("system:sound")}}},
        {"spotlight in capitals with an empty identifier",
         {{"k1", "COM.APPLE.SPOTLIGHT", ""}},
         {{"k1", Match::unit("system:spotlight")}}},
        {"spotlight with an identifier matches nothing", {{"k1", "com.apple.Spotlight", "x"}}, {}},
        {"siri without identifier",
         {{"k1", "com.apple.systemuiserver", std::nullopt}},
         {{"k1", Match::unit("system:siri")}}},
        {"identifier compared exactly", {{"k1", "com.apple.controlcenter", "COM.APPLE.MENUEXTRA.SOUND"}}, {}},
        {"no owner", {{"k1", std::nullopt, "com.apple.menuextra.sound"}}, {}},
        {"wifi is not recognised below 27",
         {{"k1", "com.apple.controlcenter", "com.apple.menuextra.wifi"}},
         {}},
        {"other units do not disturb a single match",
         {{"k1", "com.apple.controlcenter", "com.apple.menuextra.sound"},
          {"k2", "com.apple.controlcenter", "com.apple.menuextra.display"}},
         {{"k1", Match::unit("system:sound")}, {"k2", Match::unit("system:display")}}},
    };
    // The case name is streamed so a failure says which scenario broke.
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.records), c.expected) << c.name;
    }
}

// unitID compares the owner without case: "com.apple.menubaragent" on 27 gives sound. The 27 owner
// names wifi only on 27. The com.apple.campo owner names spotlight on 15 and 27 and ignores the
// identifier. The com.apple.Spotlight owner without an identifier, and siri's owner on 26, give
// nothing. On 28 every case gives nothing.
TEST(SystemItemUnitsTest, NamesUnitsByOwnerAndIdentifier) {
    struct Case {
        std::optional<std::string> owner;
        std::optional<std::string> identifier;
        int major;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"com.apple.MenuBarAgent", "com.apple.menuextra.wifi", 15, std::nullopt},
        {"com.apple.MenuBarAgent", "com.apple.menuextra.wifi", 27, "system:wifi"},
        {"com.apple.menubaragent", "com.apple.menuextra.sound", 27, "system:sound"},
        {"com.apple.controlcenter", "com.apple.menuextra.sound", 15, "system:sound"},
        {"com.example.app", "com.apple.menuextra.sound", 15, std::nullopt},
        {"com.apple.campo", std::nullopt, 15, "system:spotlight"},
        {"COM.APPLE.CAMPO", "anything", 27, "system:spotlight"},
        {"com.apple.Spotlight", std::nullopt, 15, std::nullopt},
        {"com.apple.systemuiserver", std::nullopt, 26, std::nullopt},
        {"com.apple.controlcenter", std::nullopt, 15, std::nullopt},
        {std::nullopt, "com.apple.menuextra.sound", 15, std::nullopt},
        {"com.apple.controlcenter", "com.apple.menuextra.sound", 28, std::nullopt},
        {"com.apple.campo", std::nullopt, 28, std::nullopt},
    };
    for (const Case& c : cases) {
        // The version is built with minor and patch 0.
        EXPECT_EQ(unitID(c.owner, c.identifier, OSVersionFlags(OSVersion{c.major, 0, 0})), c.expected)
            << c.owner.value_or("-") << " " << c.identifier.value_or("-") << " " << c.major;
    }
}

// Each VisibilityDefault holds a domain, a flag and a key. On 27 the key equals the unit's
// byHostKey27, as with "Sound" and "Battery", with the flag set. Wifi has no byHostKey27 and gets
// none. On 26 the keys take the "NSStatusItem VisibleCC " form with the flag clear. Only 15 has a
// legacy default, and siri has one only on 26, in its own domain. On 28 there are none.
TEST(SystemItemUnitsTest, VisibilityDefaults) {
    struct Case {
        std::string unitID;
        int major;
        std::optional<VisibilityDefault> current;
        std::optional<VisibilityDefault> legacy;
    };
    const std::string cc = "com.apple.controlcenter";
    const std::vector<Case> cases{
        {"system:sound", 15, VisibilityDefault{cc, true, "Sound"},
         VisibilityDefault{cc, false, "NSStatusItem Visible Sound"}},
        {"system:sound", 26, VisibilityDefault{cc, false, "NSStatusItem VisibleCC Sound"}, std::nullopt},
        {"system:sound", 27, VisibilityDefault{cc, true, "Sound"}, std::nullopt},
        {"system:spotlight", 15,
         VisibilityDefault{"com.apple.Spotlight", false, "NSStatusItem Visible Item-0"},
         VisibilityDefault{"com.apple.Spotlight", false, "NSStatusItem Visible Item-0"}},
        {"system:spotlight", 26,
         VisibilityDefault{"com.apple.Spotlight", false, "NSStatusItem VisibleCC Item-0"}, std::nullopt},
        {"system:siri", 15, std::nullopt, std::nullopt},
        {"system:siri", 26, VisibilityDefault{"com.apple.Siri", false, "StatusMenuVisible"}, std::nullopt},
        {"system:siri", 27, std::nullopt, std::nullopt},
        {"system:wifi", 15, std::nullopt, std::nullopt},
        {"system:wifi", 27, std::nullopt, std::nullopt},
        {"system:battery", 26, std::nullopt, std::nullopt},
        {"system:battery", 27, VisibilityDefault{cc, true, "Battery"}, std::nullopt},
        {"system:sound", 28, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Every unitID in the table is in all(), so dereferencing the lookup is valid here.
        const Unit u = *unit(c.unitID);
        const OSVersionFlags flags(OSVersion{c.major, 0, 0});
        EXPECT_EQ(visibilityDefault(u, flags), c.current) << c.unitID << " " << c.major;
        EXPECT_EQ(legacyVisibilityDefault(u, flags), c.legacy) << c.unitID << " " << c.major;
    }
}

// Only the user identifier under a known owner is never captured. The owner is compared without
// case, and a missing owner or identifier gives false.
TEST(SystemItemUnitsTest, OnlyFastUserSwitchingIsNeverCaptured) {
    EXPECT_TRUE(isNeverCaptured("com.apple.controlcenter", "com.apple.menuextra.user"));
    EXPECT_TRUE(isNeverCaptured("COM.APPLE.MENUBARAGENT", "com.apple.menuextra.user"));
    EXPECT_FALSE(isNeverCaptured("com.apple.controlcenter", "com.apple.menuextra.sound"));
    EXPECT_FALSE(isNeverCaptured("com.example.app", "com.apple.menuextra.user"));
    EXPECT_FALSE(isNeverCaptured(std::nullopt, "com.apple.menuextra.user"));
    EXPECT_FALSE(isNeverCaptured("com.apple.controlcenter", std::nullopt));
}

// readsAreTrusted needs a non-empty owner list with no pid 0, and at least two reads strictly
// after the move. It also needs no read after the move to list an owner as unanswered. Reads
// before the move are ignored, including unanswered ones.
TEST(SystemItemUnitsTest, ReadsAreTrustedOnlyAfterTwoAnsweredReads) {
    // The move happens 1000 seconds after the reference date, and the reads fall one second before
    // it or one to three seconds after.
    const Date move = Date::fromTimeIntervalSinceReferenceDate(1000);
    const StableRead before{move - seconds(1), {}};
    const StableRead first{move + seconds(1), {}};
    const StableRead second{move + seconds(2), {}};
    // The list in a StableRead holds pids that did not answer that read. Here 41 is listed three
    // seconds after the move.
    const StableRead busy{move + seconds(3), {41}};
    struct Case {
        std::string name;
        std::vector<pid_t> pids;
        std::vector<StableRead> reads;
        bool expected;
    };
    const std::vector<Case> cases{
        {"two reads after", {41, 42}, {first, second}, true},
        {"one read after", {41}, {before, first}, false},
        {"a read at the instant does not count", {41}, {StableRead{move, {}}, first}, false},
        {"an owner that was not running", {41, 0}, {first, second}, false},
        {"no owners", {}, {first, second}, false},
        {"an owner did not answer", {41}, {first, second, busy}, false},
        {"another process did not answer", {42}, {first, second, busy}, true},
        {"an unanswered read before the move does not count",
         {41},
         {StableRead{move - seconds(1), {41}}, first, second},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readsAreTrusted(c.pids, c.reads, move), c.expected) << c.name;
    }
}

// The half second checks that "at" keeps its fraction when encoded as seconds since the reference
// date.
TEST(SystemItemUnitsTest, MoveRoundTripsThroughJSON) {
    const Move move{"system:sound", Date::fromTimeIntervalSinceReferenceDate(790'000'000.5), "1", {501, 0}};
    const Json json = move.toJSON();
    EXPECT_DOUBLE_EQ(json.at("at").get<double>(), 790'000'000.5);
    EXPECT_EQ(Move::fromJSON(json), move);
}

// Decoding must fail on a missing key, a non-number at, a pid of 4294967296 (one past the largest
// 32-bit unsigned value), a fractional pid, and JSON that is an array rather than an object.
TEST(SystemItemUnitsTest, MoveDecodingRejectsIncompleteOrMistypedObjects) {
    const Json complete =
        Move{"system:sound", Date::fromTimeIntervalSinceReferenceDate(10), "(missing)", {7}}.toJSON();
    // Each key is removed alone from an otherwise complete object, so every one of the four keys
    // is shown to be required.
    for (const char* key : {"unitID", "at", "toggleBefore", "ownerPIDs"}) {
        Json missing = complete;
        missing.erase(key);
        EXPECT_FALSE(Move::fromJSON(missing)) << key;
    }
    Json wrongAt = complete;
    wrongAt["at"] = "yesterday";
    EXPECT_FALSE(Move::fromJSON(wrongAt));
    Json hugePID = complete;
    hugePID["ownerPIDs"] = Json::array({4'294'967'296LL});
    EXPECT_FALSE(Move::fromJSON(hugePID));
    Json fractionalPID = complete;
    fractionalPID["ownerPIDs"] = Json::array({1.5});
    EXPECT_FALSE(Move::fromJSON(fractionalPID));
    // A top-level array, not an object, must also be rejected.
    EXPECT_FALSE(Move::fromJSON(Json::array()));
}

}  // namespace system_item_units_test
}  // namespace
}  // namespace ombrix
