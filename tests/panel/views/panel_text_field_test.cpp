// The panel's text fields hosted in a non-activating panel of the simulated Mac: input-method
// composition, the name limit with its caret, texts pushed in by updates, the keyboard reports and who
// makes the window key, hidden fields, and the focus ring's geometry.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/views/panel_text_field.h"
#include "platform/application.h"
#include "platform/windows.h"
#include "runtime/observation.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/hosting_view.h"
#include "ui/key_press.h"

namespace ombrix {
namespace {
namespace panel_text_field_test {

using testing::WorldBuilder;

// Raw virtual key codes, because world->keyDown takes key codes and not characters.
constexpr uint16_t kKeyE = 14;
constexpr uint16_t kKeyX = 7;
// Two code points above U+FFFF, each a UTF-16 surrogate pair, make one character of four UTF-16
// units.
const std::string kFlag = "\U0001F1EB\U0001F1F7";
// A plain "e" plus a combining mark: one character, two UTF-16 units.
const std::string kDecomposedE = "e\u0301";

// Concatenates piece count times; a count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

// The owner's model of one field, and what the field told it.
struct Owner {
    // Setting text re-renders FieldHost::body, which is how an update pushes a new text into the
    // field.
    Observable<std::string> text;
    Observable<bool> enabled{true};
    Observable<bool> shown{true};
    // limits feeds limitsName when the view is built; takesFocus is read through a closure
    // whenever the field asks.
    bool limits = false;
    bool takesFocus = false;
    // Each callback appends a short string in the order it fired, so a test compares a whole
    // sequence at once.
    std::vector<std::string> log;
    // Filled by the field's connect callback; host() asserts it is set before any test uses it.
    std::shared_ptr<PanelFieldControl> control;
};

// Each render builds a fresh PanelTextField from the owner's current values.
struct FieldHost {
    std::shared_ptr<Owner> owner;
    PanelTextField::Style style = PanelTextField::Style::name;

    ui::View body() const {
        PanelTextField field;
        field.style = style;
        field.text = owner->text.get();
        field.placeholder = "Name";
        field.isEnabled = owner->enabled.get();
        field.isShown = owner->shown.get();
        field.limitsName = owner->limits;
        // The closures capture a raw pointer; the Owner stays alive through the shared_ptr held by
        // this host and by the fixture.
        Owner* o = owner.get();
        field.takesFocusWhenAttached = [o] { return o->takesFocus; };
        field.connect = [o](std::shared_ptr<PanelFieldControl> control) { o->control = std::move(control); };
        field.onEdit = [o](const std::string& text) {
            o->log.push_back("edit " + text);
            // Writing the edit back into text mimics a real owner, so the next render pushes the
            // same text back into the field.
            o->text.set(text);
        };
        field.onLimit = [o] { o->log.push_back("limit"); };
        field.onKeyboardChange = [o](bool has) { o->log.push_back(has ? "keyboard" : "no keyboard"); };
        field.onCommand = [o](std::string_view selector) {
            o->log.push_back("command " + std::string(selector));
            return false;
        };
        // A 160-wide field placed at the top of a 200×60 frame that matches the window's size.
        return ui::representable(std::move(field))
            .frame(160, std::nullopt)
            .frame(200, 60, ui::Alignment::top());
    }
};

class PanelTextFieldTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // OS major 26 on a 1440×900 display at scale 1; the click test relies on the 900 to flip
        // y.
        world = build(WorldBuilder().version(26, 1).display(1440, 900, 1));
        platform = world->platform();
        // A non-activating panel at status level, allowed to become key so a field can make it key
        // without activating the app.
        window =
            platform.windows->makeWindow(Rect(300, 600, 200, 60), WindowStyleMask::nonactivatingPanel |
                                                                      WindowStyleMask::fullSizeContentView);
        window->setLevel(WindowLevel::status);
        window->setCanBecomeKey(true);
        owner = std::make_shared<Owner>();
    }

    // Hands over the platform's input method and pasteboard so composition works, then shows the
    // window and drains the run loop so connect has fired.
    void host(PanelTextField::Style style) {
        ui::HostingView::Options options;
        options.inputMethod = platform.inputMethod;
        options.pasteboard = platform.pasteboard;
        hosting = std::make_unique<ui::HostingView>(FieldHost{owner, style}, window, options);
        window->orderFront();
        runUntilIdle();
        ASSERT_NE(owner->control, nullptr);
    }

