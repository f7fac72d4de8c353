/*
 * Exercises ShortcutRecorderField and the ShortcutRecorder view over a simulated 26.1 world. Three
 * fields sit in a column of a key window, the host window is passed through the environment, and
 * the middle field's callbacks write to a log that the tests compare exactly. A click on the cap
 * starts a recording. Keys and modifier changes then go through the view harness. The tests check
 * that starting disables the system's symbolic hot keys, pushes a symbolic-hot-key mode, starts an
 * idle task and observes the window, that every way out undoes all of it, and that each refusal is
 * logged and announced.
 */
#include "shortcuts/shortcut_recorder.h"
#include "shortcuts/shortcut_recorder_field.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/window.h"
#include "render/fixed_advance_text_measurer.h"
#include "runtime/string_catalog.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_names.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace shortcut_recorder_test {

// Event modifier flags for harness key presses, unlike the Carbon modifier bits that KeyCombo
// carries.
constexpr uint64_t kCommandFlag = ModifierFlag::command;
constexpr uint64_t kControlFlag = ModifierFlag::control;
constexpr uint64_t kOptionFlag = ModifierFlag::option;
constexpr uint64_t kShiftFlag = ModifierFlag::shift;
constexpr uint64_t kControlOptionCommandFlags = kControlFlag | kOptionFlag | kCommandFlag;

namespace RecorderKey {
// Key codes passed as the keyCode of ui::KeyPress and of KeyCombo; the expected texts are built
// from them through the keyboard layouts.
constexpr uint16_t a = 0;
constexpr uint16_t h = 4;
constexpr uint16_t j = 38;
constexpr uint16_t w = 13;
constexpr uint16_t returnKey = 36;
constexpr uint16_t tab = 48;
constexpr uint16_t space = 49;
constexpr uint16_t deleteKey = 51;
constexpr uint16_t escape = 53;
constexpr uint16_t command = 55;
constexpr uint16_t keypadEnter = 76;
constexpr uint16_t f5 = 96;
constexpr uint16_t forwardDelete = 117;
constexpr uint16_t downArrow = 125;
}  // namespace RecorderKey

// Three recorder fields in a column of a key window of the program, the middle one under test; its
// callbacks log what they hear. ⌃⌥⌘H is registered as the shell registers it at launch.
class ShortcutRecorderTest : public testing::WorldTest {
protected:
    // Rebuilds the world, window, center and fields each time it runs; the table tests call it
    // once per case. The center and showAllCombo come before the fields, because services() passes
    // the center to each field.
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 1));
        platform = world->platform();
        center = HotKeyCenter::make(platform.hotKeys);
        center->registerHotKey(showAllCombo, [this] { ++showAllRuns; });
        window = platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
        window->makeKeyAndOrderFront();
        before = makeField("Before");
        field = makeField("Panel shortcut");
        after = makeField("After");
        // Each callback appends one string, so the order of "end", "record …", "reset" and "refuse
        // …" can be compared as a list.
        field->onRecordingChange = [this](bool recording) { log.push_back(recording ? "start" : "end"); };
        field->onRecord = [this](StoredShortcut combo) {
            log.push_back("record " + text(KeyCombo::from(combo)));
        };
        field->onReset = [this] { log.push_back("reset"); };
        field->onRefuse = [this](std::string sentence) { log.push_back("refuse " + sentence); };
        ui::EnvironmentValues environment;
        // The field finds its window through this value. The loose field in the first test is
        // hosted without it and never starts recording.
        environment.set(ui::hostWindowKey, std::weak_ptr<Window>(window));
        harness = std::make_unique<ui::ViewHarness>(
            ui::vstack({ui::customView(before), ui::customView(field), ui::customView(after)}),
            ui::ViewHarness::Options{.size = {300, 200}, .environment = environment});
        // Lays out the column and drains setup tasks, so no test sees work left over from
        // building.
        harness->update();
        runUntilIdle();
    }

    std::shared_ptr<ShortcutRecorderField> makeField(const std::string& name) {
        auto made = std::make_shared<ShortcutRecorderField>(services());
        made->accessibilityName = name;
        return made;
    }
    ShortcutRecorderField::Services services() {
        return {platform.symbolicHotKeys, platform.keyboardLayouts, platform.announcements, center};
    }
    std::string text(const KeyCombo& combo) const { return shortcutText(combo, *platform.keyboardLayouts); }

    // Clears the log after the click so that the "start" entry never appears in the expected logs.
    void start() {
        ASSERT_TRUE(harness->click("Panel shortcut"));
        ASSERT_TRUE(field->isRecording());
        log.clear();
    }
    // The characters strings are left empty, so the recorder can only judge a press by its key
    // code and modifiers.
    void key(uint16_t keyCode, uint64_t modifiers = 0, bool repeat = false) {
        harness->key(ui::KeyPress{keyCode, "", "", modifiers, repeat});
    }
    std::vector<std::string> announced() const {
        std::vector<std::string> texts;
        for (const SimAnnouncementRecord& record : world->announcements()) {
            texts.push_back(record.text);
        }
        return texts;
    }
    // Every effect of starting is undone, and the end was told once.
    void expectEndedCleanly() {
        EXPECT_FALSE(field->isRecording());
        EXPECT_FALSE(field->holdsSymbolicHotKeyMode());
        EXPECT_FALSE(world->symbolicHotKeysDisabled());
        EXPECT_EQ(world->symbolicHotKeyModePushes(), world->symbolicHotKeyModePops());
        EXPECT_FALSE(field->hasIdleTask());
        EXPECT_FALSE(field->observesWindow());
        EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<HotKeyCenter> center;
    std::shared_ptr<Window> window;
    std::shared_ptr<ShortcutRecorderField> before, field, after;
    std::unique_ptr<ui::ViewHarness> harness;
    std::vector<std::string> log;
    int showAllRuns = 0;
};

