/*
 * Tests the shortcut rules against a simulated world: how a key code is named under a keyboard
 * layout, how modifier bits become glyphs and shortcut text, which system hot keys a property list
 * yields, and the verdict on a typed combination. The fixture builds one world per test from the
 * runtime's home. Tests that switch the layout or replace the hot key list change that world
 * before calling the function under test. Each table-driven loop labels its failures with
 * SCOPED_TRACE.
 */
#include "shortcuts/shortcut_rules.h"

#include <gtest/gtest.h>

#include "shortcuts/key_names.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace shortcut_rules_test {

// The four modifier bits a shortcut can carry, taken from CarbonModifier so the tests use the same
// masks as the rules they check.
constexpr uint32_t kCmd = CarbonModifier::command;
constexpr uint32_t kShift = CarbonModifier::shift;
constexpr uint32_t kOpt = CarbonModifier::option;
constexpr uint32_t kCtrl = CarbonModifier::control;
// Bits outside the four a shortcut means: Caps Lock and Fn as Carbon reports them.
constexpr uint32_t kCapsLock = 0x400;
constexpr uint32_t kFn = 0x20000;

// Members initialise in declaration order, so the world is built before its platform is copied out
// of it.
class ShortcutRulesTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
    Platform platform = world->platform();
};

// Each case sets the layout before asking for the name, so the only state a case leaves for the
// next is the current layout.
TEST_F(ShortcutRulesTest, KeyNamesComeFromTheFixedNamesTheLayoutAndTheKeyCaps) {
    struct Case {
        const char* layout;
        uint32_t keyCode;
        const char* name;
    };
    const Case cases[] = {
        {"us", 49, "Space"},
        {"us", 122, "F1"},
        {"us", 91, "8"},
        {"us", 82, "0"},
        {"us", 114, "?\u20DD"},
        {"us", 126, "↑"},
        {"us", 200, "#200"},
        {"us", 4, "H"},
        {"us", 2, "D"},
        {"us", 41, ";"},
        // The layout's own letter on the key.
        {"dvorak", 4, "D"},
        {"dvorak", 2, "E"},
        // A control character, a space and a tab fall to the US key cap, or to the code.
        {"controls", 0, "A"},
        {"controls", 1, "S"},
        {"controls", 2, "D"},
        {"controls", 3, "F"},
        {"controls", 93, "#93"},
        // Upper-cased, unless that changes the number of characters.
        {"controls", 14, "É"},
        {"german", 27, "ß"},
        {"german", 41, "Ö"},
        {"german", 6, "Y"},
        // In the layout's first language; without one, without a locale.
        {"turkish", 39, "İ"},
        {"turkish", 34, "I"},
        {"controls", 34, "I"},
    };
    for (const Case& c : cases) {
        // Labels a failing case with its layout and code, for example "dvorak 2".
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.keyCode));
        // ASSERT stops the test when a layout is missing, since the name would otherwise be read
        // under the previous case's layout.
        ASSERT_TRUE(world->setKeyboardLayout(c.layout));
        EXPECT_EQ(keyDisplayName(c.keyCode, *platform.keyboardLayouts), c.name);
    }
    // An unknown layout name is refused rather than leaving the earlier layout in place unnoticed.
    EXPECT_FALSE(world->setKeyboardLayout("klingon"));
}

TEST_F(ShortcutRulesTest, ModifierGlyphsAndTheShortcutText) {
    // With all four modifiers set, the glyphs come out in the fixed order ⌃⌥⇧⌘.
    EXPECT_EQ(modifierGlyphs(0x1B00), "⌃⌥⇧⌘");
    // Caps Lock and Fn add no glyph, so only control and command show here, and Caps Lock alone
    // gives an empty string.
    EXPECT_EQ(modifierGlyphs(kCmd | kCtrl | kCapsLock | kFn), "⌃⌘");
    EXPECT_EQ(modifierGlyphs(kCapsLock), "");
    EXPECT_EQ(modifierGlyphs(0), "");
    // The text is the glyphs followed by the key's name under the current layout, so the standard
    // panel combination reads ⌃⌥⌘D under the default layout.
    EXPECT_EQ(shortcutText(standardPanelCombo, *platform.keyboardLayouts), "⌃⌥⌘D");
    world->setKeyboardLayout("dvorak");
    // The key name follows the layout, so after switching to dvorak the Show All combination is
    // written with D.
    EXPECT_EQ(shortcutText(showAllCombo, *platform.keyboardLayouts), "⌃⌥⌘D");
}

// Builds one symbolic hot key dictionary under the keys SymbolicHotKeys names; taking
// PropertyListValue lets a case put a wrong type, such as a string code, in any field.
PropertyListValue entry(PropertyListValue enabled, PropertyListValue code, PropertyListValue modifiers) {
    return PropertyListDictionary{{SymbolicHotKeys::kEnabledKey, std::move(enabled)},
                                  {SymbolicHotKeys::kCodeKey, std::move(code)},
                                  {SymbolicHotKeys::kModifiersKey, std::move(modifiers)}};
}