    // Drains after each key so callbacks scheduled for a later turn have landed before the test
    // checks.
    void pressKey(uint16_t keyCode, uint64_t modifiers = 0) {
        world->keyDown(keyCode, modifiers);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> window;
    std::shared_ptr<Owner> owner;
    std::unique_ptr<ui::HostingView> hosting;
};

TEST_F(PanelTextFieldTest, NothingIsReportedWhileAnInputMethodComposes) {
    host(PanelTextField::Style::name);
    owner->control->focusField();
    runUntilIdle();
    // Cleared after focusing so only reports caused by the composition remain.
    owner->log.clear();
    // Option+E starts a composition, which leaves marked text in the field.
    pressKey(kKeyE, ModifierFlag::option);
    ASSERT_TRUE(owner->control->hasMarkedText());
    // An update with another text leaves the composition alone.
    owner->text.set("pushed");
    runUntilIdle();
    // The pushed "pushed" did not replace the marked text, and no edit was reported
    // mid-composition.
    EXPECT_EQ(owner->control->text(), "\xC2\xB4");
    EXPECT_TRUE(owner->log.empty());
    pressKey(kKeyE);
    // Committing the composition yields exactly one edit, carrying the composed character.
    EXPECT_EQ(owner->log, std::vector<std::string>{"edit \xC3\xA9"});
}

TEST_F(PanelTextFieldTest, ATextPushedInIsAcceptedWithoutAnEcho) {
    host(PanelTextField::Style::name);
    owner->text.set("Mail");
    runUntilIdle();
    EXPECT_EQ(owner->control->text(), "Mail");
    owner->control->focusFieldAtEnd();
    runUntilIdle();
    owner->log.clear();
    // One edit with the appended letter shows that the push to "Mail" produced no edit of its own.
    ASSERT_TRUE(world->typeText("s"));
    runUntilIdle();
    EXPECT_EQ(owner->log, std::vector<std::string>{"edit Mails"});
}

TEST_F(PanelTextFieldTest, TheNameLimitKeepsWhatFitsAndPutsTheCaretInUTF16) {
    owner->limits = true;
    host(PanelTextField::Style::name);
    // 40 characters: flags of four UTF-16 units and a decomposed "é" of two.
    const std::string forty = repeated(kFlag, 20) + kDecomposedE + repeated(kFlag, 19);
    owner->text.set(forty);
    runUntilIdle();
    owner->control->focusFieldAtEnd();
    runUntilIdle();
    owner->log.clear();
    // A 41st character hits the limit: the text stays at 40, onLimit fires, then an edit reports
    // the kept text.
    pressKey(kKeyX);
    EXPECT_EQ(owner->control->text(), forty);
    // With the caret at the end, 39 flags plus the "é" give 39×4 + 2 = 158.
    EXPECT_EQ(owner->control->caretUTF16(), 39U * 4 + 2);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"limit", "edit " + forty}));

    // Back in the middle, after the "é": the caret comes back after it.
    for (int i = 0; i < 19; ++i) {
        // Nineteen presses step back over the 19 trailing flags one character at a time, leaving
        // the caret just after the "é".
        pressKey(ui::KeyCode::leftArrow);
    }
    owner->log.clear();
    pressKey(kKeyX);
    EXPECT_EQ(owner->control->text(), forty);
    // 20 flags plus the two-unit "é" put the caret at 82.
    EXPECT_EQ(owner->control->caretUTF16(), 20U * 4 + 2);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"limit", "edit " + forty}));
}

TEST_F(PanelTextFieldTest, FortyCharactersPassUntouched) {
    owner->limits = true;
    host(PanelTextField::Style::name);
    owner->text.set(std::string(39, 'a'));
    runUntilIdle();
    owner->control->focusFieldAtEnd();
    runUntilIdle();
    owner->log.clear();
    pressKey(kKeyX);
    // 39 letters plus "x" makes exactly 40, so no limit is reported and the edit carries the full
    // text.
    EXPECT_EQ(owner->log, std::vector<std::string>{"edit " + std::string(39, 'a') + "x"});
}

