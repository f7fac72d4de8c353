/*
 * Checks how PanelConfigCoding turns a panel document into JSON bytes and back. encoded writes a
 * document, and decode reads optional bytes as Missing, Unreadable or Decoded, the last carrying
 * the document and whether its version is newer. The tests fix the default document's exact bytes
 * and round-trip normalised documents. They feed damaged JSON to show that each bad key falls back
 * to its default alone. They also show that a non-finite number makes the encoder write a bare
 * fallback document, which normalising first avoids.
 */
#include "config/panel_config_coding.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "panel_document_fixtures.h"

namespace ombrix {
namespace {
namespace panel_config_coding_test {

using PanelConfigCoding::decode;
using PanelConfigCoding::Decoded;
using PanelConfigCoding::encoded;
using PanelConfigCoding::Loaded;
using PanelConfigCoding::Missing;
using PanelConfigCoding::Unreadable;
using testing::bytes;
using testing::decodedText;
using testing::group;
using testing::rgb;
using testing::richDocument;
using testing::text;

// Values JSON cannot hold, used to damage numeric fields.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PanelConfigCodingTest, DefaultDocumentHasItsGoldenEncoding) {
    // Keys are written sorted at every level, and the default document's bytes hold no theme,
    // notifications, new-apps group or fixed grid.
    EXPECT_EQ(
        text(encoded(PanelConfig::defaultDocument())),
        R"({"appOverrides":{},"filtersWhileTyping":true,)"
        R"("layout":{"cellSize":"medium","overflow":"scrollVertical","pageAxis":"horizontal","style":"grid"},)"
        R"("ombrixs":[{"entries":[],"id":"main","shortcut":{"kind":"standard"},"sort":"alphabetical"}],)"
        R"("presentation":"separateIcons","showsAddCell":true,"version":1})");
}

TEST(PanelConfigCodingTest, NormalisedDocumentsSurviveAnEncodingUnchanged) {
    for (const PanelConfig& config : {PanelConfig::defaultDocument(), richDocument()}) {
        // Only a document already equal to its normalised form is expected back unchanged, and not
        // marked as newer.
        ASSERT_EQ(config, config.normalized());
        EXPECT_EQ(decode(encoded(config)), Loaded(Decoded{config, false}));
    }
}

TEST(PanelConfigCodingTest, EqualDocumentsGiveEqualData) {
    PanelConfig a = richDocument();
    PanelConfig b = richDocument();
    b.appOverrides.clear();
    // Re-inserting the overrides in reverse order gives b the same content built another way, so
    // the bytes must not depend on insertion order.
    for (auto it = a.appOverrides.rbegin(); it != a.appOverrides.rend(); ++it) {
        b.appOverrides.insert(*it);
    }
    EXPECT_EQ(encoded(a), encoded(b));
}

TEST(PanelConfigCodingTest, OnlyAJsonObjectIsADocument) {
    struct Case {
        std::optional<std::string> stored;
        Loaded expected;
    };
    // Only one complete JSON object decodes, and an empty object reads as the default document; no
    // data at all is Missing rather than Unreadable.
    const Case cases[] = {
        {std::nullopt, Missing{}},
        {"", Unreadable{}},
        {"null", Unreadable{}},
        {"[]", Unreadable{}},
        {"5", Unreadable{}},
        {R"("text")", Unreadable{}},
        {"true", Unreadable{}},
        {"not json at all", Unreadable{}},
        {R"({"version": 1)", Unreadable{}},
        {R"({} trailing)", Unreadable{}},
        {"{}", Decoded{PanelConfig::defaultDocument(), false}},
    };
    for (const Case& c : cases) {
        std::optional<Data> data;
        // An absent string stays absent data, so the Missing case stays apart from the empty-bytes
        // case.
        if (c.stored) {
            data = bytes(*c.stored);
        }
        EXPECT_EQ(decode(data), c.expected) << c.stored.value_or("(nothing stored)");
    }
}

TEST(PanelConfigCodingTest, VersionDecidesWhetherTheDocumentIsNewer) {
    struct Case {
        const char* stored;
        int64_t version;
        bool isNewer;
    };
    // Only an integer above 1 is kept and marks the document newer; anything else, a string, a
    // fraction or null included, reads as version 1.
    const Case cases[] = {
        {R"({"version": 2})", 2, true},    {R"({"version": 7})", 7, true},
        {R"({"version": 1})", 1, false},   {R"({"version": 0})", 1, false},
        {R"({"version": -3})", 1, false},  {R"({"version": "2"})", 1, false},
        {R"({"version": 2.5})", 1, false}, {R"({"version": null})", 1, false},
    };
    for (const Case& c : cases) {
        Decoded decoded = decodedText(c.stored);
        EXPECT_EQ(decoded.config.version, c.version) << c.stored;
        EXPECT_EQ(decoded.isNewer, c.isNewer) << c.stored;
        // With the version reset, the rest must equal the default document, so a lone version key
        // changes nothing else.
        PanelConfig rest = decoded.config;
        rest.version = 1;
        EXPECT_EQ(rest, PanelConfig::defaultDocument()) << c.stored;
    }
}

// What damaged stored documents read as: each case changes the default document into what is expected.
TEST(PanelConfigCodingTest, DamagedKeysReadAsTheirDefaultsOneByOne) {
    struct Case {
        const char* name;
        const char* stored;
        std::function<void(PanelConfig&)> expect;
    };
    // Used where the damaged document should read exactly as the default.
    const auto nothing = [](PanelConfig&) {};
    const Case cases[] = {
        {"every top-level key of the wrong type",
         R"({"version": "1", "ombrixs": 5, "layout": "grid", "theme": [], "presentation": 3,
             "showsAddCell": "no", "filtersWhileTyping": 0, "newAppsOmbrixID": 7, "appOverrides": [],
             "notifications": true})",
         nothing},
        {"null reads as missing",
         R"({"ombrixs": null, "layout": null, "theme": null, "showsAddCell": null, "notifications": null})",
         nothing},
        {"enumeration strings that name no case, letter case included",
         R"({"presentation": "TabStrip", "layout": {"style": "List", "overflow": "paged",
             "pageAxis": "diagonal", "cellSize": "huge"},
             "ombrixs": [{"id": "main", "sort": "random", "shortcut": {"kind": "Custom"},
                          "icon": {"kind": "sticker", "value": "x"}}]})",
         [](PanelConfig& c) {
             // The unknown icon kind reads as automatic but keeps its value; the other unknown
             // names, and a mismatch in letter case, leave their defaults.
             c.ombrixs[0].icon = IconChoice{IconChoice::Kind::automatic, "x"};
         }},
        {"a good key beside bad ones keeps its value",
         R"({"showsAddCell": false, "filtersWhileTyping": "false", "presentation": "tabStrip"})",
         [](PanelConfig& c) {
             // The string "false" for filtersWhileTyping is ignored, so it stays true while the
             // two well-typed keys take effect.
             c.showsAddCell = false;
             c.presentation = PanelPresentation::tabStrip;
         }},
        {"bad groups among good ones",
         R"({"ombrixs": [3, "work", {"id": "work", "entries": ["a", 3, null, "b"]}, []]})",
         [](PanelConfig& c) {
             // Non-object groups and non-string entries are dropped; since no main group was read,
             // the default main comes first and work follows it.
             c.ombrixs.push_back(group("work", {"a", "b"}));
         }},
        {"groups that are not an array keep the default group", R"({"ombrixs": {"id": "work"}})", nothing},
        {"an empty group list gets the main group", R"({"ombrixs": []})", nothing},
        {"a group with only entries goes into main", R"({"ombrixs": [{"entries": ["com.example.a"]}]})",
         [](PanelConfig& c) { c.ombrixs[0].entries = {"com.example.a"}; }},
        {"a fixed grid without rows reads as none",
         R"({"layout": {"style": "list", "fixedGrid": {"columns": 3}}})",
         [](PanelConfig& c) { c.layout.style = PanelStyle::list; }},
        {"a grid number beyond 64 bits reads as none",
         R"({"layout": {"fixedGrid": {"columns": 99999999999999999999, "rows": 2}}})", nothing},
        {"a grid number without a fraction counts as an integer",
         R"({"layout": {"fixedGrid": {"columns": 3.0, "rows": 2}}})",
         [](PanelConfig& c) {
             // A whole-valued 3.0 reads as the integer 3.
             c.layout.fixedGrid = GridShape{3, 2};
         }},
        {"overrides that are not objects are dropped alone",
         R"({"appOverrides": {"a": 5, "b": {"label": "Mail"}, "c": null}})",
         [](PanelConfig& c) {
             // Only the object override for b survives; the number and the null beside it are
             // dropped.
             AppOverride b;
             b.label = "Mail";
             c.appOverrides["b"] = b;
         }},
        {"a label is read cleaned: a mark after a tab goes with the tab",
         R"({"appOverrides": {"b": {"label": "a\t\u0301"}}})",
         [](PanelConfig& c) {
             // Label cleaning removes the tab together with the combining mark that follows it,
             // leaving "a".
             AppOverride b;
             b.label = "a";
             c.appOverrides["b"] = b;
         }},
        {"an unknown reaction and a fractional reveal time read as absent",
         R"({"appOverrides": {"a": {"badge": {"showsDot": false, "reaction": "shout", "revealSeconds": 1.5}}}})",
         [](PanelConfig& c) {
             // showsDot is kept, while the unknown reaction and the fractional revealSeconds
             // become absent.
             AppOverride a;
             a.badge = BadgeSetting{false, std::nullopt, std::nullopt, std::nullopt};
             c.appOverrides["a"] = a;
         }},
        {"colours, points and opacities each read by their own rules",
         R"({"theme": {"preset": "custom",
             "gradient": [{"red": 0, "green": 0, "blue": 0}, 7, {"red": 1, "green": 1}],
             "freeform": [{"color": {"red": 1, "green": 0, "blue": 0}}, {"color": {"red": 1, "green": 0}}, 4],
             "tint": {"red": "1", "green": 0, "blue": 0},
             "customOpacities": [0.5, "x"]}})",
         [](PanelConfig& c) {
             // A non-object or a colour missing a channel is dropped from the gradient and
             // freeform lists. The kept point takes position 0.5, 0.5. The tint with a string
             // channel is absent, and one bad opacity spoils the whole opacity list.
             ThemeChoice theme;
             theme.preset = "custom";
             theme.gradient = std::vector<RGBAColor>{rgb(0, 0, 0)};
             theme.freeform = std::vector<FreeformPoint>{{rgb(1, 0, 0), 0.5, 0.5}};
             c.theme = theme;
         }},
        {"adjustments keep only readable, tuned pairs",
         R"({"theme": {"preset": "frost", "adjustments": {"frost": {"frost": "x", "tint": 0.5}, "clear": 3}}})",
         [](PanelConfig& c) {
             // Inside frost only the 0.5 tint survives, since "x" is not a number, and the
             // non-object clear entry is dropped.
             ThemeChoice theme;
             theme.preset = "frost";
             theme.adjustments = std::map<std::string, ThemeAdjustment>{
                 {"frost", {std::nullopt, std::nullopt, std::nullopt, 0.5}}};
             c.theme = theme;
         }},
        {"adjustments that are not an object read as absent",
         R"({"theme": {"preset": "frost", "adjustments": [1]}})",
         [](PanelConfig& c) {
             // The preset is still read even though its adjustments are not.
             ThemeChoice theme;
             theme.preset = "frost";
             c.theme = theme;
         }},
        {"notifications with only an unknown indicator are the defaults",
         R"({"notifications": {"indicator": "blinking"}})", nothing},
        {"notifications keep what they can read",
         R"({"notifications": {"indicator": "count", "showsCellDots": "yes", "briefSeconds": "10"}})",
         [](PanelConfig& c) {
             // The string values for showsCellDots and briefSeconds are ignored; the readable
             // indicator alone differs from the defaults, so settings are stored here unlike the
             // case before.
             NotificationSettings n;
             n.indicator = ChevronIndicator::count;
             c.notifications = n;
         }},
        {"a number too large for a double spoils only its own key",
         R"({"showsAddCell": false, "theme": {"preset": "frost", "glassOpacity": 1e400},
             "ombrixs": [{"id": "main", "entries": ["a", -1E+999, "b"]}]})",
         [](PanelConfig& c) {
             // 1e400 and -1E+999 overflow a double, yet the document still decodes: the glass
             // opacity and the bad entry are dropped while showsAddCell and the preset stay.
             c.showsAddCell = false;
             ThemeChoice theme;
             theme.preset = "frost";
             c.theme = theme;
             c.ombrixs[0].entries = {"a", "b"};
         }},
        {"strings that look like large numbers are kept",
         R"({"newAppsOmbrixID": "1e400", "layout": {"fixedGrid": {"columns": 1e999, "rows": 2}}})",
         [](PanelConfig& c) { c.newAppsOmbrixID = "1e400"; }},
        {"unknown keys are ignored at every level",
         R"({"future": {"x": 1}, "ombrixs": [{"id": "main", "colour": "red"}], "layout": {"zoom": 2}})",
         nothing},
    };
    for (const Case& c : cases) {
        // Each expectation starts from the default document and applies the case's edit.
        PanelConfig expected = PanelConfig::defaultDocument();
        c.expect(expected);
        Decoded decoded = decodedText(c.stored);
        EXPECT_EQ(decoded.config, expected) << c.name;
        EXPECT_FALSE(decoded.isNewer) << c.name;
        // Encoding and decoding the result again must give the same result, so a document read
        // this way survives the next save.
        EXPECT_EQ(decode(encoded(decoded.config)), Loaded(decoded)) << c.name << ": read again";
    }
}