TEST_F(ShortcutRecorderTest, StartingSwitchesTheSystemsShortcutsOffWatchesTheWindowAndSaysSo) {
    start();
    EXPECT_TRUE(world->symbolicHotKeysDisabled());
    EXPECT_TRUE(field->observesWindow());
    EXPECT_TRUE(field->hasIdleTask());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(announced().back(), "Recording. Type a shortcut.");
    EXPECT_EQ(world->announcements().back().priority, AnnouncementPriority::high);

    // Outside a window nothing starts.
    auto loose = makeField("Loose");
    // Hosted without hostWindowKey, so startRecording leaves this field idle.
    ui::ViewHarness alone(ui::customView(loose));
    loose->startRecording();
    EXPECT_FALSE(loose->isRecording());
}

TEST_F(ShortcutRecorderTest, EveryWayOutUndoesEverythingTheStartDid) {
    std::shared_ptr<Window> otherWindow;
    auto keyElsewhere = [&] {
        otherWindow = platform.windows->makeWindow(Rect(500, 100, 100, 100), WindowStyleMask::titled);
        otherWindow->makeKeyAndOrderFront();
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        std::vector<std::string> log;
        std::function<void()> check;
    };
    // The expected text is computed through the keyboard layout rather than written out.
    const std::string combo = text(KeyCombo{RecorderKey::j, 0x1900});
    const Case cases[] = {
        {"an accepted key",
         [&] { key(RecorderKey::j, kControlOptionCommandFlags); },
         {"end", "record " + combo},
         nullptr},
        {"Tab", [&] { key(RecorderKey::tab); }, {"end"}, [&] { EXPECT_TRUE(after->isFirstResponder()); }},
        {"Shift-Tab",
         [&] { key(RecorderKey::tab, kShiftFlag); },
         {"end"},
         [&] { EXPECT_TRUE(before->isFirstResponder()); }},
        {"Delete alone", [&] { key(RecorderKey::deleteKey); }, {"end", "reset"}, nullptr},
        {"Forward Delete alone", [&] { key(RecorderKey::forwardDelete); }, {"end", "reset"}, nullptr},
        {"Escape alone", [&] { key(RecorderKey::escape); }, {"end"}, nullptr},
        {"a click on the cap", [&] { harness->click("Panel shortcut"); }, {"end"}, nullptr},
        {"an Accessibility press", [&] { harness->performAction("Panel shortcut"); }, {"end"}, nullptr},
        {"losing the focus", [&] { after->makeFirstResponder(); }, {"end"}, nullptr},
        {"the window resigning key", keyElsewhere, {"end"}, nullptr},
        {"the window closing", [&] { window->close(); }, {"end"}, nullptr},
        {"a registered ⌃⌥⌘H",
         [&] { key(RecorderKey::h, kControlOptionCommandFlags); },
         {"end"},
         [&] { EXPECT_EQ(showAllRuns, 1); }},
        {"15 seconds without a key", [&] { advance(ShortcutRecorderField::kIdleTimeout); }, {"end"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh SetUp per case means one exit's leftovers, such as otherWindow being key, cannot
        // affect the next case.
        SetUp();
        start();
        c.leave();
        runUntilIdle();
        // "end" is always logged before "record" or "reset", so the recording has already ended
        // when the result is reported.
        EXPECT_EQ(log, c.log);
        expectEndedCleanly();
        if (c.check) {
            c.check();
        }
    }
}

TEST_F(ShortcutRecorderTest, LeavingTheWindowTellsTheEndFromALaterTask) {
    start();
    // Dropping the field from the tree stops the recording and restores the system hot keys at
    // once, but the "end" callback comes only after runUntilIdle.
    harness->graph().setRoot(ui::vstack({ui::customView(before)}));
    harness->update();
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(world->symbolicHotKeysDisabled());
    EXPECT_TRUE(log.empty());
    runUntilIdle();
    expectEndedCleanly();
}

TEST_F(ShortcutRecorderTest, TheIdleTimeOutCountsFromTheLastKeyOrModifierChangeButNotFromARepeat) {
    start();
    // Trace: 14.9 s idle, then a modifier change restarts the count; 10 s more leaves 5 s to go; a
    // repeat does not restart it; 5 s more reaches the 15 s limit, so the recording ends.
    advance(seconds(14.9));
    EXPECT_TRUE(field->isRecording());
    harness->flagsChanged(kCommandFlag);  // a modifier change restarts the 15 s
    advance(seconds(10));
    EXPECT_TRUE(field->isRecording());
    key(RecorderKey::a, kCommandFlag, /*repeat=*/true);  // ignored: no refusal, no restart
    EXPECT_TRUE(log.empty());
    advance(seconds(5));
    EXPECT_FALSE(field->isRecording());
    expectEndedCleanly();
}

TEST_F(ShortcutRecorderTest, KeysThatLeaveWithNoModifiersAreJudgedWithThem) {
    struct Case {
        const char* name;
        uint16_t keyCode;
        uint64_t modifiers;
        std::string heard;
    };
    // With modifiers held, Escape, Delete and Tab are judged as combinations: they are refused or
    // recorded, never treated as leave or reset.
    const std::string escape = text(KeyCombo{RecorderKey::escape, CarbonModifier::control});
    const std::string optionDelete = text(KeyCombo{RecorderKey::deleteKey, CarbonModifier::option});
    const Case cases[] = {
        {"⌃Escape", RecorderKey::escape, kControlFlag,
         "refuse " + escape + " would take a command from every app: add ⌥, ⇧ or ⌘."},
        {"⌥Delete", RecorderKey::deleteKey, kOptionFlag,
         "refuse " + optionDelete + " needs ⌘ or ⌃, plus one more modifier key."},
        {"⌃⌥⌘Tab", RecorderKey::tab, kControlOptionCommandFlags,
         "record " + text(KeyCombo{RecorderKey::tab, 0x1900})},
        {"⌃⌥⌘⌫, which nothing registers", RecorderKey::deleteKey, kControlOptionCommandFlags,
         "refuse ⌃⌥⌘⌫ is Ombrix’s Reserved shortcut."},
        {"⌘W, a key equivalent", RecorderKey::w, kCommandFlag,
         "refuse ⌘W would take a command from every app: add ⌥ or ⌃."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start();
        key(c.keyCode, c.modifiers);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.heard);
        EXPECT_EQ(std::count(log.begin(), log.end(), "reset"), 0);
    }
}

TEST_F(ShortcutRecorderTest, WithoutItsHandlerShowAllIconsIsRefusedByName) {
    // Without a registration, ⌃⌥⌘H never reaches a handler. The recorder refuses it by name and
    // keeps recording, whereas while registered it ran the handler and ended the recording.
    center->unregister(showAllCombo);
    start();
    key(RecorderKey::h, kControlOptionCommandFlags);
    EXPECT_EQ(log, std::vector<std::string>{"refuse ⌃⌥⌘H is Ombrix’s Show All Icons shortcut."});
    EXPECT_EQ(showAllRuns, 0);
    EXPECT_TRUE(field->isRecording());
}

TEST_F(ShortcutRecorderTest, AnUnsuitableCombinationIsRefusedInWordsSpokenAndRecordingGoesOn) {
    // One enabled symbolic hot key with the down-arrow code and the control modifier, so the last
    // case is refused as a combination macOS already uses.
    const PropertyListValue controlDown = PropertyListArray{
        PropertyListDictionary{{SymbolicHotKeys::kEnabledKey, true},
                               {SymbolicHotKeys::kCodeKey, int64_t{RecorderKey::downArrow}},
                               {SymbolicHotKeys::kModifiersKey, int64_t{CarbonModifier::control}}}};
    world->setSymbolicHotKeys(0, controlDown);
    struct Case {
        uint16_t keyCode;
        uint64_t modifiers;
        const char* sentence;
    };
    const Case cases[] = {
        {RecorderKey::a, kCommandFlag, "⌘A would take a command from every app: add ⌥ or ⌃."},
        {RecorderKey::a, kControlFlag, "⌃A would take a command from every app: add ⌥, ⇧ or ⌘."},
        {RecorderKey::a, kShiftFlag | kCommandFlag, "Apps use ⇧⌘A for their own commands: add ⌥ or ⌃."},
        {RecorderKey::a, 0, "A needs ⌘ or ⌃, plus one more modifier key."},
        {RecorderKey::f5, 0, "F5 needs a modifier key: add ⌃, ⇧ or ⌘."},
        {RecorderKey::f5, kOptionFlag, "macOS does not allow shortcuts with only ⌥ or ⌥⇧: add ⌘ or ⌃."},
        {RecorderKey::downArrow, kControlFlag,
         "macOS already uses ⌃↓. You can turn it off in System Settings › Keyboard › Keyboard Shortcuts."},
    };
    // A single recording serves every case, since each refusal leaves it running.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        log.clear();
        key(c.keyCode, c.modifiers);
        EXPECT_EQ(log, std::vector<std::string>{std::string("refuse ") + c.sentence});
        EXPECT_EQ(announced().back(), c.sentence);
        EXPECT_EQ(world->announcements().back().priority, AnnouncementPriority::high);
        EXPECT_TRUE(field->isRecording());
    }
}

TEST_F(ShortcutRecorderTest, HeldModifiersShowInTheCapAndAModifierKeyAloneRefusesNothing) {
    start();
    harness->flagsChanged(kCommandFlag);
    // The cap shows the modifiers as they are held; a keyDown of the modifier key itself logs
    // nothing.
    EXPECT_EQ(field->displayText().text, "⌘");
    key(RecorderKey::command, kCommandFlag);
    EXPECT_TRUE(log.empty());
    harness->flagsChanged(0);
    EXPECT_EQ(field->displayText().text, "Type a shortcut…");
    EXPECT_TRUE(field->isRecording());
}

TEST_F(ShortcutRecorderTest, TheCapsTextSizeAndAccessibility) {
    const ui::AccessibilityNode* cap = nullptr;
    ui::AccessibilityNode tree = harness->accessibility();
    cap = tree.find("Panel shortcut");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->effectiveRole(), "AXButton");
    EXPECT_EQ(cap->value, "Control Option Command D");
    EXPECT_EQ(cap->hint, "Click to record a new shortcut.");
    EXPECT_EQ(field->displayText().text, "⌃⌥⌘D");

    // The cap is never smaller than the placeholder needs, whatever it shows.
    const render::FixedAdvanceTextMeasurer measurer;
    const render::TextMetrics placeholder = measurer.measure("Type a shortcut…", render::Font{});
    // Measured with the same fixed-advance measurer: the rounded-up placeholder size plus 16 in
    // width and 6 in height.
    const Size least{std::ceil(placeholder.width) + 16, std::ceil(placeholder.height()) + 6};
    EXPECT_EQ(*field->intrinsicContentSize(), least);

    field->setShortcut(std::nullopt);
    EXPECT_EQ(field->displayText().text, "None");
    EXPECT_EQ(field->accessibilityValue(), "None");
    EXPECT_EQ(field->accessibilityValueChangedNotices(), 1);
    // A second identical value posts no accessibility value-change notice, so the count stays at
    // 1.
    field->setShortcut(std::nullopt);  // no change, no notice
    EXPECT_EQ(field->accessibilityValueChangedNotices(), 1);

    start();
    EXPECT_EQ(field->displayText().text, "Type a shortcut…");
    EXPECT_EQ(field->accessibilityValue(), "Type a shortcut…");
}