TEST_F(PanelTextFieldTest, OnlyTheNameFieldPassesCommandsToItsOwner) {
    for (const auto style : {PanelTextField::Style::name, PanelTextField::Style::search}) {
        // A fresh owner per style, with the hosting view reset at the end of the loop, keeps the
        // two runs apart.
        owner = std::make_shared<Owner>();
        host(style);
        owner->control->focusField();
        window->makeKeyAndOrderFront();
        runUntilIdle();
        owner->log.clear();
        pressKey(ui::KeyCode::leftArrow);
        // For the name style the first entry must be the moveLeft: command; for search, no entry
        // may start the log that way.
        const bool asked = !owner->log.empty() && owner->log.front() == "command moveLeft:";
        EXPECT_EQ(asked, style == PanelTextField::Style::name);
        hosting.reset();
    }
}

TEST_F(PanelTextFieldTest, TheSearchFieldLeavesTheKeyWindowAndReportsTheKeyboardOnceItsWindowIsKey) {
    // Another window holds key first, so the panel is not key when the field is focused.
    auto other = platform.windows->makeWindow(Rect(0, 0, 50, 50), WindowStyleMask::titled);
    other->makeKeyAndOrderFront();
    host(PanelTextField::Style::search);
    owner->control->focusField();
    // Reports come a turn later, never from within the call.
    EXPECT_TRUE(owner->log.empty());
    runUntilIdle();
    // The search field edits without taking key from the other window, and reports nothing until
    // its own window is key.
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_TRUE(owner->control->isEditing());
    EXPECT_TRUE(owner->log.empty());
    window->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_EQ(owner->log, std::vector<std::string>{"keyboard"});
    // The window resigns key, and gets it back: each move is followed.
    other->makeKeyAndOrderFront();
    runUntilIdle();
    window->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"keyboard", "no keyboard", "keyboard"}));
}

TEST_F(PanelTextFieldTest, TheNameFieldMakesItsWindowKeyAndReportsEachStateOnce) {
    auto other = platform.windows->makeWindow(Rect(0, 0, 50, 50), WindowStyleMask::titled);
    other->makeKeyAndOrderFront();
    host(PanelTextField::Style::name);
    owner->control->focusField();
    // A focus and a scheduled report together still yield a single "keyboard" entry.
    owner->control->scheduleKeyboardReport();
    runUntilIdle();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(owner->log, std::vector<std::string>{"keyboard"});
    // Focusing again while editing only reports, and the same state is not reported again.
    owner->control->focusField();
    runUntilIdle();
    EXPECT_EQ(owner->log, std::vector<std::string>{"keyboard"});
    // Disabling reports false once.
    owner->enabled.set(false);
    runUntilIdle();
    // The report asked for after disabling gives one "no keyboard"; a repeat of a state is
    // dropped.
    owner->control->scheduleKeyboardReport();
    runUntilIdle();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"keyboard", "no keyboard"}));
}

TEST_F(PanelTextFieldTest, AFieldThatAsksForFocusTakesItWhenItEntersAWindow) {
    owner->takesFocus = true;
    host(PanelTextField::Style::name);
    // The closure is asked when the field is attached, so host() alone leaves it editing and the
    // panel key.
    EXPECT_TRUE(owner->control->isEditing());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(PanelTextFieldTest, AHiddenFieldStaysInTheWindowWithoutHeightAndKeepsItsText) {
    host(PanelTextField::Style::search);
    owner->text.set("wi");
    owner->shown.set(false);
    runUntilIdle();
    // A hidden field keeps zero height and alpha 0 but stays in the window, keeps its text and can
    // still take focus.
    std::optional<ui::ViewNode> field = hosting->graph().root().findKind("Representable");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->frame().height(), 0);
    EXPECT_EQ(owner->control->alpha(), 0);
    EXPECT_EQ(owner->control->text(), "wi");
    ASSERT_TRUE(owner->control->frameInWindow());
    owner->control->focusField();
    runUntilIdle();
    EXPECT_TRUE(owner->control->isEditing());
}