TEST(PanelConfigCodingTest, ShortcutReadsAsStandardUnlessItIsAReadableNoneOrCustom) {
    struct Case {
        const char* stored;
        ShortcutChoice expected;
    };
    // A custom shortcut needs both keyCode and modifiers as integers from 0 to 4294967295, and
    // none ignores extra keys; anything else, a bare string included, reads as standard.
    const Case cases[] = {
        {R"({"kind": "custom", "keyCode": 2, "modifiers": 6400})", ShortcutChoice::custom({2, 6400})},
        {R"({"kind": "custom", "keyCode": 4294967295, "modifiers": 0})",
         ShortcutChoice::custom({4294967295u, 0})},
        {R"({"kind": "none"})", ShortcutChoice::none()},
        {R"({"kind": "none", "keyCode": 2, "modifiers": 6400})", ShortcutChoice::none()},
        {R"({"kind": "custom", "keyCode": 2})", ShortcutChoice::standard()},
        {R"({"kind": "custom", "keyCode": 2, "modifiers": -1})", ShortcutChoice::standard()},
        {R"({"kind": "custom", "keyCode": 4294967296, "modifiers": 0})", ShortcutChoice::standard()},
        {R"({"kind": "Custom", "keyCode": 2, "modifiers": 6400})", ShortcutChoice::standard()},
        {R"({"kind": 1})", ShortcutChoice::standard()},
        {R"("none")", ShortcutChoice::standard()},
    };
    for (const Case& c : cases) {
        // Each shortcut is placed in a main group, so only its own reading is tested.
        const std::string stored =
            std::string(R"({"ombrixs": [{"id": "main", "shortcut": )") + c.stored + "}]}";
        EXPECT_EQ(decodedText(stored).config.ombrixs.front().shortcut, c.expected) << c.stored;
    }
}

