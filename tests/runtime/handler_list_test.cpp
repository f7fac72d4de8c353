#include "runtime/handler_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/serial_queue.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace handler_list_test {

using testing::RuntimeTest;

class HandlerListTest : public RuntimeTest {
protected:
    HandlerList<void(const std::string&, int)> list_;
    std::vector<std::string> calls_;

    // A handler that records its name and arguments.
    HandlerList<void(const std::string&, int)>::Handler recorder(std::string name) {
        return [this, name](const std::string& text, int number) {
            calls_.push_back(name + ": " + text + " " + std::to_string(number));
        };
    }
};

TEST_F(HandlerListTest, LiveSubscriptionCountFollowsRegistrationsUntilTheyEndOnce) {
    const int64_t before = Subscription::liveCount();
    Subscription first = list_.add(recorder("a"));
    Subscription second = list_.add(recorder("b"));
    Subscription empty;
    EXPECT_EQ(Subscription::liveCount(), before + 2);
    Subscription moved = std::move(first);  // a move hands the registration over
    EXPECT_EQ(Subscription::liveCount(), before + 2);
    moved.cancel();
    moved.cancel();
    EXPECT_EQ(Subscription::liveCount(), before + 1);
    second = Subscription();
    EXPECT_EQ(Subscription::liveCount(), before);
}

TEST_F(HandlerListTest, EachHandlerIsCalledOnItsOwnExecutorWithCopiesOfTheArguments) {
    SerialQueue queue("com.velmorn.ombrix.scanner");
    Subscription onMain = list_.add(recorder("main"));
    Subscription onQueue = list_.add(recorder("queue"), queue.executor());
    queue.async([&] { calls_.push_back("queue job before"); });
    list_.notify(std::string("changed"), 1);  // the temporary is gone before any handler runs
    list_.notify(std::string("again"), 2);
    EXPECT_TRUE(calls_.empty());  // the notifying code never runs a handler

    runUntilIdle();
    // Under test queue jobs join the main loop, so everything runs in the order it was handed over.
    EXPECT_EQ(calls_, (std::vector<std::string>{"queue job before", "main: changed 1", "queue: changed 1",
                                                "main: again 2", "queue: again 2"}));
}

TEST_F(HandlerListTest, NoCallStartsAfterTheSubscriptionEndsNotEvenOneAlreadyHandedOver) {
    Subscription cancelled = list_.add(recorder("cancelled"));
    std::optional<Subscription> destroyed = list_.add(recorder("destroyed"));
    Subscription kept = list_.add(recorder("kept"));
    EXPECT_EQ(list_.size(), 3u);
    list_.notify("on its way", 1);
    cancelled.cancel();
    destroyed.reset();
    EXPECT_EQ(list_.size(), 1u);
    runUntilIdle();
    EXPECT_EQ(calls_, (std::vector<std::string>{"kept: on its way 1"}));
    cancelled.cancel();  // harmless twice
}

TEST_F(HandlerListTest, AHandlerMayEndRegistrationsItsOwnIncludedWhileItRuns) {
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> captured = capture;
    Subscription first;
    Subscription second;
    first = list_.add([&, capture](const std::string& text, int) {
        calls_.push_back("first: " + text);
        first.cancel();
        second.cancel();
    });
    second = list_.add(recorder("second"));
    capture.reset();
    list_.notify("one", 1);
    runUntilIdle();
    EXPECT_EQ(calls_, (std::vector<std::string>{"first: one"}));  // the second's call had not started
    EXPECT_TRUE(captured.expired());  // the handler let go of its captures once its call returned
    list_.notify("two", 2);
    runUntilIdle();
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(list_.empty());
}

TEST_F(HandlerListTest, AHandlerAddedDuringANotifyIsCalledFromTheNextOne) {
    std::optional<Subscription> late;
    Subscription adder = list_.add([&](const std::string& text, int number) {
        calls_.push_back("adder: " + text);
        if (!late) {
            late = list_.add(recorder("late"));
            list_.notify("from inside", number + 1);
        }
    });
    list_.notify("first", 1);
    runUntilIdle();
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"adder: first", "adder: from inside", "late: from inside 2"}));
}

TEST_F(HandlerListTest, CallsNotStartedWhenTheListGoesAwayAreDropped) {
    auto list = std::make_unique<HandlerList<void(int)>>();
    int calls = 0;
    Subscription subscription = list->add([&](int) { ++calls; });
    list->notify(1);
    list.reset();
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    subscription.cancel();  // ends harmlessly after its list
}

TEST_F(HandlerListTest, ImmediateHandlersRunInsideNotifyOnTheNotifyingThread) {
    Subscription immediate = list_.add(recorder("immediate"), Executor::immediate());
    list_.notify("now", 1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"immediate: now 1"}));
}

// Ending a registration waits for its call running on another thread, so the owner may go away after.
// Each round races a cancel against a running call; over the rounds a cancel that did not wait would be
// seen returning first.
TEST(HandlerListThreadsTest, CancelReturnsOnlyAfterACallRunningOnAnotherThreadReturned) {
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        HandlerList<void()> list;
        std::promise<void> running;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> callFinished{false};
        Subscription subscription = list.add(
            [&] {
                running.set_value();
                released.wait();
                callFinished = true;
            },
            Executor::immediate());
        std::thread notifier([&] { list.notify(); });
        running.get_future().wait();

        std::atomic<bool> cancelling{false};
        bool finishedWhenCancelReturned = false;
        std::thread canceller([&] {
            cancelling = true;
            subscription.cancel();
            finishedWhenCancelReturned = callFinished.load();
        });
        while (!cancelling.load()) {
            std::this_thread::yield();
        }
        release.set_value();
        canceller.join();
        notifier.join();
        ASSERT_TRUE(finishedWhenCancelReturned) << "round " << round;
    }
}

}  // namespace handler_list_test
}  // namespace
}  // namespace ombrix
