/*
 * Tests for Observable properties and the two ways of watching them. withObservationTracking runs
 * an apply closure, records each property read during it, and calls a change handler once on the
 * first later write to any of them. observeContinuously builds a loop on top of that: it applies
 * at once, and after a change it posts a re-apply to the main loop that reads again and re-arms.
 * The tests drive that posted work with runUntilIdle, and cancelling or dropping the Subscription
 * ends the loop.
 */
#include "runtime/observation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace observation_test {

using testing::RuntimeTest;

// A model as services write them: observable members behind accessors.
class CatalogModel {
public:
    int snapshot() const { return snapshot_.get(); }
    void setSnapshot(int value) { snapshot_.set(value); }
    bool granted() const { return granted_.get(); }
    // Assigning to the Observable is a write just like set: the nested test expects this
    // assignment to fire a handler that read granted.
    void setGranted(bool value) { granted_ = value; }
    const std::vector<std::string>& names() const { return names_.get(); }
    void addName(const std::string& name) {
        // modify changes the vector in place and counts as one write, so it fires a handler that
        // read names.
        names_.modify([&](auto& names) { names.push_back(name); });
    }

private:
    // snapshot_ starts at 0, and the tests rely on that as the first value read; the other two
    // start default-constructed.
    Observable<int> snapshot_{0};
    Observable<bool> granted_;
    Observable<std::vector<std::string>> names_;
};

class ObservationTest : public RuntimeTest {
protected:
    CatalogModel model_;
    int changes_ = 0;
};

TEST_F(ObservationTest, OnChangeFiresOnceForTwoWritesAndSeesTheOldValue) {
    int seenInHandler = -1;
    // The first closure's result is returned to the caller, and only its reads are tracked; the
    // handler is the second closure.
    int read = withObservationTracking([&] { return model_.snapshot(); },
                                       [&] {
                                           ++changes_;
                                           seenInHandler = model_.snapshot();
                                       });
    EXPECT_EQ(read, 0);
    model_.setSnapshot(1);
    model_.setSnapshot(2);
    // Tracking is one-shot: the first write uses it up, so the second write calls nothing.
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(seenInHandler, 0);  // called before the new value is stored
    EXPECT_EQ(model_.snapshot(), 2);
}

TEST_F(ObservationTest, WhatFiresAndWhatDoesNot) {
    struct Case {
        const char* name;
        std::function<void(CatalogModel&)> write;
        int expectedChanges;
    };
    // Only reads made during apply arm the handler; set does not compare values, so writing the
    // same 0 still fires.
    const std::vector<Case> cases = {
        {"a write of an equal value", [](CatalogModel& m) { m.setSnapshot(0); }, 1},
        {"a write of another read property", [](CatalogModel& m) { m.addName("Wi-Fi"); }, 1},
        {"a write of a property that was not read", [](CatalogModel& m) { m.setGranted(true); }, 0},
    };
    for (const Case& c : cases) {
        CatalogModel model;
        int changes = 0;
        withObservationTracking(
            [&] {
                model.snapshot();
                model.names();
            },
            [&] { ++changes; });
        c.write(model);
        EXPECT_EQ(changes, c.expectedChanges) << c.name;
    }
}

TEST_F(ObservationTest, SetIfChangedNotifiesOnlyForADifferentValue) {
    // setIfChanged returns whether it stored something new: 1 equals the starting value and fires
    // nothing, 2 differs and fires once.
    for (const auto& [value, fires] : {std::pair{1, false}, std::pair{2, true}}) {
        Observable<int> property(1);
        int changes = 0;
        withObservationTracking([&] { property.get(); }, [&] { ++changes; });
        EXPECT_EQ(property.setIfChanged(value), fires) << value;
        EXPECT_EQ(changes, fires ? 1 : 0) << value;
        // peek reads the value without recording it in any tracking.
        EXPECT_EQ(property.peek(), value);
    }
}

TEST_F(ObservationTest, WritesWhileApplyRunsDoNotFireIt) {
    withObservationTracking(
        [&] {
            model_.snapshot();
            // A write made while apply is still running does not fire this handler, but the read
            // stays armed, so the next write fires it.
            model_.setSnapshot(5);
        },
        [&] { ++changes_; });
    EXPECT_EQ(changes_, 0);
    model_.setSnapshot(6);
    EXPECT_EQ(changes_, 1);
}

