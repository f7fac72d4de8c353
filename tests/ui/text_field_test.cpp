// Text fields in a view graph: the pointer, the binding, the keys around them and marked text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "sim/sim_input_method.h"
#include "support/test_runtime.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/platform_environment.h"
#include "ui/state.h"
#include "ui/text_field.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace text_field_test {

// With the harness's fixed-advance measurer a character of the default font is 7.8 points wide.
constexpr double kAdvance = 7.8;

// The values live outside the graph, as a model's would.
struct Form {
    Binding<std::string> name;
    Binding<std::string> city;
    std::vector<std::string>* log = nullptr;

    View body() const {
        auto* out = log;
        return vstack(
                   {TextField{
                        .placeholder = "Name", .text = name, .onSubmit = [out] { out->push_back("submit"); }},
                    textField("City", city),
                    button("Cancel", [out] { out->push_back("cancel"); })
                        .keyboardShortcut(KeyboardShortcut::cancelAction())})
            .frame(200, std::nullopt);
    }
};

class TextFieldTest : public testing::RuntimeTest {
protected:
    ViewHarness::Options options() {
        ViewHarness::Options options;
        options.size = {240, 120};
        options.scale = 1;
        options.environment.set(inputMethodKey,
                                std::shared_ptr<InputMethod>(std::make_shared<SimInputMethod>()));
        return options;
    }

    ViewNode fieldNamed(ViewHarness& harness, const std::string& placeholder) {
        for (const ViewNode& node : harness.root().findAllKind("TextField")) {
            if (node.property("placeholder") == placeholder) {
                return node;
            }
        }
        ADD_FAILURE() << "no field " << placeholder;
        return {};
    }

    // A point in the field's text, `characters` characters in.
    static Point inText(const ViewNode& field, double characters) {
        return Point{field.frame().minX() + 5 + characters * kAdvance, field.frame().midY()};
    }

    Form form() { return Form{name.binding(), city.binding(), &log}; }

    State<std::string> name{std::string()};
    State<std::string> city{std::string()};
    std::vector<std::string> log;
};

TEST_F(TextFieldTest, AClickFocusesTheFieldAndTypingSetsTheBinding) {
    ViewHarness harness(form(), options());
    ViewNode nameField = fieldNamed(harness, "Name");
    harness.click(inText(nameField, 0));
    ASSERT_EQ(harness.focused(), nameField);

    EXPECT_TRUE(harness.type("Wi-Fi"));
    EXPECT_EQ(name.get(), "Wi-Fi");
    EXPECT_EQ(nameField.property("text"), "Wi-Fi");
    // The click lands between characters, to the nearest one.
    harness.click(inText(nameField, 2.4));
    EXPECT_EQ(nameField.property("selection"), "2,0");
    harness.type("!");
    EXPECT_EQ(name.get(), "Wi!-Fi");

    // Return submits; the value stays.
    EXPECT_TRUE(harness.key(KeyCode::returnKey, "\r"));
    EXPECT_EQ(log, (std::vector<std::string>{"submit"}));

    // A value set from outside replaces the text.
    name.set("Bluetooth");
    harness.update();
    EXPECT_EQ(nameField.property("text"), "Bluetooth");
    const AccessibilityNode tree = harness.accessibility();
    const AccessibilityNode* element = tree.find("Name");
    ASSERT_TRUE(element);
    EXPECT_EQ(element->value, "Bluetooth");
    EXPECT_EQ(element->effectiveRole(), "AXTextField");
}

