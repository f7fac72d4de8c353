// The window server's private functions as the direct moves use them, on a simulated macOS 15.
#include "hiding/window_owner_lookup.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/status_item_world.h"

namespace ombrix {
namespace {
namespace window_owner_lookup_test {

class WindowOwnerLookupTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // Running the built world until idle gives the status item a window, whose number the
        // lookups use.
        world = build(testing::statusItemWorld());
        runUntilIdle();
        itemWindow = testing::statusItemOf(*world)->windowNumber;
    }

    // Each call builds a fresh lookup over the world's private window server functions. A test can
    // therefore make one after changing which functions are missing.
    std::unique_ptr<WindowOwnerLookup> lookup() {
        return std::make_unique<WindowOwnerLookup>(world->platform().privateWindowServer);
    }

    std::shared_ptr<SimWorld> world;
    SimWindowNumber itemWindow = 0;
};

TEST_F(WindowOwnerLookupTest, AListedWindowHasAnOwnerAndAGoneOneNone) {
    auto l = lookup();
    EXPECT_TRUE(l->hasOwnerFunctions());
    ASSERT_NE(itemWindow, 0u);
    // A listed window yields a non-zero owner connection. An unknown window number such as 99999
    // yields none.
    auto owner = l->windowOwnerConnection(itemWindow);
    ASSERT_TRUE(owner);
    EXPECT_NE(*owner, 0);
    EXPECT_FALSE(l->windowOwnerConnection(99999));
}

TEST_F(WindowOwnerLookupTest, AMissingFunctionAnswersNoneWithoutCallingAnything) {
    for (const char* missing :
         {PrivateWindowServerFunction::mainConnectionID, PrivateWindowServerFunction::getWindowOwner}) {
        SCOPED_TRACE(missing);
        // With either function missing, the lookup reports no owner functions and answers none.
        // The world's private-call count stays put, so the lookup does not call the function that
        // is still present. Each function is restored before the next iteration.
        world->setPrivateFunctionMissing(missing, true);
        const int calls = world->privateFunctionCalls();
        auto l = lookup();
        EXPECT_FALSE(l->hasOwnerFunctions());
        EXPECT_FALSE(l->windowOwnerConnection(itemWindow));
        EXPECT_EQ(world->privateFunctionCalls(), calls);
        world->setPrivateFunctionMissing(missing, false);
    }
}

TEST_F(WindowOwnerLookupTest, SetsCursorInBackgroundOnceWhenBothFunctionsExist) {
    auto l = lookup();
    EXPECT_TRUE(l->setsCursorInBackground());
    EXPECT_TRUE(world->setsCursorInBackground());
    // The repeated call adds no private call, so the result of the first call is kept and reused.
    const int calls = world->privateFunctionCalls();
    EXPECT_TRUE(l->setsCursorInBackground());
    EXPECT_EQ(world->privateFunctionCalls(), calls);

    for (const char* missing : {PrivateWindowServerFunction::defaultConnection,
                                PrivateWindowServerFunction::setConnectionProperty}) {
        SCOPED_TRACE(missing);
        world->setPrivateFunctionMissing(missing, true);
        const int before = world->privateFunctionCalls();
        // A fresh lookup is needed here, because the earlier one has already set the property and
        // would not try again.
        EXPECT_FALSE(lookup()->setsCursorInBackground());
        EXPECT_EQ(world->privateFunctionCalls(), before);
        world->setPrivateFunctionMissing(missing, false);
    }
}

}  // namespace window_owner_lookup_test
}  // namespace
}  // namespace ombrix