TEST_F(ShortcutRulesTest, SystemShortcutsCountOnlyWhatMacOSReallyHolds) {
    using Taken = std::unordered_set<StoredShortcut>;
    // Of these six entries, three survive: (3, ⌃⌥), (96, ⌃) with Fn dropped, and (8, ⌘⇧) with Caps
    // Lock masked. The integer 1 also counts as enabled.
    const PropertyListValue wellFormed = PropertyListArray{
        entry(true, 3, int64_t{kCtrl | kOpt}),
        // Switched off, or with a code that is no number: nothing.
        entry(false, 5, int64_t{kCtrl | kOpt}),
        entry(true, "7", int64_t{kCtrl | kOpt}),
        // Fn on a character key would be the bare key; on F5 it blocks F5 with the other modifiers.
        entry(true, 0, int64_t{kFn | kCmd}),
        entry(true, 96, int64_t{kFn | kCtrl}),
        // A bit outside the four is masked away.
        entry(1, 8, int64_t{kCmd | kShift | kCapsLock}),
    };
    // status is the result the simulated call reports; an absent hotKeys means no array at all.
    struct Case {
        const char* name;
        int32_t status;
        std::optional<PropertyListValue> hotKeys;
        Taken taken;
    };
    // A nonzero status, a missing or non-array value, a non-dictionary entry or an entry without
    // modifiers each give an empty set. A single bad entry empties the whole result, even next to
    // a valid one.
    const Case cases[] = {
        {"well formed", 0, wellFormed, Taken{{3, kCtrl | kOpt}, {96, kCtrl}, {8, kCmd | kShift}}},
        {"failing call", -50, wellFormed, Taken{}},
        {"no array", 0, std::nullopt, Taken{}},
        {"not an array", 0, PropertyListValue("hot keys"), Taken{}},
        {"an entry that is no dictionary", 0,
         PropertyListValue(PropertyListArray{entry(true, 3, int64_t{kCtrl}), PropertyListValue(4)}), Taken{}},
        {"an entry without its modifiers", 0,
         PropertyListValue(PropertyListArray{
             PropertyListDictionary{{SymbolicHotKeys::kEnabledKey, true}, {SymbolicHotKeys::kCodeKey, 3}}}),
         Taken{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the world's hot keys and status on every pass, so no case sees the previous
        // one's list.
        world->setSymbolicHotKeys(c.status, c.hotKeys);
        EXPECT_EQ(readSystemShortcuts(*platform.symbolicHotKeys), c.taken);
    }
}

// Reads the default world with no override. Spotlight's ⌘Space and the ⌘⇧ screenshot entry are in
// the set, and an entry that is switched off is not.
TEST_F(ShortcutRulesTest, AMacAsItShipsHasSpotlightAndTheScreenshotsTaken) {
    const std::unordered_set<StoredShortcut> taken = readSystemShortcuts(*platform.symbolicHotKeys);
    EXPECT_TRUE(taken.contains(StoredShortcut{49, kCmd}));
    EXPECT_TRUE(taken.contains(StoredShortcut{21, kCmd | kShift}));
    EXPECT_FALSE(taken.contains(StoredShortcut{120, kCtrl}));  // switched off
}

TEST_F(ShortcutRulesTest, TheVerdictOnATypedCombination) {
    using Kind = ShortcutVerdict::Kind;
    // macOS lists ⌃⌥⌘H and ⌃⌥F.
    const std::unordered_set<StoredShortcut> taken{{4, kCtrl | kOpt | kCmd}, {3, kCtrl | kOpt}};
    struct Case {
        const char* name;
        KeyCombo combo;
        ShortcutVerdict verdict;
    };
    // Modifier-only keys come first. Reserved names win even over a combination macOS also lists,
    // and Caps Lock is ignored throughout. A letter needs ⌘ or ⌃ plus one more modifier, and ⇧⌘ is
    // refused as an app command. F13 alone is accepted but F5 is not, ⌥ on either function key is
    // refused here, and ⌘ or ⇧ alone on F5 is accepted.
    const Case cases[] = {
        {"right command", {54, kCmd}, ShortcutVerdict::of(Kind::modifierOnly)},
        {"fn", {63, 0}, ShortcutVerdict::of(Kind::modifierOnly)},
        {"⌃⌥⌘⌫", {51, 0x1900}, ShortcutVerdict::reservedFor("Reserved")},
        {"⌃⌥⌘H, listed by macOS too", {4, 0x1900}, ShortcutVerdict::reservedFor("Show All Icons")},
        {"⌃⌥⌘H with Caps Lock", {4, 0x1900 | kCapsLock}, ShortcutVerdict::reservedFor("Show All Icons")},
        {"⌃⌥⌘D", {2, 0x1900}, ShortcutVerdict::of(Kind::accepted)},
        {"taken", {3, kCtrl | kOpt}, ShortcutVerdict::of(Kind::takenBySystem)},
        {"taken, with a bit outside",
         {3, kCtrl | kOpt | kCapsLock},
         ShortcutVerdict::of(Kind::takenBySystem)},
        {"A", {0, 0}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌥A", {0, kOpt}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⇧⌥A", {0, kOpt | kShift}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌘A", {0, kCmd}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌃A", {0, kCtrl}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⇧⌘A", {0, kShift | kCmd}, ShortcutVerdict::of(Kind::appCommand)},
        {"⌃⌘A", {0, kCtrl | kCmd}, ShortcutVerdict::of(Kind::accepted)},
        {"⌥⌘A", {0, kOpt | kCmd}, ShortcutVerdict::of(Kind::accepted)},
        {"⌃⌥A", {0, kCtrl | kOpt}, ShortcutVerdict::of(Kind::accepted)},
        {"⌃⇧A", {0, kCtrl | kShift}, ShortcutVerdict::of(Kind::accepted)},
        {"F5", {96, 0}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"F13", {105, 0}, ShortcutVerdict::of(Kind::accepted)},
        {"⌥F5", {96, kOpt}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌥⇧F5", {96, kOpt | kShift}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌥F13", {105, kOpt}, ShortcutVerdict::of(Kind::needsModifiers)},
        {"⌘F5", {96, kCmd}, ShortcutVerdict::of(Kind::accepted)},
        {"⇧F5", {96, kShift}, ShortcutVerdict::of(Kind::accepted)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortcutVerdict(c.combo, taken), c.verdict);
    }
}

}  // namespace shortcut_rules_test
}  // namespace
}  // namespace ombrix