TEST(PanelConfigCodingTest, ShortcutIsWrittenFlat) {
    PanelConfig config;
    config.ombrixs.front().shortcut = ShortcutChoice::custom({2, 6400});
    // kind, keyCode and modifiers sit side by side in one object in sorted key order, with the
    // custom values not nested.
    EXPECT_NE(text(encoded(config)).find(R"("shortcut":{"keyCode":2,"kind":"custom","modifiers":6400})"),
              std::string::npos);
}

TEST(PanelConfigCodingTest, UnencodableNumberWritesTheOwnersIntoADefaultDocument) {
    PanelConfig config = richDocument();
    // encoded is given this NaN without normalising first, so it reaches the encoder.
    config.theme->tint = rgb(kNaN, 0, 0);

    // The expected fallback is a default document whose main group holds the listed entries and
    // nothing else.
    PanelConfig fallback;
    fallback.ombrixs.front().entries = {"com.example.chat", "com.example.mail", "com.example.notes",
                                        "path:/Applications/Tool.app", "system:wifi"};
    EXPECT_EQ(decode(encoded(config)), Loaded(Decoded{fallback, false}));
    EXPECT_TRUE(std::isnan(config.theme->tint->red)) << "the document in memory is not changed";
}

// Normalisation scrubs what JSON cannot hold, so a stray NaN or infinity loses only its own field and
// never sends the document to the bare fallback.
TEST(PanelConfigCodingTest, NonFiniteNumbersLoseOnlyTheirOwnFieldOnASaveAndLoad) {
    struct Case {
        const char* name;
        std::function<void(PanelConfig&)> damage;
        std::function<void(PanelConfig&)> expect;
    };
    // Each case damages one number in the rich document and says what normalising should leave. A
    // bad colour channel removes that colour, point, tint or badge colour. A bad alpha or point
    // position takes 1 or 0.5, and a bad opacity removes the whole opacity list.
    const Case cases[] = {
        {"a NaN in the tint's red", [](PanelConfig& c) { c.theme->tint->red = kNaN; },
         [](PanelConfig& c) { c.theme->tint.reset(); }},
        {"an infinite tint alpha", [](PanelConfig& c) { c.theme->tint->alpha = kInfinity; },
         [](PanelConfig& c) { c.theme->tint->alpha = 1; }},
        {"a NaN in a gradient colour", [](PanelConfig& c) { (*c.theme->gradient)[0].green = kNaN; },
         [](PanelConfig& c) { c.theme->gradient->erase(c.theme->gradient->begin()); }},
        {"a NaN glass opacity", [](PanelConfig& c) { c.theme->glassOpacity = kNaN; },
         [](PanelConfig& c) { c.theme->glassOpacity.reset(); }},
        {"a NaN point position", [](PanelConfig& c) { (*c.theme->freeform)[0].x = kNaN; },
         [](PanelConfig& c) { (*c.theme->freeform)[0].x = 0.5; }},
        {"a NaN in a point's colour", [](PanelConfig& c) { (*c.theme->freeform)[1].color.blue = kNaN; },
         [](PanelConfig& c) { c.theme->freeform->pop_back(); }},
        {"an infinite opacity", [](PanelConfig& c) { (*c.theme->customOpacities)[1] = -kInfinity; },
         [](PanelConfig& c) { c.theme->customOpacities.reset(); }},
        {"a NaN adjustment",
         [](PanelConfig& c) { c.ombrixs[1].theme->adjustments->at("graphite").frost = kNaN; },
         [](PanelConfig& c) { c.ombrixs[1].theme->adjustments->at("graphite").frost.reset(); }},
        {"a NaN badge colour",
         [](PanelConfig& c) { c.appOverrides["com.example.mail"].badge->color->red = kNaN; },
         [](PanelConfig& c) { c.appOverrides["com.example.mail"].badge->color.reset(); }},
        {"an infinite notification colour", [](PanelConfig& c) { c.notifications->color->blue = kInfinity; },
         [](PanelConfig& c) { c.notifications->color.reset(); }},
    };
    for (const Case& c : cases) {
        PanelConfig damaged = richDocument();
        c.damage(damaged);
        PanelConfig expected = richDocument();
        c.expect(expected);

        // Once normalised, the document must save and load without falling back to the bare
        // document.
        const PanelConfig normalized = damaged.normalized();
        EXPECT_EQ(normalized, expected) << c.name;
        EXPECT_EQ(decode(encoded(normalized)), Loaded(Decoded{expected, false})) << c.name;
    }
}

}  // namespace panel_config_coding_test
}  // namespace
}  // namespace ombrix