TEST_F(ShortcutRecorderTest, ReturnSpaceAndKeypadEnterStartARecordingOnlyWithoutModifiers) {
    for (const uint16_t keyCode : {RecorderKey::returnKey, RecorderKey::space, RecorderKey::keypadEnter}) {
        SCOPED_TRACE(keyCode);
        // Each key gets a fresh SetUp, so a recording started by the previous key cannot carry
        // over.
        SetUp();
        field->makeFirstResponder();
        key(keyCode, kCommandFlag);
        EXPECT_FALSE(field->isRecording());
        key(keyCode);
        EXPECT_TRUE(field->isRecording());
    }
}

// Rebuilding the view with a new value updates the hosted field's accessibility value, and a
// refusal reaches onRefuse through the ShortcutRecorder wrapper.
TEST_F(ShortcutRecorderTest, TheViewValueUpdatesItsFieldAndPostsAValueChangeOnlyWhenTheShortcutChanges) {
    struct Probe {
        std::optional<KeyCombo> shortcut;
        std::vector<std::string>* heard;
        ShortcutRecorderField::Services services;
        ui::View body() const {
            ShortcutRecorder recorder;
            recorder.shortcut = shortcut;
            recorder.accessibilityName = "Notification Center shortcut";
            recorder.services = services;
            // heard is captured as a pointer into the test's vector, which outlives the hosted
            // harness.
            recorder.onRefuse = [heard = heard](std::string sentence) { heard->push_back(sentence); };
            recorder.onRecordingChange = [](bool) {};
            recorder.onRecord = [](StoredShortcut) {};
            recorder.onReset = [] {};
            return ui::representable(std::move(recorder));
        }
    };
    std::vector<std::string> heard;
    ui::EnvironmentValues environment;
    environment.set(ui::hostWindowKey, std::weak_ptr<Window>(window));
    ui::ViewHarness hosted(Probe{std::nullopt, &heard, services()}.body(),
                           ui::ViewHarness::Options{.size = {300, 60}, .environment = environment});
    EXPECT_EQ(hosted.accessibility().find("Notification Center shortcut")->value, "None");
    hosted.graph().setRoot(Probe{KeyCombo{RecorderKey::j, 0x1900}, &heard, services()}.body());
    hosted.update();
    EXPECT_EQ(hosted.accessibility().find("Notification Center shortcut")->value,
              "Control Option Command " + keyDisplayName(RecorderKey::j, *platform.keyboardLayouts));
    ASSERT_TRUE(hosted.click("Notification Center shortcut"));
    hosted.key(ui::KeyPress{RecorderKey::a, "", "", 0});
    EXPECT_EQ(heard, std::vector<std::string>{"A needs ⌘ or ⌃, plus one more modifier key."});
}

}  // namespace shortcut_recorder_test
}  // namespace
}  // namespace ombrix