TEST_F(PanelTextFieldTest, TheSearchFieldDrawsItsMagnifyingGlassBeforeItsText) {
    // The ink in the room before the search field's text, in the window's picture.
    auto inkBeforeText = [&](PanelTextField::Style style) {
        host(style);
        const std::optional<Rect> field = owner->control->frameInWindow();
        EXPECT_TRUE(field);
        std::shared_ptr<const Image> picture;
        for (const SimWindowView& shown : world->screen().windows) {
            if (shown.number == window->windowNumber()) {
                picture = shown.picture;
            }
        }
        EXPECT_TRUE(picture);
        if (!field || !picture) {
            return 0;
        }
        // The window's picture has y down from its top; the field's frame in the window has y up.
        const double top = window->frame().height() - field->maxY();
        int ink = 0;
        // Samples every half point, 3 points in from the top and bottom and from 5 to 19 points
        // past the field's left edge, scaled to picture pixels.
        for (double y = top + 3; y < top + field->height() - 3; y += 0.5) {
            for (double x = field->minX() + 5; x < field->minX() + 19; x += 0.5) {
                const Rgba8 p = picture->pixel(static_cast<int>(x * picture->scale()),
                                               static_cast<int>(y * picture->scale()));
                // A sample counts as ink when it is not fully transparent and its red channel is
                // below 200, darker than near-white.
                ink += (p.r < 200 && p.a > 0) ? 1 : 0;
            }
        }
        // Resetting the hosting view lets the lambda host again without two fields in the window.
        hosting.reset();
        return ink;
    };
    // More than 10 dark samples means something is drawn in the space before the text.
    EXPECT_GT(inkBeforeText(PanelTextField::Style::search), 10);
}

TEST_F(PanelTextFieldTest, ALongNameScrollsToTheCaretAndBackWhenItMovesLeft) {
    // Forty characters are more than the 160-point field shows, so with the caret at the end the
    // text is scrolled.
    owner->text.set(std::string(40, 'x'));
    host(PanelTextField::Style::name);
    owner->control->focusFieldAtEnd();
    runUntilIdle();
    const std::optional<Rect> field = owner->control->frameInWindow();
    ASSERT_TRUE(field);
    // A press `x` points into the field, in window-server coordinates (y down from the display's top).
    auto pressAt = [&](double x) {
        // Field coordinates in the window have y up; the click wants y down from the 900-point
        // display's top.
        world->click(Point{window->frame().minX() + field->minX() + x,
                           900 - (window->frame().minY() + field->midY())});
        runUntilIdle();
        return owner->control->caretUTF16();
    };
    // With the caret at the end the text is scrolled: the field's left edge shows a middle character.
    const std::size_t atLeft = pressAt(8);
    EXPECT_GT(atLeft, 10u);
    EXPECT_LT(atLeft, 40u);
    // Back to the start (⌘←), the start shows again.
    constexpr uint16_t kLeftArrow = 123;
    pressKey(kLeftArrow, ModifierFlag::command);
    EXPECT_EQ(owner->control->caretUTF16(), 0u);
    // After ⌘← moves the caret to 0, a click 8 points in lands on the first character or just
    // after it.
    EXPECT_LE(pressAt(8), 1u);
}

TEST(PanelFieldRingedTest, TheRingFollowsTheFieldAndTheVersion) {
    using Field = PanelFieldRinged::Field;
    struct Case {
        Field field;
        int major;
        double outset;
        double radius;
    };
    // The field is 22 points high.
    const Case cases[] = {
        {Field::search, 26, 2, 13},
        {Field::search, 15, 1, 7},
        {Field::name, 26, 2, 8},
        {Field::name, 15, 1, 7},
    };
    for (const Case& c : cases) {
        // Only the major version varies between cases.
        const OSVersionFlags version(OSVersion{c.major, 0, 0});
        EXPECT_EQ(PanelFieldRinged::outset(version), c.outset) << c.major;
        EXPECT_EQ(PanelFieldRinged::cornerRadius(c.field, version, PanelTextField::kFieldHeight), c.radius)
            << c.major;
    }
}

TEST(PanelTextFieldCaretTest, CharactersBecomeUTF16Units) {
    // Two characters cover the flag's 4 units and the "é"'s 2, giving 6; asking for 5 characters
    // of "abc" gives its full length of 3.
    EXPECT_EQ(PanelTextField::utf16Offset(kFlag + kDecomposedE + "a", 2), 6U);
    EXPECT_EQ(PanelTextField::utf16Offset("abc", 5), 3U);
}

}  // namespace panel_text_field_test
}  // namespace
}  // namespace ombrix
