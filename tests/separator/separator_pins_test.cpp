/*
 * Unit tests, with no simulated Mac, of SeparatorMemory's pin bookkeeping and of how the mechanism
 * decides what to hold after a verification. Each test builds PinInputs from a layout, an instant,
 * a button state and a trust flag, then calls updatePins, sometimes twice to span a stretch of
 * time. The answers show when an icon in the expanded divider's span becomes a candidate and then
 * a pin, which reads may forget pins or unreachable subjects, and that a mismatched generation
 * changes nothing.
 */
#include <gtest/gtest.h>

#include "moves/layout_fixture.h"
#include "separator/separator_mechanism.h"

namespace ombrix {
namespace {
namespace separator_pins_test {

using Mechanism = SeparatorMechanism;
using Memory = SeparatorMemory;
using State = SeparatorMechanism::State;
using Subject = SeparatorMove::Subject;
using test::expandedLayout;
using test::icon;
using test::kDisplay;
using test::layout;

// A fixed instant well past the clock's origin; every case measures its later reads as offsets
// from it.
const Instant kAt = Instant() + std::chrono::seconds(100);

// An expanded divider ending at 820; "pin" stays in view inside its span, "gone" lies off screen.
SeparatorLayout pinnedInSpan() {
    return expandedLayout({icon("pin", "com.example.pin", 500), icon("hidden", "com.example.hidden", -200)});
}

// The hidden app's bundle ID is the only lowered key, and the displays come from the layout itself
// unless a case overrides them.
Memory::PinInputs inputs(SeparatorLayout l, Instant at, bool buttonDown = false, bool trusted = true) {
    Memory::PinInputs in;
    in.loweredKeys = {"com.example.hidden"};
    in.displays = l.displays;
    in.trusted = trusted;
    // The layout is moved in only after its displays were copied out, so this assignment must stay
    // below the one that reads l.displays.
    in.layout = std::move(l);
    in.now = at;
    in.buttonDown = buttonDown;
    return in;
}

// Only the generation is set; Mechanism::updatePins and holdAfterVerify compare it against the
// generation they are passed.
State stateAt(uint64_t generation = 1) {
    State state;
    state.generation = generation;
    return state;
}

TEST(SeparatorPinsTest, AnIconInTheSpanForASecondWithNoButtonDownBecomesAPin) {
    struct Case {
        const char* name;
        Duration later;
        bool buttonDown;
        std::optional<int> confirmed;
        bool pinned;
    };
    // Half a second is too soon, a full second confirms one pin, and a button held at that second
    // confirms nothing.
    const Case cases[] = {
        {"half a second on", milliseconds(500), false, 0, false},
        {"a second on", seconds(1), false, 1, true},
        {"a second on with a button down", seconds(1), true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        const auto first = memory.updatePins(inputs(pinnedInSpan(), kAt));
        EXPECT_EQ(first.confirmed, 0);
        EXPECT_TRUE(first.pins.contains("pin")) << "a candidate is marked at once";
        EXPECT_FALSE(first.pins.contains("hidden"));
        const auto later = memory.updatePins(inputs(pinnedInSpan(), kAt + c.later, c.buttonDown));
        // With a button down the answer carries no count at all, unlike the 0 of a read where no
        // candidate was due.
        EXPECT_EQ(later.confirmed, c.confirmed);
        EXPECT_EQ(memory.pinned().contains("pin"), c.pinned);
        EXPECT_EQ(memory.pinCandidates().contains("pin"), !c.pinned);
    }
}

TEST(SeparatorPinsTest, ACandidateThatLeavesTheSpanStartsOverAndPeekedIconsNeverCount) {
    Memory memory;
    memory.updatePins(inputs(pinnedInSpan(), kAt));
    // At -300 the icon is off screen, which drops the candidate, so the read one second after the
    // first is a fresh sighting.
    memory.updatePins(inputs(expandedLayout({icon("pin", "com.example.pin", -300)}), kAt + seconds(0.5)));
    EXPECT_FALSE(memory.pinCandidates().contains("pin"));
    memory.updatePins(inputs(pinnedInSpan(), kAt + seconds(1)));
    EXPECT_FALSE(memory.pinned().contains("pin")) << "seen again only now";

    Memory peeked;
    auto in = inputs(pinnedInSpan(), kAt);
    // An icon listed as peeked is never made a candidate, even while it sits in the span.
    in.peekedKeys = {"pin"};
    peeked.updatePins(in);
    EXPECT_TRUE(peeked.pinCandidates().empty());
}

TEST(SeparatorPinsTest, StalePinsAreForgottenOnlyByATrustedRead) {
    struct Case {
        const char* name;
        SeparatorLayout layout;
        bool stale;
    };
    // A pin counts as stale when it has left the bar, lies off screen under the expanded divider,
    // or sits right of a collapsed divider. A pin at 500 left of a collapsed divider is kept.
    const Case cases[] = {
        {"still in the span", pinnedInSpan(), false},
        {"gone from the bar", expandedLayout({}), true},
        {"off screen under the expanded divider", expandedLayout({icon("pin", "com.example.pin", -300)}),
         true},
        {"right of the collapsed divider", layout({icon("pin", "com.example.pin", 900)}), true},
        {"left of the collapsed divider", layout({icon("pin", "com.example.pin", 500)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        memory.confirmPins({"pin"}, {});
        // An untrusted read forgets nothing and reports no forgotten count, whatever the layout.
        const auto untrusted = memory.updatePins(inputs(c.layout, kAt, false, false));
        EXPECT_EQ(untrusted.forgotten, std::nullopt);
        EXPECT_TRUE(memory.pinned().contains("pin"));
        const auto trusted = memory.updatePins(inputs(c.layout, kAt));
        EXPECT_EQ(trusted.forgotten, c.stale ? 1 : 0);
        EXPECT_EQ(memory.pinned().contains("pin"), !c.stale);
    }
}

TEST(SeparatorPinsTest, UnreachableSubjectsAreForgottenWhenTheKeysOrDisplaysChange) {
    const SeparatorLayout collapsed = layout({icon("stuck", "com.example.hidden", 900)});
    struct Case {
        const char* name;
        std::set<std::string> keys;
        std::vector<Rect> displays;
        bool kept;
    };
    const Case cases[] = {
        {"same keys and displays", {"com.example.hidden"}, {kDisplay}, true},
        {"other keys", {"com.example.other"}, {kDisplay}, false},
        {"another display", {"com.example.hidden"}, {kDisplay, Rect(1440, 0, 1920, 1080)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory;
        // The unreachable subject is recorded with these keys and displays; it survives the next
        // update only when the update's lowered keys and displays match them.
        memory.noteUnreachable({Subject::item("stuck")}, c.keys, c.displays);
        // Untrusted, so only the memory's own test applies.
        const auto answer = memory.updatePins(inputs(collapsed, kAt, false, false));
        EXPECT_EQ(answer.unreachable.contains(Subject::item("stuck")), c.kept);
        EXPECT_EQ(memory.reach().has_value(), c.kept);
    }
}

TEST(SeparatorPinsTest, AnotherGenerationChangesNothing) {
    State state = stateAt(2);
    state.memory.confirmPins({"gone"}, {});
    Mechanism::PinInputs in;
    // The mechanism's inputs extend the memory's, so the base part is assigned whole; generation 1
    // then differs from the state's 2.
    static_cast<Memory::PinInputs&>(in) = inputs(pinnedInSpan(), kAt);
    in.generation = 1;
    const auto answer = Mechanism::updatePins(state, in);
    EXPECT_EQ(answer.pins, std::set<std::string>{"gone"});
    EXPECT_EQ(state.memory.pinned(), std::set<std::string>{"gone"});
    EXPECT_TRUE(state.memory.pinCandidates().empty());
}

TEST(SeparatorHoldAfterVerifyTest, DecidesWhatTheMechanismHolds) {
    HidingTarget target;
    target.hiddenBundleIDs = {"com.example.hidden"};
    HidingTarget previous;
    previous.hiddenBundleIDs = {"com.example.old"};
    using After = Mechanism::AfterVerify;
    struct Case {
        const char* name;
        SeparatorVerification verification;
        bool withPrevious;
        uint64_t generation;
        After after;
        std::optional<HidingTarget> held;
    };
    // An empty verification holds the target. When an icon is only still shown, the previous
    // target is kept if there was one. An icon hidden that should show, or a hidden chevron,
    // collapses everything. A generation other than the state's leaves the held target untouched.
    const Case cases[] = {
        {"verified", {}, true, 1, After::holdTarget, target},
        {"only still shown, previous held",
         {{"com.example.hidden"}, {}, false},
         true,
         1,
         After::keepPrevious,
         previous},
        {"only still shown, nothing held before",
         {{"com.example.hidden"}, {}, false},
         false,
         1,
         After::collapseAll,
         std::nullopt},
        {"an icon hidden that should show",
         {{}, {"com.example.shown"}, false},
         true,
         1,
         After::collapseAll,
         std::nullopt},
        {"the chevron hidden", {{}, {}, true}, true, 1, After::collapseAll, std::nullopt},
        {"still shown and the chevron hidden",
         {{"com.example.hidden"}, {}, true},
         true,
         1,
         After::collapseAll,
         std::nullopt},
        {"no longer current", {}, true, 2, After::notCurrent, previous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = stateAt(1);
        // Held is always seeded with the previous target, so the expected held value shows what
        // each call changed; the before argument alone says whether anything counted as previously
        // held.
        state.held = previous;
        const std::optional<HidingTarget> before = c.withPrevious ? std::optional(previous) : std::nullopt;
        EXPECT_EQ(Mechanism::holdAfterVerify(state, c.generation, c.verification, target, before), c.after);
        EXPECT_EQ(state.held, c.held);
    }
}

}  // namespace separator_pins_test
}  // namespace
}  // namespace ombrix
