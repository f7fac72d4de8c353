/*
 * Tests for PropertyListValue, a tagged value of eight kinds, and its JSON form. Typed views
 * answer only for their own kind, except that asReal widens an integer. Kinds stay distinct in
 * comparison. Data, dates and non-finite reals are written as single-key tag objects. A dictionary
 * that could be mistaken for a tag is wrapped in "$dictionary". The reader is lenient: it drops
 * nulls inside containers, keeps malformed tags as ordinary dictionaries, and refuses date numbers
 * that would not read back exactly. Dates are held to the microsecond by storedForm.
 */
#include "runtime/property_list.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/json.h"

namespace ombrix {
namespace {
namespace property_list_test {

// 2026-01-15T09:00:00.123Z
const Date kDate = Date::fromTimeIntervalSince1970(1'768'467'600) + std::chrono::milliseconds(123);

// Writes the value to sorted compact JSON text, parses that text and converts it back. A failed
// step is recorded as a test failure, and the value then comes back default-constructed so the
// caller's comparison fails instead of crashing.
PropertyListValue roundTrip(const PropertyListValue& value) {
    auto parsed = parseJson(dumpCompactSorted(toJson(value)));
    EXPECT_TRUE(parsed.has_value());
    auto back = propertyListFromJson(*parsed);
    EXPECT_TRUE(back.has_value());
    return back.value_or(PropertyListValue());
}

TEST(PropertyListTest, TypedViewsOfAnotherKindGiveNone) {
    struct Case {
        const char* name;
        PropertyListValue value;
        bool isBool, isInteger, isReal, isString, isData, isDate, isArray, isDictionary;
    };
    // Each row marks which of the eight typed views should give a value for that kind.
    const std::vector<Case> cases = {
        {"bool", true, true, false, false, false, false, false, false, false},
        {"integer", 1, false, true, true, false, false, false, false, false},  // asReal widens an integer
        {"real", 1.0, false, false, true, false, false, false, false, false},
        {"string", "1", false, false, false, true, false, false, false, false},
        {"data", Data{1}, false, false, false, false, true, false, false, false},
        {"date", kDate, false, false, false, false, false, true, false, false},
        {"array", PropertyListArray{true}, false, false, false, false, false, false, true, false},
        {"dictionary", PropertyListDictionary{{"a", 1}}, false, false, false, false, false, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asBool().has_value(), c.isBool);
        EXPECT_EQ(c.value.asInteger().has_value(), c.isInteger);
        EXPECT_EQ(c.value.asReal().has_value(), c.isReal);
        EXPECT_EQ(c.value.asString().has_value(), c.isString);
        EXPECT_EQ(c.value.asData().has_value(), c.isData);
        EXPECT_EQ(c.value.asDate().has_value(), c.isDate);
        EXPECT_EQ(c.value.asArray().has_value(), c.isArray);
        EXPECT_EQ(c.value.asDictionary().has_value(), c.isDictionary);
    }
}

TEST(PropertyListTest, KindsStayDistinctInComparison) {
    // Equal numbers of different kinds differ: comparison checks the kind before the value.
    EXPECT_NE(PropertyListValue(1), PropertyListValue(1.0));
    EXPECT_NE(PropertyListValue(true), PropertyListValue(1));
    EXPECT_NE(PropertyListValue("1"), PropertyListValue(1));
    EXPECT_EQ(PropertyListValue(PropertyListArray{1, "a"}), PropertyListValue(PropertyListArray{1, "a"}));
}

TEST(PropertyListTest, JsonForm) {
    struct Case {
        PropertyListValue value;
        std::string json;
    };
    // Reals always keep a decimal point, so 1.0 does not read back as an integer; dates are
    // seconds from the reference date; dictionary keys come out sorted; a dictionary whose only
    // key is a tag is wrapped.
    const std::vector<Case> cases = {
        {true, "true"},
        {int64_t{-42}, "-42"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {"Ayarlar ⌘", "\"Ayarlar ⌘\""},
        {Data{'f', 'o', 'o'}, R"({"$data":"Zm9v"})"},
        {Date::fromTimeIntervalSinceReferenceDate(1.5), R"({"$date":1.5})"},
        {std::numeric_limits<double>::infinity(), R"({"$real":"inf"})"},
        {PropertyListArray{1, "a"}, R"([1,"a"])"},
        {PropertyListDictionary{{"b", 1}, {"a", false}}, R"({"a":false,"b":1})"},
        {PropertyListDictionary{{"$data", "not bytes"}}, R"({"$dictionary":{"$data":"not bytes"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dumpCompactSorted(toJson(c.value)), c.json);
    }
}

TEST(PropertyListTest, EveryKindRoundTrips) {
    // These include dictionaries whose keys look like tags; each must come back as a dictionary
    // and not as the tagged kind.
    const std::vector<PropertyListValue> values = {
        false,
        std::numeric_limits<int64_t>::min(),
        1.0,
        -0.25,
        1e300,
        -std::numeric_limits<double>::infinity(),
        "",
        Data{},
        Data{0, 255, 10},
        kDate,
        Date::fromTimeIntervalSince1970(-86'400.5),
        PropertyListArray{},
        PropertyListDictionary{},
        PropertyListDictionary{{"$date", 3}},
        PropertyListDictionary{{"$dictionary", PropertyListDictionary{{"$real", "inf"}}}},
        PropertyListDictionary{{"$data", "x"}, {"other", 1}},
        PropertyListArray{PropertyListDictionary{{"nested", PropertyListArray{Data{1}, kDate, 2.0}}}},
    };
    for (const auto& value : values) {
        EXPECT_EQ(roundTrip(value), value) << dumpCompactSorted(toJson(value));
    }
    // NaN is checked by isnan as well, beyond the stored-form equality used above.
    EXPECT_TRUE(std::isnan(*roundTrip(std::numeric_limits<double>::quiet_NaN()).asReal()));
}

TEST(PropertyListTest, DateKeepsMilliseconds) {
    // The milliseconds of kDate must survive the trip through JSON.
    auto back = roundTrip(kDate).asDate();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->iso8601(), "2026-01-15T09:00:00.123Z");
    EXPECT_EQ(*back, kDate);
}

// Dates are read from files anyone may write: each number is the date it names, written back as the same
// number, or it is refused and stays an ordinary dictionary.
TEST(PropertyListTest, StoredDatesAreReadExactlyOrRefused) {
    struct Case {
        std::string json;
        std::optional<std::string> iso8601;  // none: refused
    };
    // Numbers inside the accepted range read as dates and must print back to the same text;
    // numbers just past either end, or far past it, are refused.
    const std::vector<Case> cases = {
        {R"({"$date":3000000002.371997})", "2096-01-25T05:20:02.371Z"},
        {R"({"$date":8245064836.854775})", "2262-04-11T23:47:16.854Z"},
        {R"({"$date":-9007199254.740992})", "1715-07-30T00:12:25.259Z"},
        {R"({"$date":-8600000000.123457})", "1728-06-23T23:06:39.876Z"},
        {R"({"$date":8300000000})", std::nullopt},
        {R"({"$date":8245064836.854776})", std::nullopt},
        {R"({"$date":-9007199254.740993})", std::nullopt},
        {R"({"$date":-1e300})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = parseJson(c.json);
        ASSERT_TRUE(parsed.has_value()) << c.json;
        auto value = propertyListFromJson(*parsed);
        ASSERT_TRUE(value.has_value()) << c.json;
        // A refused number is not a date: the object stays a dictionary holding its "$date" key.
        if (!c.iso8601) {
            EXPECT_FALSE(value->asDate().has_value()) << c.json;
            EXPECT_TRUE(value->asDictionary().has_value()) << c.json;
            continue;
        }
        ASSERT_TRUE(value->asDate().has_value()) << c.json;
        EXPECT_EQ(value->asDate()->iso8601(), *c.iso8601) << c.json;
        EXPECT_EQ(dumpCompactSorted(toJson(*value)), c.json);
        EXPECT_EQ(roundTrip(*value), *value) << c.json;
    }
}

TEST(PropertyListTest, DatesAreStoredOnTheirMicrosecond) {
    // 1,499 ns past kDate is stored as kDate plus 1 µs; the round trip gives that stored form too.
    const Date withNanoseconds = kDate + std::chrono::nanoseconds(1'499);
    const PropertyListValue stored = storedForm(withNanoseconds);
    EXPECT_EQ(stored, PropertyListValue(kDate + std::chrono::microseconds(1)));
    EXPECT_EQ(roundTrip(withNanoseconds), stored);
    // storedForm applies inside arrays as well.
    EXPECT_EQ(storedForm(PropertyListArray{withNanoseconds}), PropertyListValue(PropertyListArray{stored}));
    // The smallest Duration is clamped to the earliest date the reader accepts, the same bound as
    // the lowest accepted case above.
    EXPECT_EQ(storedForm(Date{Duration::min()}).asDate(),
              Date::fromTimeIntervalSinceReferenceDate(-9'007'199'254.740992));
}

// Reals compare as they are written: "nan" equals "nan", "-0.0" is not "0.0".
TEST(PropertyListTest, RealsCompareAsStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaNs compare equal to each other whatever their sign bit, in line with the rule stated
    // above.
    EXPECT_EQ(PropertyListValue(nan), PropertyListValue(-nan));
    EXPECT_EQ(PropertyListValue(PropertyListDictionary{{"k", nan}}),
              PropertyListValue(PropertyListDictionary{{"k", nan}}));
    EXPECT_NE(PropertyListValue(nan), PropertyListValue(0.0));
    // The sign of zero counts in comparison and survives a round trip.
    EXPECT_NE(PropertyListValue(-0.0), PropertyListValue(0.0));
    EXPECT_EQ(roundTrip(-0.0), PropertyListValue(-0.0));
}

// A dictionary with one tag-like key is written wrapped, one level deeper: nesting read from a file must
// still fit a file when written.
TEST(PropertyListTest, WhatIsReadCanBeWrittenAndReadBack) {
    std::string nested;
    // Builds 300 nested single-key "$date" objects around 1. Only the innermost reads as a date;
    // each outer one stays a dictionary, which is wrapped when written, so the written text nests
    // deeper than the text that was read.
    for (int i = 0; i < 300; ++i) {
        nested += R"({"$date":)";
    }
    nested += "1" + std::string(300, '}');
    auto parsed = parseJson(nested);
    ASSERT_TRUE(parsed.has_value());
    auto value = propertyListFromJson(*parsed);
    ASSERT_TRUE(value.has_value());
    auto written = parseJson(dumpCompactSorted(toJson(*value)));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(propertyListFromJson(*written), value);
}

TEST(PropertyListTest, LenientReading) {
    struct Case {
        std::string json;
        std::optional<PropertyListValue> value;
    };
    // A top-level null is refused, while nulls inside containers are dropped. Malformed tags and a
    // date number out of range stay dictionaries. An integer too big for int64 becomes a real, and
    // int64 max stays an integer.
    const std::vector<Case> cases = {
        {"null", std::nullopt},
        {"[1,null,2]", PropertyListArray{1, 2}},
        {R"({"a":null,"b":1})", PropertyListDictionary{{"b", 1}}},
        {R"({"$data":"!!"})", PropertyListDictionary{{"$data", "!!"}}},
        {R"({"$date":"yesterday"})", PropertyListDictionary{{"$date", "yesterday"}}},
        {R"({"$date":1e300})", PropertyListDictionary{{"$date", 1e300}}},
        {R"({"$real":"big"})", PropertyListDictionary{{"$real", "big"}}},
        {R"({"$date":0})", Date::fromTimeIntervalSinceReferenceDate(0)},
        {"18446744073709551615", 18446744073709551615.0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) {
        auto parsed = parseJson(c.json);
        ASSERT_TRUE(parsed.has_value()) << c.json;
        EXPECT_EQ(propertyListFromJson(*parsed), c.value) << c.json;
    }
}

}  // namespace property_list_test
}  // namespace
}  // namespace ombrix