TEST_F(ObservationTest, NestedTrackingRecordsItsOwnReadsAndCountsThemForTheOuter) {
    int inner = 0;
    withObservationTracking(
        [&] {
            model_.granted();
            // The inner reads belong to the inner tracking and also to the outer one, so the
            // single snapshot write fires both.
            withObservationTracking([&] { model_.snapshot(); }, [&] { ++inner; });
        },
        [&] { ++changes_; });
    model_.setSnapshot(1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(changes_, 1);

    int innerOnly = 0;
    int outerOnly = 0;
    withObservationTracking(
        [&] {
            model_.granted();
            withObservationTracking([&] { model_.snapshot(); }, [&] { ++innerOnly; });
        },
        [&] { ++outerOnly; });
    // granted was read only by the outer apply, so only the outer handler hears this write.
    model_.setGranted(true);
    EXPECT_EQ(innerOnly, 0);
    EXPECT_EQ(outerOnly, 1);
}

TEST_F(ObservationTest, PropertyDestroyedWhileTrackedNeverFires) {
    auto model = std::make_unique<CatalogModel>();
    withObservationTracking([&] { model->snapshot(); }, [&] { ++changes_; });
    // Destroying the tracked property drops what was armed on it; the handler never runs.
    model.reset();
    EXPECT_EQ(changes_, 0);
}

class ObservationLoopTest : public ObservationTest {
protected:
    Subscription observe() {
        // The first closure re-reads the snapshot into applied_ on each apply; the second counts
        // change notifications.
        return observeContinuously([&] { applied_.push_back(model_.snapshot()); }, [&] { ++changes_; });
    }
    std::vector<int> applied_;
};

TEST_F(ObservationLoopTest, ReappliesOnceOnTheMainLoopForTwoWritesInARow) {
    Subscription loop = observe();
    EXPECT_EQ(applied_, (std::vector<int>{0}));
    model_.setSnapshot(1);
    model_.setSnapshot(2);
    EXPECT_EQ(applied_.size(), 1u);  // the re-apply is posted, not run inside the write
    runUntilIdle();
    EXPECT_EQ(applied_, (std::vector<int>{0, 2}));
    EXPECT_EQ(changes_, 1);

    model_.setSnapshot(3);  // re-armed
    runUntilIdle();
    EXPECT_EQ(applied_, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(changes_, 2);
}

TEST_F(ObservationLoopTest, CancellingEndsTheLoopEvenWithAChangeAlreadyPosted) {
    Subscription loop = observe();
    model_.setSnapshot(1);
    // The re-apply for this write is already posted, yet after cancel it applies nothing.
    loop.cancel();
    EXPECT_FALSE(loop.isActive());
    runUntilIdle();
    model_.setSnapshot(2);
    runUntilIdle();
    EXPECT_EQ(applied_, (std::vector<int>{0}));
    EXPECT_EQ(changes_, 0);

    {
        Subscription dropped = observe();  // applies once, then ends with its token
    }
    model_.setSnapshot(3);
    runUntilIdle();
    // The 2 is the dropped subscription's one immediate apply, which read the snapshot written
    // above; the later write reaches neither subscription.
    EXPECT_EQ(applied_, (std::vector<int>{0, 2}));
}

// A model that outlives the runtime (destroyed after it at teardown) may still be written: the loop's
// change then reaches no main loop and is dropped.
TEST(ObservationLoopTeardownTest, AWriteAfterTheRuntimeIsGoneIsDropped) {
    Observable<int> value{0};
    auto runtime = std::make_unique<testing::TestRuntime>();
    int changes = 0;
    Subscription loop = observeContinuously([&] { value.get(); }, [&] { ++changes; });
    // The subscription was made while the runtime lived and outlives it; the write below then has
    // no main loop to post to.
    runtime.reset();
    value.set(1);
    EXPECT_EQ(changes, 0);
}

}  // namespace observation_test
}  // namespace
}  // namespace ombrix
