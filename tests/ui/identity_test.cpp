// Identity: which views keep their state and tasks across renders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/observation.h"
#include "runtime/task.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace identity_test {

// Shows its name and how often it was tapped; the count is view state.
struct Row {
    std::string name;
    // Every row starts at 0 taps, so an expected text ending in ":0" means that row's state was
    // created fresh rather than carried over.
    State<int> taps{0};
    View body() const { return text(name + ":" + std::to_string(taps.get())); }
};

// The same picture from another type.
struct OtherRow {
    std::string name;
    // OtherRow matches Row field for field, so the two render identical text and differ only in
    // type, which is what the "another type at the same place" case depends on.
    State<int> taps{0};
    View body() const { return text(name + ":" + std::to_string(taps.get())); }
};

// Each Observable is one input a case can change: ids feeds the lists, explicitId the explicit id
// and task key, flag the conditions, and unrelated is read only inside a text to cause a
// re-render.
struct Model {
    Observable<std::vector<std::string>> ids{std::vector<std::string>{"a", "b", "c"}};
    Observable<int> explicitId{1};
    Observable<bool> flag{true};
    Observable<int> unrelated{0};
};

// Renders whatever `build` makes of the model, again whenever what it read changes.
struct Screen {
    // The model is not owned here; every test declares its Model before the harness so it outlives
    // the screen.
    Model* model;
    std::function<View(const Model&)> build;
    View body() const { return build(*model); }
};

class IdentityTest : public testing::RuntimeTest {
protected:
    // Taps the row named `name` `count` times by writing its state directly.
    static void tap(ViewHarness& harness, const std::string& name, int count) {
        // Row nodes are searched before OtherRow nodes, and only the first row with a matching
        // name is changed.
        for (const ViewNode& node : harness.findAll<Row>()) {
            if (node.value<Row>()->name == name) {
                node.value<Row>()->taps.set(count);
                return;
            }
        }
        for (const ViewNode& node : harness.findAll<OtherRow>()) {
            if (node.value<OtherRow>()->name == name) {
                node.value<OtherRow>()->taps.set(count);
                return;
            }
        }
        // Neither type had a row with that name; the failure is recorded and the test continues.
        ADD_FAILURE() << "no row " << name;
    }
};

TEST_F(IdentityTest, StateFollowsIdentity) {
    auto rows = [](const Model& model) {
        return vstack({forEach(
            model.ids.get(), [](const std::string& id) { return id; },
            [](const std::string& id) { return Row{id}; })});
    };
    // A case builds its screen, sets `tapped` to 3, applies `steps` in order, then checks every
    // text in `expected`.
    struct Case {
        const char* name;
        std::function<View(const Model&)> build;
        std::string tapped;
        std::vector<std::function<void(Model&)>> steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a reordered list keeps each row's state with its id",
         rows,
         "b",
         {[](Model& m) {
             // Only b was tapped, so after reversing the order b still shows 3 while a and c stay
             // at 0: the state followed the id, not the position.
             m.ids = {"c", "b", "a"};
         }},
         {"c:0", "b:3", "a:0"}},
        {"a row that leaves and comes back starts over",
         rows,
         "b",
         {[](Model& m) {
              // Removing b drops its state, so when the next step brings b back it renders b:0.
              m.ids = {"a", "c"};
          },
          [](Model& m) {
              m.ids = {"a", "b", "c"};
          }},
         {"a:0", "b:0", "c:0"}},
        {"a list of a settings form keeps rows by id too",
         [](const Model& model) {
             return list(
                 model.ids.get(), [](const std::string& id) { return id; },
                 [](const std::string& id) { return Row{id}; });
         },
         "a",
         {[](Model& m) {
             // a moves from first to last and still shows its 3.
             m.ids = {"b", "c", "a"};
         }},
         {"b:0", "c:0", "a:3"}},
        {"a new explicit id resets",
         [](const Model& model) { return View(Row{"r"}).id(model.explicitId.get()); },
         "r",
         {[](Model& m) { m.explicitId = 2; }},
         {"r:0"}},
        {"the same explicit id keeps state through a re-render",
         [](const Model& model) {
             // Only `unrelated` changes, so the id stays 1 and the row keeps its 3 while the
             // second text updates to 7.
             return vstack(
                 {View(Row{"r"}).id(model.explicitId.get()), text(std::to_string(model.unrelated.get()))});
         },
         "r",
         {[](Model& m) { m.unrelated = 7; }},
         {"r:3", "7"}},
        {"the other branch of a condition resets",
         [](const Model& model) { return when(model.flag.get(), View(Row{"t"}), View(Row{"f"})); },
         "t",
         {[](Model& m) { m.flag = false; }, [](Model& m) { m.flag = true; }},
         {"t:0"}},
        {"the same type at the same place keeps state though its value changes",
         [](const Model& model) { return View(Row{model.flag.get() ? "x" : "y"}); },
         "x",
         {[](Model& m) { m.flag = false; }},
         {"y:3"}},
        {"another type at the same place starts over",
         [](const Model& model) { return model.flag.get() ? View(Row{"x"}) : View(OtherRow{"x"}); },
         "x",
         {[](Model& m) { m.flag = false; }, [](Model& m) { m.flag = true; }},
         {"x:0"}},
    };
    // Each case gets a fresh Model and harness, so no state carries between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ViewHarness harness(Screen{&model, c.build});
        tap(harness, c.tapped, 3);
        runUntilIdle();
        // An ASSERT failure leaves the whole test, skipping the remaining cases, so later checks
        // always start from a confirmed 3.
        ASSERT_TRUE(harness.findText(c.tapped + ":3"));
        // Draining after every step gives each step its own render, so an in-between screen such
        // as b being absent is actually shown before the next step.
        for (const auto& step : c.steps) {
            step(model);
            runUntilIdle();
        }
        for (const std::string& expected : c.expected) {
            EXPECT_TRUE(harness.findText(expected)) << expected;
        }
    }
}