TEST_F(TextFieldTest, AssistiveAppsMeetEachStyleAsItsKindOfField) {
    const struct {
        TextFieldStyle style;
        const char* role;
    } cases[] = {
        {TextFieldStyle::rounded, "AXTextField"},
        {TextFieldStyle::plain, "AXTextField"},
        {TextFieldStyle::search, "AXSearchField"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        ViewHarness harness(
            View(TextField{
                     .placeholder = "Search", .text = name.binding(), .accessibilityLabel = "Search apps"})
                .environment(textFieldStyleKey, c.style),
            options());
        const AccessibilityNode tree = harness.accessibility();
        const AccessibilityNode* element = tree.find("Search apps");
        ASSERT_TRUE(element);
        EXPECT_EQ(element->effectiveRole(), c.role);
    }
}

TEST_F(TextFieldTest, ADragSelectsAndADoubleClickSelectsAWord) {
    name.set("hello world");
    ViewHarness harness(form(), options());
    ViewNode nameField = fieldNamed(harness, "Name");
    harness.drag(inText(nameField, 1), inText(nameField, 4));
    EXPECT_EQ(nameField.property("selection"), "1,3");
    harness.click(inText(nameField, 8), 0, 2);
    EXPECT_EQ(nameField.property("selection"), "6,5");
    harness.type("there");
    EXPECT_EQ(name.get(), "hello there");
}

TEST_F(TextFieldTest, TabMovesOnSelectingTheTextAndEscapeReachesTheCancelButton) {
    city.set("Izmir");
    ViewHarness harness(form(), options());
    harness.click(inText(fieldNamed(harness, "Name"), 0));
    harness.tab();
    ViewNode cityField = fieldNamed(harness, "City");
    EXPECT_EQ(harness.focused(), cityField);
    EXPECT_EQ(cityField.property("selection"), "0,5");
    // Without a submit action Return is not the field's.
    EXPECT_FALSE(harness.key(KeyCode::returnKey, "\r"));
    EXPECT_TRUE(harness.key(KeyCode::escape, "\x1B"));
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));
}

TEST_F(TextFieldTest, WhileTextIsMarkedKeysGoToTheInputMethodBeforeShortcuts) {
    ViewHarness harness(form(), options());
    ViewNode nameField = fieldNamed(harness, "Name");
    harness.click(inText(nameField, 0));
    harness.type("caf");
    const uint16_t keyE = 14;

    EXPECT_TRUE(harness.key(keyE, "e", ModifierFlag::option));
    EXPECT_EQ(nameField.property("marked"), "\xC2\xB4");
    EXPECT_EQ(name.get(), "caf");
    // Escape cancels the composition; the cancel button does not see it.
    EXPECT_TRUE(harness.key(KeyCode::escape, "\x1B"));
    EXPECT_FALSE(nameField.property("marked"));
    EXPECT_TRUE(log.empty());

    harness.key(keyE, "e", ModifierFlag::option);
    harness.key(keyE, "e");
    EXPECT_EQ(name.get(), "caf\xC3\xA9");
    // With nothing marked Escape is the cancel button's again.
    harness.key(KeyCode::escape, "\x1B");
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));
}

TEST_F(TextFieldTest, ALongTextScrollsToKeepTheInsertionPointInView) {
    ViewHarness harness(form(), options());
    ViewNode nameField = fieldNamed(harness, "Name");
    harness.click(inText(nameField, 0));
    harness.type(std::string(40, 'x'));
    // Scrolled to the end, a click near the right edge lands near the end of the text.
    harness.click(Point{nameField.frame().maxX() - 6, nameField.frame().midY()});
    const std::string selection = *nameField.property("selection");
    EXPECT_GE(std::stoi(selection), 38);
    harness.key(KeyCode::leftArrow, "\xEF\x9C\x82", ModifierFlag::command);
    harness.click(inText(nameField, 1));
    EXPECT_EQ(nameField.property("selection"), "1,0");
}

TEST_F(TextFieldTest, ALongTextSetFromOutsideShowsItsEndWhileTheFieldIsEdited) {
    ViewHarness harness(form(), options());
    ViewNode nameField = fieldNamed(harness, "Name");
    harness.click(inText(nameField, 0));
    name.set(std::string(40, 'x'));
    harness.update();
    // The insertion point went to the end with the new text: a click near the right edge lands there.
    harness.click(Point{nameField.frame().maxX() - 6, nameField.frame().midY()});
    EXPECT_GE(std::stoi(*nameField.property("selection")), 38);
}

}  // namespace text_field_test
}  // namespace
}  // namespace ombrix::ui
