// Re-rendering: which bodies run again after a write, and when; lifecycle callbacks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/observation.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace rerender_test {

using Counts = std::map<std::string, int>;

// Three observed values; views read a and b, and no view reads c.
struct RerenderModel {
    Observable<int> a{0};
    Observable<int> b{0};
    Observable<int> c{0};
};

// Reads one property of the model (or none) and counts its body runs.
struct Reader {
    RerenderModel* model;
    std::string property;
    std::shared_ptr<Counts> counts;
    View body() const {
        // Tallies body runs under the property name, so each reader keeps its own count.
        ++(*counts)[property];
        // The reader named none reads nothing from the model, so no write can re-run it.
        const int value = property == "a" ? model->a.get() : property == "b" ? model->b.get() : 0;
        return text(property + "=" + std::to_string(value));
    }
    // Lets the graph compare a rebuilt reader with its last one; they are equal while the model
    // pointer, the name and the shared counts are the same.
    bool operator==(const Reader&) const = default;
};

// Reads no model value itself, so the writes in the test never re-run it; its readers are tracked
// on their own.
struct Panel {
    RerenderModel* model;
    std::shared_ptr<Counts> counts;
    View body() const {
        ++(*counts)["panel"];
        return vstack(
            {Reader{model, "a", counts}, Reader{model, "b", counts}, Reader{model, "none", counts}});
    }
};

class RerenderTest : public testing::RuntimeTest {};

TEST_F(RerenderTest, WritesInOneTurnRerunOnlyTheReadersOnce) {
    RerenderModel model;
    auto counts = std::make_shared<Counts>();
    ViewHarness harness(Panel{&model, counts});
    const Counts initial{{"panel", 1}, {"a", 1}, {"b", 1}, {"none", 1}};
    ASSERT_EQ(*counts, initial);

    model.a = 1;
    model.a = 2;
    model.b = 5;
    // The writes only marked the views and posted one turn.
    EXPECT_EQ(*counts, initial);
    EXPECT_TRUE(harness.graph().needsUpdate());
    runUntilIdle();
    // Three writes in one turn: a and b re-run once each even though a was written twice, and the
    // panel does not re-run.
    EXPECT_EQ(*counts, (Counts{{"panel", 1}, {"a", 2}, {"b", 2}, {"none", 1}}));
    EXPECT_TRUE(harness.findText("a=2"));
    EXPECT_TRUE(harness.findText("b=5"));

    // A write of something nobody read re-runs nothing.
    model.c = 1;
    runUntilIdle();
    EXPECT_EQ((*counts)["a"], 2);
    // Four first runs plus the re-runs of a and b; the write to c added none.
    EXPECT_EQ(harness.graph().statistics().bodiesRun, 6u);
}

// Holds a state and a child that reads a binding to it.
struct Toggle {
    std::shared_ptr<Counts> counts;
    State<bool> on{false};
    View body() const {
        ++(*counts)["toggle"];
        // Reads on, so a write to it re-runs this body, which rebuilds both labels.
        return vstack({text(on.get() ? "on" : "off"), Label{counts}, Label2{counts}});
    }

    struct Label {
        std::shared_ptr<Counts> counts;
        View body() const {
            ++(*counts)["equatable"];
            return text("label");
        }
        // A rebuilt label holds the same counts pointer, so it compares equal to the one before.
        bool operator==(const Label&) const = default;
    };
    struct Label2 {
        std::shared_ptr<Counts> counts;
        View body() const {
            ++(*counts)["plain"];
            return text("label");
        }
    };
};

TEST_F(RerenderTest, AStateWriteRerunsItsViewAndChildrenThatAreNotEqual) {
    auto counts = std::make_shared<Counts>();
    ViewHarness harness(Toggle{counts});
    harness.find<Toggle>()->value<Toggle>()->on.set(true);
    runUntilIdle();
    EXPECT_TRUE(harness.findText("on"));
    // A child equal to its last value is not asked again; one that cannot say so is.
    EXPECT_EQ(*counts, (Counts{{"toggle", 2}, {"equatable", 1}, {"plain", 2}}));
}

// An environment key whose default is 0.
inline const EnvironmentKey<int> kDepth{0};

struct DepthReader {
    std::shared_ptr<Counts> counts;
    View body() const {
        ++(*counts)["depth"];
        return text("depth " + std::to_string(environment()[kDepth]));
    }
    bool operator==(const DepthReader&) const = default;
};

struct DepthScreen {
    RerenderModel* model;
    std::shared_ptr<Counts> counts;
    View body() const {
        // Re-runs on each write to a and passes that value down; the rebuilt reader compares
        // equal, so only a changed environment value can make it run again.
        return vstack({View(DepthReader{counts}).environment(kDepth, model->a.get()), text("fixed")});
    }
};

