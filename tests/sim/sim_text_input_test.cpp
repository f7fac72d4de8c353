// The simulated Mac's text input services: the dead-key input method and the general pasteboard.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/input_method.h"
#include "platform/pasteboard.h"
#include "sim/sim_input_method.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_text_input_test {

// A text view reduced to its committed text and its marked text.
class Client final : public TextInputClient {
public:
    // Committing text drops any marked text, as a text view does when composition ends.
    void insertText(const std::string& text) override {
        committed += text;
        marked.reset();
    }
    // An empty marked string clears the mark instead of storing an empty one.
    void setMarkedText(const std::string& text) override {
        if (text.empty()) {
            marked.reset();
        } else {
            marked = text;
        }
    }
    // Commits whatever is marked; with nothing marked the committed text stays as it is.
    void unmarkText() override {
        committed += marked.value_or("");
        marked.reset();
    }
    std::optional<std::string> markedText() const override { return marked; }

    std::string committed;
    std::optional<std::string> marked;
};

// One key press: a key code, the characters it types, and modifiers, which default to none.
struct Press {
    uint16_t keyCode;
    std::string characters;
    uint64_t modifiers = 0;
};

// Both character fields get the same string, so an option press carries the plain letter, not an
// already composed character.
Event keyEvent(const Press& press) {
    Event event;
    event.type = EventType::keyDown;
    event.keyCode = press.keyCode;
    event.characters = press.characters;
    event.charactersIgnoringModifiers = press.characters;
    event.modifierFlags = press.modifiers;
    return event;
}

// Option-E and plain E share key code 14, and option-U shares 32 with the plain "u" press in the
// cases; only the option flag tells them apart.
const Press kOptionE{14, "e", ModifierFlag::option};
const Press kOptionU{32, "u", ModifierFlag::option};
const Press kE{14, "e"};
const Press kX{7, "x"};
const Press kSpace{49, " "};
const Press kEscape{53, "\x1B"};
const Press kDelete{51, "\x7F"};
// The arrow's characters are given as raw bytes.
const Press kLeft{123, "\xEF\x9C\x82"};
const Press kCommandC{8, "c", ModifierFlag::command};

TEST(SimInputMethodTest, DeadKeysMarkTheirAccentAndComposeWithTheNextKey) {
    struct Case {
        std::string name;
        std::vector<Press> presses;
        std::string committed;
        std::optional<std::string> marked;
        // Whether the input method took the last press.
        bool tookLast;
    };
    // An accent followed by a letter with no accented form, or by space, commits the accent, and
    // escape or delete drop it. Arrow and command keys commit it but are not taken, so they go on
    // to the app.
    const std::vector<Case> cases{
        {"option-E marks the acute", {kOptionE}, "", "\xC2\xB4", true},
        {"a vowel composes", {kOptionE, kE}, "\xC3\xA9", std::nullopt, true},
        {"a letter without an accented form follows the accent",
         {kOptionE, kX},
         "\xC2\xB4x",
         std::nullopt,
         true},
        {"space commits the accent alone", {kOptionE, kSpace}, "\xC2\xB4", std::nullopt, true},
        {"escape cancels", {kOptionE, kEscape}, "", std::nullopt, true},
        {"delete cancels", {kOptionE, kDelete}, "", std::nullopt, true},
        {"another dead key commits the first accent", {kOptionE, kOptionU}, "\xC2\xB4", "\xC2\xA8", true},
        {"umlaut composes", {kOptionU, Press{32, "u"}}, "\xC3\xBC", std::nullopt, true},
        {"an arrow commits and goes on", {kOptionE, kLeft}, "\xC2\xB4", std::nullopt, false},
        {"a command key commits and goes on", {kOptionE, kCommandC}, "\xC2\xB4", std::nullopt, false},
        {"plain keys are not taken", {kE}, "", std::nullopt, false},
        {"escape with nothing marked is not taken", {kEscape}, "", std::nullopt, false},
    };
    // Each case gets a new input method and client, so no marked state carries over from one case
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimInputMethod method;
        Client client;
        bool took = false;
        for (const Press& press : c.presses) {
            // took is overwritten on every press, so only the last press's answer is compared with
            // tookLast.
            took = method.handleKeyDown(keyEvent(press), client);
        }
        EXPECT_EQ(client.committed, c.committed);
        EXPECT_EQ(client.marked, c.marked);
        EXPECT_EQ(took, c.tookLast);
    }
}

TEST(SimInputMethodTest, CommittingKeepsTheMarkedAccent) {
    SimInputMethod method;
    Client client;
    method.handleKeyDown(keyEvent(kOptionE), client);
    // commitMarkedText moves the marked accent into the committed text and clears the mark.
    method.commitMarkedText(client);
    EXPECT_EQ(client.committed, "\xC2\xB4");
    EXPECT_FALSE(client.marked);
}

class SimPasteboardTest : public testing::WorldTest {};

TEST_F(SimPasteboardTest, EveryClearingStartsAGenerationThatOtherAppsShare) {
    auto world = build(testing::WorldBuilder());
    std::shared_ptr<Pasteboard> pasteboard = world->platform().pasteboard;
    ASSERT_TRUE(pasteboard);
    EXPECT_FALSE(pasteboard->string());
    // The test compares changes from the starting count, not absolute values.
    const int64_t start = pasteboard->changeCount();

    // clearContents returns the new change count, one more than before.
    EXPECT_EQ(pasteboard->clearContents(), start + 1);
    pasteboard->setString("Wi-Fi");
    EXPECT_EQ(pasteboard->string(), "Wi-Fi");
    // The world reads the same shared pasteboard the program wrote to.
    EXPECT_EQ(world->pasteboardString(), "Wi-Fi");
    // setString fills the current generation without moving the count.
    EXPECT_EQ(pasteboard->changeCount(), start + 1);

    // The same text copied again by another app is still a new generation.
    world->copyToPasteboard("Wi-Fi");
    // A copy by another app, made through the world, moves the count even when the text is
    // unchanged.
    EXPECT_EQ(pasteboard->changeCount(), start + 2);
    pasteboard->clearContents();
    // Clearing again leaves no string.
    EXPECT_FALSE(pasteboard->string());
}

}  // namespace sim_text_input_test
}  // namespace
}  // namespace ombrix
