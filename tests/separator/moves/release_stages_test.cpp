// A release of hiding at every stage of every kind of move: the press is let go exactly once, and the
// modifiers, the pointer, the shield and the cursor come back, whoever lets go of it.
#include <functional>

#include <gtest/gtest.h>

#include "drag_world.h"

namespace ombrix {
namespace {
namespace release_stages_test {

using Result = SeparatorDrag::Result;
using testing::DragWorldTest;

struct Form {
    const char* name;
    int major;
    // Posts of an undisturbed move, the index of its press and of its own release.
    int posts;
    int press;
    int release;
};

const Form kForms[] = {
    // mouse-moved, down, six steps, up, flags-changed
    {"command-drag", 26, 10, 1, 8},
    // down and up, each to the app, the session tap and the window's owner
    {"direct move on 26", 26, 6, 0, 3},
    // probe, down and up at (0, 0), then the release to the session tap and the app
    {"direct move on 15", 15, 5, 0, 3},
};

class ReleaseStagesTest : public DragWorldTest {
protected:
    Task<Result> move(const Form& form) {
        if (form.release == 8) {
            return commandDrag(item("weather").frame.center(), Point{item("weather").frame.minX() - 40, 12});
        }
        return directMove(directTo("weather", Point{300, 10}));
    }

    // Releases that let go of the press: the ⌘-drag's up at the HID tap, a direct move's at the session
    // tap (a macOS 15 press also has an up at (0, 0), sent to the app with it).
    size_t releases(const Form& form) const {
        return count(HIDEventType::leftMouseUp,
                     form.release == 8 ? QuartzEventTap::hid : QuartzEventTap::session);
    }
    size_t presses(const Form& form) const {
        const size_t downs = count(HIDEventType::leftMouseDown,
                                   form.release == 8 ? QuartzEventTap::hid : QuartzEventTap::session);
        return form.major < 26 ? count(HIDEventType::leftMouseDown, std::nullopt, true) : downs;
    }

    void expectRestored(const Form& form) {
        EXPECT_EQ(presses(form), releases(form));
        EXPECT_LE(releases(form), 1u);
        EXPECT_EQ(platform.hidState->flagsState(), 0u);
        EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
        EXPECT_EQ(world->screen().pointer, kHome);
        EXPECT_TRUE(world->isMouseAssociated());
        EXPECT_EQ(world->cursorHideDepth(), 0);
        EXPECT_FALSE(drag->holdSlot()->pending);
        if (shield->panel()) {
            EXPECT_FALSE(shield->panel()->window().isVisible());
        }
    }
};

TEST_F(ReleaseStagesTest, AReleaseAtAnyStageLetsThePressGoExactlyOnce) {
    for (const Form& form : kForms) {
        // -1: before the move starts; k: right after the move's post k.
        for (int stage = -1; stage < form.posts; ++stage) {
            SCOPED_TRACE(std::string(form.name) + ", stage " + std::to_string(stage));
            resetDrag();
            build(form.major);
            Task<Result> task = move(form);
            int seen = 0;
            world->setAfterPost([this, stage, &seen](const SimQuartzRecord&) {
                if (seen++ == stage) {
                    Runtime::current().mainLoop().post([this] { releaseHiding(); });
                }
            });
            if (stage < 0) {
                releaseHiding();
            }
            const Result result = run(std::move(task));
            EXPECT_EQ(result, stage >= form.release ? Result::completed : Result::cutShort);
            EXPECT_EQ(presses(form), stage >= form.press ? 1u : 0u);
            if (form.release == 8 && stage >= 1 && stage < form.release) {
                // No step after the release.
                EXPECT_EQ(count(HIDEventType::leftMouseDragged), static_cast<size_t>(stage - 1));
            }
            expectRestored(form);
            world->setAfterPost(nullptr);
        }
    }
}

TEST_F(ReleaseStagesTest, ALatchedStopCutsTheMoveShortLikeANewGeneration) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        resetDrag();
        build(form.major);
        world->setAfterPost([this, &form](const SimQuartzRecord& r) {
            if (posts().size() == static_cast<size_t>(form.press) + 1 && r.isPost()) {
                currency->latchStop();
            }
        });
        EXPECT_EQ(run(move(form)), Result::cutShort);
        expectRestored(form);
        EXPECT_EQ(releases(form), 1u);
        world->setAfterPost(nullptr);
        currency = std::make_shared<testing::TestCurrency>();
    }
}

TEST_F(ReleaseStagesTest, ACancelledMoveLetsGoOfItsOwnPressAndEndsShort) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        resetDrag();
        build(form.major);
        world->setAfterPost([this, &form](const SimQuartzRecord&) {
            if (posts().size() == static_cast<size_t>(form.press) + 1) {
                Runtime::current().mainLoop().post([this] { handle->cancel(); });
            }
        });
        const Instant began = now();
        EXPECT_EQ(run(move(form)), Result::cutShort);
        expectRestored(form);
        EXPECT_EQ(releases(form), 1u);
        // The move ends at once instead of waiting out its pauses.
        ASSERT_FALSE(posts().empty());
        EXPECT_LT(posts().back().at - began, milliseconds(40));
        world->setAfterPost(nullptr);
    }
}

}  // namespace release_stages_test
}  // namespace
}  // namespace ombrix