TEST_F(RerenderTest, EnvironmentChangesRerunTheViewsInside) {
    RerenderModel model;
    auto counts = std::make_shared<Counts>();
    ViewHarness harness(DepthScreen{&model, counts});
    EXPECT_TRUE(harness.findText("depth 0"));
    model.a = 3;
    runUntilIdle();
    EXPECT_TRUE(harness.findText("depth 3"));
    // One re-run: the reader's fields are equal, so the new depth alone caused it.
    EXPECT_EQ((*counts)["depth"], 2);
    // The same value again: the reader is equal and its environment unchanged.
    model.a = 3;
    runUntilIdle();
    EXPECT_EQ((*counts)["depth"], 2);
    // Environment defaults outside a body.
    EXPECT_EQ(environment()[kDepth], 0);
}

struct SchemeReader {
    View body() const { return text(environment().colorScheme == ColorScheme::dark ? "dark" : "light"); }
};

TEST_F(RerenderTest, TheGraphsEnvironmentReachesEveryView) {
    // The text x sets its own scheme, which a later graph-wide setting does not override.
    ViewHarness harness(vstack({SchemeReader{}, text("x").colorScheme(ColorScheme::light)}));
    EXPECT_TRUE(harness.findText("light"));
    EnvironmentValues dark;
    dark.colorScheme = ColorScheme::dark;
    // Replaces the environment at the root; the scheme reader has no state, so only this change
    // makes it show dark.
    harness.graph().setEnvironment(dark);
    runUntilIdle();
    EXPECT_TRUE(harness.findText("dark"));
    EXPECT_EQ(harness.findText("x")->environment()->colorScheme, ColorScheme::light);
}

struct Lifecycle {
    RerenderModel* model;
    std::shared_ptr<std::vector<std::string>> log;
    View body() const {
        const int value = model->a.get();
        View child =
            text("child").onAppear([log = log] { log->push_back("appear"); }).onDisappear([log = log] {
                log->push_back("disappear");
            });
        // The child exists only while b is 0, so writing b removes it and later adds it back,
        // firing disappear and then appear.
        return vstack({when(model->b.get() == 0, child),
                       text(std::to_string(value))
                           .onChange<int>(value, [log = log](const int& before, const int& after) {
                               log->push_back("change " + std::to_string(before) + " to " +
                                              std::to_string(after));
                           })});
    }
};

TEST_F(RerenderTest, AppearDisappearAndChangeCallbacksRunAfterTheUpdate) {
    RerenderModel model;
    auto log = std::make_shared<std::vector<std::string>>();
    ViewHarness harness(Lifecycle{&model, log});
    // Never a change for the first value.
    EXPECT_EQ(*log, std::vector<std::string>{"appear"});
    model.a = 1;
    runUntilIdle();
    model.a = 1;  // equal: no change
    runUntilIdle();
    model.b = 1;
    runUntilIdle();
    model.b = 0;
    runUntilIdle();
    // Trace: the first build logs appear; a set to 1 logs the change; a set to 1 again logs
    // nothing; b set to 1 removes the child; b set to 0 brings it back.
    EXPECT_EQ(*log, (std::vector<std::string>{"appear", "change 0 to 1", "disappear", "appear"}));
}

struct SelfStarting {
    State<int> count{0};
    View body() const {
        // The captured copy shares the state's box, so the write reaches the hosted view; it
        // happens after the update and marks the graph again.
        return text(std::to_string(count.get())).onAppear([count = count] { count.set(count.get() + 1); });
    }
};

TEST_F(RerenderTest, AWriteFromACallbackRendersAtTheNextTurn) {
    ViewHarness harness(SelfStarting{});
    // The first update shows 0 even though the appear callback has already run, and it leaves work
    // pending.
    EXPECT_TRUE(harness.findText("0"));
    EXPECT_TRUE(harness.graph().needsUpdate());
    runUntilIdle();
    EXPECT_TRUE(harness.findText("1"));
    // The second update shows 1 and does not fire appear again, since the text was already on
    // screen.
    EXPECT_FALSE(harness.graph().needsUpdate());
}

TEST_F(RerenderTest, AViewOutsideAGraphKeepsItsFirstStateValue) {
    const Toggle toggle{std::make_shared<Counts>()};
    // Setting works through a const Toggle because the value lives in a shared box.
    toggle.on.set(true);
    const Toggle copy = toggle;
    EXPECT_TRUE(copy.on.get());  // copies share the box
    Binding<bool> binding = copy.on.binding();
    binding.set(false);
    EXPECT_FALSE(toggle.on.get());
    // Two bindings to the same box compare equal.
    EXPECT_EQ(binding, toggle.on.binding());
}

}  // namespace rerender_test
}  // namespace
}  // namespace ombrix::ui