TEST_F(IdentityTest, EachPlaceAViewValueIsShownHasStateOfItsOwn) {
    // One View value shown in three places: once in the first harness and twice in the stack.
    const View row = Row{"r"};
    ViewHarness first(row);
    ViewHarness second(vstack({row, row}));
    tap(first, "r", 3);
    runUntilIdle();
    EXPECT_TRUE(first.findText("r:3"));
    // The stack holds two separate Row nodes, and neither has the 3 written into the first
    // harness's row.
    EXPECT_EQ(second.findAll<Row>().size(), 2u);
    EXPECT_FALSE(second.findText("r:3"));
}

TEST_F(IdentityTest, RepeatedIdsAreLoggedAndKeepTheirOwnRows) {
    testing::LogCapture log(true);
    Model model;
    model.ids = {"a", "a", "b"};
    ViewHarness harness(Screen{&model, [](const Model& m) {
                                   return vstack({forEach(
                                       m.ids.get(), [](const std::string& id) { return id; },
                                       [](const std::string& id) { return Row{id}; })});
                               }});
    // The duplicate id still yields three rows, one per entry, while the log below reports the
    // duplicate with its count of 2.
    EXPECT_EQ(harness.findAll<Row>().size(), 3u);
    EXPECT_TRUE(log.logged("view id \"a\" appears 2 times among siblings"));
}

// The log gets "start", then "done" or "cancelled" after the hour-long sleep; the tests here only
// ever expect a "cancelled" entry to follow.
Task<void> sleeper(std::shared_ptr<std::vector<std::string>> log, std::string name) {
    log->push_back("start " + name);
    // A false result is logged as cancellation, meaning the sleep ended without elapsing.
    const bool elapsed = co_await sleepFor(seconds(3600));
    log->push_back((elapsed ? "done " : "cancelled ") + name);
}

TEST_F(IdentityTest, KeyedTasksFollowTheirValueAndTheirView) {
    struct Case {
        const char* name;
        std::function<void(Model&)> change;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a new value cancels the task and starts another",
         [](Model& m) { m.explicitId = 2; },
         {"start 1", "cancelled 1", "start 2"}},
        {"an equal value leaves the task alone", [](Model& m) { m.explicitId = 1; }, {"start 1"}},
        {"a re-render for something else leaves the task alone",
         [](Model& m) { m.unrelated = 4; },
         {"start 1"}},
        {"the view leaving cancels the task", [](Model& m) { m.flag = false; }, {"start 1", "cancelled 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        // The log is shared with the screen's closures and must survive the harness so it can be
        // read afterwards.
        auto log = std::make_shared<std::vector<std::string>>();
        ViewHarness harness(Screen{
            &model, [log](const Model& m) {
                const int key = m.explicitId.get();
                // The key is captured by value: moving explicitId from 1 to 2 gives key 2, which
                // should log "cancelled 1" before "start 2".
                View loader = text("loader " + std::to_string(m.unrelated.get())).task(key, [log, key] {
                    return sleeper(log, std::to_string(key));
                });
                // With flag false, `when` has no other branch, so the loader leaves the screen and
                // its task is cancelled.
                return when(m.flag.get(), loader);
            }});
        runUntilIdle();
        // The first render alone starts task 1.
        ASSERT_EQ(*log, std::vector<std::string>{"start 1"});
        c.change(model);
        runUntilIdle();
        EXPECT_EQ(*log, c.expected);
    }
}

TEST_F(IdentityTest, AnUnkeyedTaskRunsOnceAndStopsWithTheGraph) {
    Model model;
    auto log = std::make_shared<std::vector<std::string>>();
    {
        ViewHarness harness(Screen{&model, [log](const Model& m) {
                                       return text(std::to_string(m.unrelated.get())).task([log] {
                                           return sleeper(log, "x");
                                       });
                                   }});
        runUntilIdle();
        // This re-render changes the text but must not restart the unkeyed task.
        model.unrelated = 1;
        runUntilIdle();
        EXPECT_EQ(*log, std::vector<std::string>{"start x"});
    }
    // Draining after the harness is gone lets the cancellation finish and log "cancelled x".
    runUntilIdle();
    EXPECT_EQ(*log, (std::vector<std::string>{"start x", "cancelled x"}));
}

}  // namespace identity_test
}  // namespace
}  // namespace ombrix::ui
