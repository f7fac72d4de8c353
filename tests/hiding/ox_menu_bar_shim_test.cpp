/*
 * Tests the shim and its assertion handle, mostly against simulated macOS worlds and once against
 * a fake framework. Availability is judged once per shim and given as the first problem found, and
 * any problem also makes handle creation fail with code 1. Creation faults become codes 2 and 3,
 * and activating twice gives code 4. An activation completes only later, after simulated time
 * passes. Invalidating, or dropping the last reference, ends the assertion, and a success arriving
 * after that is undone.
 */
#include "hiding/ox_menu_bar_shim.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fake_restriction_framework.h"
#include "hiding/ox_mb_assertion_handle.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace ox_menu_bar_shim_test {

using testing::WorldBuilder;
namespace Core = MenuBarClientCore;

using Handle = std::shared_ptr<OXMBAssertionHandle>;

// build() makes a new shim each time, so availability, found once per shim, is found afresh for
// every case.
class ShimTest : public testing::RuntimeTest {
protected:
    void build(int major, SimRestrictionSwitches switches = {}) {
        world = WorldBuilder().version(major, 0).build(runtime().home());
        world->setRestrictionSwitches(std::move(switches));
        shim = std::make_shared<const OXMenuBarShim>(world->platform().restrictionFramework);
    }
    // Makes a handle for system items 0 and 2 and the app's own identifier; handle() also requires
    // that making succeeded.
    std::variant<Handle, FrameworkError> make() {
        return OXMBAssertionHandle::make(shim, {0, 2}, {"com.velmorn.ombrix"});
    }
    Handle handle() {
        auto made = make();
        EXPECT_TRUE(std::holds_alternative<Handle>(made));
        return std::get<Handle>(made);
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<const OXMenuBarShim> shim;
    testing::LogCapture log{true};
};

TEST_F(ShimTest, Availability) {
    using Encoding = SimRestrictionSwitches::Encoding;
    // Default switches plus one change, so each case differs from the usable one in a single
    // respect.
    auto with = [](auto change) {
        SimRestrictionSwitches s;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        int major;
        SimRestrictionSwitches switches;
        std::optional<std::string> problem;
    } cases[] = {
        {"usable", 27, {}, std::nullopt},
        {"before macOS 27", 26, {}, "dlopen failed: image not found"},
        {"a loader without a text", 27, with([](auto& s) {
             // With the loader's text reset, the problem falls back to "unknown" after the same
             // prefix.
             s.frameworkMissing = true;
             s.loaderError.reset();
         }),
         "dlopen failed: unknown"},
        {"a class missing", 27, with([](auto& s) { s.missingClass = Core::kAssertionClass; }),
         "MBAssessmentMode classes are missing"},
        {"another encoding", 27, with([](auto& s) {
             s.changedEncodings = {Encoding{Core::kAssertionClass, Core::kActivate, "v24@0:8@16"}};
         }),
         "-[MBAssessmentModeAssertion activateWithConfiguration:completionHandler:] is v24@0:8@16, expected "
         "v32@0:8@16@?24"},
        {"a method missing", 27, with([](auto& s) {
             s.changedEncodings = {Encoding{Core::kAssertionClass, Core::kInvalidate, std::nullopt}};
         }),
         "-[MBAssessmentModeAssertion invalidate] is missing, expected v16@0:8"},
        {"the first bad method in table order", 27, with([](auto& s) {
             // invalidate is listed first here, yet init is reported, so the check walks its own
             // method table and stops at the first mismatch.
             s.changedEncodings = {Encoding{Core::kAssertionClass, Core::kInvalidate, std::nullopt},
                                   Encoding{Core::kAssertionClass, Core::kInit, "v16@0:8"}};
         }),
         "-[MBAssessmentModeAssertion init] is v16@0:8, expected @16@0:8"},
    };
    for (const Case& c : cases) {
        build(c.major, c.switches);
        EXPECT_EQ(shim->availabilityProblem(), c.problem) << c.name;
        // Any availability problem also blocks creation, with the same text under code 1.
        if (c.problem) {
            auto made = make();
            ASSERT_TRUE(std::holds_alternative<FrameworkError>(made)) << c.name;
            EXPECT_EQ(std::get<FrameworkError>(made), (FrameworkError{"Ombrix.MenuBarShim", 1, *c.problem}));
        }
    }
}

TEST_F(ShimTest, AvailabilityIsFoundOnce) {
    build(27);
    EXPECT_EQ(shim->availabilityProblem(), std::nullopt);
    SimRestrictionSwitches missing;
    missing.frameworkMissing = true;
    // The switches change after the first check, yet the answer stays the one found first.
    world->setRestrictionSwitches(missing);
    EXPECT_EQ(shim->availabilityProblem(), std::nullopt);
}

TEST_F(ShimTest, CreationFailures) {
    struct Case {
        const char* name;
        SimRestrictionSwitches switches;
        FrameworkError error;
    };
    // Exceptions become code 2 as name, colon and reason, the reason empty when none is given; a
    // nil from either initializer becomes code 3.
    SimRestrictionSwitches configRaises, initRaises, nilConfiguration, nilAssertion;
    configRaises.exceptions[Core::kInitConfiguration] = {"NSInvalidArgumentException", "bad list"};
    initRaises.exceptions[Core::kInit] = {"NSGenericException", std::nullopt};
    nilConfiguration.nilConfiguration = true;
    nilAssertion.nilAssertion = true;
    const Case cases[] = {
        {"configuration raises",
         configRaises,
         {"Ombrix.MenuBarShim", 2, "NSInvalidArgumentException: bad list"}},
        {"init raises without a reason", initRaises, {"Ombrix.MenuBarShim", 2, "NSGenericException: "}},
        {"nil configuration",
         nilConfiguration,
         {"Ombrix.MenuBarShim", 3, "MBAssessmentMode initializer returned nil"}},
        {"nil assertion",
         nilAssertion,
         {"Ombrix.MenuBarShim", 3, "MBAssessmentMode initializer returned nil"}},
    };
    for (const Case& c : cases) {
        build(27, c.switches);
        auto made = make();
        ASSERT_TRUE(std::holds_alternative<FrameworkError>(made)) << c.name;
        EXPECT_EQ(std::get<FrameworkError>(made), c.error) << c.name;
    }
    // The exception is also logged, and the shim's first log entry is at error level.
    EXPECT_TRUE(log.logged("private API raised NSInvalidArgumentException: bad list"));
    EXPECT_EQ(log.entries("shim").front().level, LogLevel::error);
}

TEST_F(ShimTest, ActivatingTwiceOrAfterInvalidating) {
    build(27);
    Handle twice = handle();
    // A second activate on the same handle gives code 4; one after invalidate gives code 1.
    EXPECT_EQ(twice->activate([](auto) {}), std::nullopt);
    EXPECT_EQ(twice->activate([](auto) {}),
              (FrameworkError{"Ombrix.MenuBarShim", 4, "handle was already activated"}));

    Handle late = handle();
    late->invalidate();
    EXPECT_TRUE(late->isInvalidated());
    EXPECT_EQ(late->activate([](auto) {}),
              (FrameworkError{"Ombrix.MenuBarShim", 1, "handle was invalidated before activation"}));
}

TEST_F(ShimTest, AnExceptionWhileActivatingInvalidates) {
    SimRestrictionSwitches raises;
    raises.exceptions[Core::kActivate] = {"NSInternalInconsistencyException", "busy"};
    build(27, raises);
    Handle h = handle();
    bool called = false;
    // The exception comes back at once as code 2, the handle ends invalidated, and its completion
    // never runs, even after 5 s.
    EXPECT_EQ(h->activate([&](auto) { called = true; }),
              (FrameworkError{"Ombrix.MenuBarShim", 2, "NSInternalInconsistencyException: busy"}));
    EXPECT_TRUE(h->isInvalidated());
    runtime().advance(std::chrono::seconds(5));
    EXPECT_FALSE(called);
}

TEST_F(ShimTest, ActivationAndItsEnd) {
    build(27);
    Handle h = handle();
    std::vector<std::optional<FrameworkError>> completions;
    ASSERT_EQ(h->activate([&](auto e) { completions.push_back(e); }), std::nullopt);
    runtime().runUntilIdle();
    EXPECT_TRUE(completions.empty());  // never inside the call, nor at once
    // 50 ms of simulated time brings the single success, after which exactly one assertion holds
    // the requested system items.
    runtime().advance(std::chrono::milliseconds(50));
    EXPECT_EQ(completions, std::vector<std::optional<FrameworkError>>{std::nullopt});
    ASSERT_EQ(world->liveAssertions().size(), 1u);
    EXPECT_EQ(world->liveAssertions()[0].systemItems, (std::vector<int64_t>{0, 2}));
    h->invalidate();
    EXPECT_TRUE(world->liveAssertions().empty());
}

TEST_F(ShimTest, ASuccessAfterInvalidationIsUndone) {
    build(27);
    for (bool dropped : {false, true}) {
        Handle h = handle();
        int completions = 0;
        // A success adds 1 and an error 100, so a total of 1 means one success and no error.
        ASSERT_EQ(h->activate([&](auto e) { completions += e ? 100 : 1; }), std::nullopt);
        if (dropped) {
            h.reset();  // the last reference gone invalidates
        } else {
            h->invalidate();
        }
        // Cleared so the first shim entry is the one the late success writes, logged at info
        // rather than error.
        log.clear();
        runtime().advance(std::chrono::milliseconds(50));
        EXPECT_EQ(completions, 1) << dropped;
        EXPECT_TRUE(world->liveAssertions().empty()) << dropped;
        EXPECT_TRUE(log.logged("activation succeeded after invalidate; invalidating again")) << dropped;
        EXPECT_EQ(log.entries("shim").front().level, LogLevel::info);
    }
}

TEST_F(ShimTest, DroppingAHeldHandleEndsItsRestriction) {
    build(27);
    Handle h = handle();
    ASSERT_EQ(h->activate([](auto) {}), std::nullopt);
    runtime().advance(std::chrono::milliseconds(50));
    ASSERT_EQ(world->liveAssertions().size(), 1u);
    // Dropping the last reference to an active handle ends its assertion at once.
    h.reset();
    EXPECT_TRUE(world->liveAssertions().empty());
}

// With a fake framework, two invalidates and a final drop reach the framework once, and the
// exception it raises is logged, not thrown.
TEST(ShimFakeTest, InvalidatingTwiceCallsTheFrameworkOnceAndSwallowsItsException) {
    testing::TestRuntime runtime;
    testing::LogCapture log(true);
    auto framework = std::make_shared<testing::FakeRestrictionFramework>();
    framework->invalidateException = FrameworkException{"NSGenericException", "gone"};
    auto shim = std::make_shared<const OXMenuBarShim>(framework);
    Handle h = std::get<Handle>(OXMBAssertionHandle::make(shim, {}, {}));
    h->invalidate();
    h->invalidate();
    h.reset();
    EXPECT_EQ(framework->invalidations(1), 1);
    EXPECT_TRUE(log.logged("private API raised NSGenericException: gone"));
}

}  // namespace ox_menu_bar_shim_test
}  // namespace
}  // namespace ombrix
