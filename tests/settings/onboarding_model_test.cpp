// The onboarding walkthrough's model: which steps exist, where it resumes, the permission poll on the
// virtual clock, completion, and the page actions (the move, the login item).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/launch_at_login.h"
#include "settings/onboarding_model.h"
#include "settings_fakes.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace onboarding_model_test {

using testing::CountedList;
using testing::FakePermissions;
using testing::QuietOutside;
using Step = OnboardingModel::Step;

// SetUp builds a version 27.0 world and a LaunchAtLogin with a QuietOutside. Tests then call make,
// sometimes several times, and get models that share this fixture's defaults, permissions and
// counters.
class OnboardingModelTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(27, 0));
        platform = world->platform();
        launchAtLogin = LaunchAtLogin::make(
            {platform.loginItems, platform.standardDefaults, std::make_shared<QuietOutside>()});
    }

    // canHide decides whether the location step exists; when it is false the model also gets a
    // location problem text. Both the move and the app list are counted so tests can see when and
    // how often the model asks for them.
    std::shared_ptr<OnboardingModel> make(bool canHide = true) {
        OnboardingModel::Services services{
            .permissions = permissions,
            .defaults = platform.standardDefaults,
            .launchAtLogin = launchAtLogin,
            .canHide = canHide,
            .locationProblem = canHide ? std::nullopt : std::optional<std::string>("Not from Downloads."),
            .moveToApplications = [this]() { return move(this); },
            .makeAppList = [this]() -> std::shared_ptr<OnboardingAppList> {
                ++listsMade;
                return std::make_shared<CountedList>();
            },
        };
        // finish checks the order of completion. Each accessibility grant the model reports adds
        // one to grants.
        OnboardingModel::Callbacks callbacks{
            .finish = [this] { finished(); },
            .accessibilityGranted = [this] { ++grants; },
        };
        return OnboardingModel::make(std::move(services), std::move(callbacks));
    }

    // The fake move takes one virtual second and then returns moveFailure as it stands at that
    // moment; an empty value means success.
    static Task<std::optional<std::string>> move(OnboardingModelTest* self) {
        ++self->moves;
        co_await sleepFor(seconds(1));
        co_return self->moveFailure;
    }

    // By the time finish runs, the completed version must already be stored and the permission
    // watcher's last call must be "watcher off".
    void finished() {
        ++finishes;
        // Completion is recorded and watching has ended before the window is told to close.
        EXPECT_EQ(defaults().integer(OnboardingModel::kCompletedVersionKey), 1);
        EXPECT_EQ(permissions->calls.back(), "watcher off");
    }

    UserDefaults& defaults() { return *platform.standardDefaults; }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    // FakePermissions records readings and watcher calls. Its trusted and screenCapture values are
    // the ones the model reads.
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    int listsMade = 0;
    int grants = 0;
    int finishes = 0;
    int moves = 0;
    std::optional<std::string> moveFailure;
};

// Where the copy cannot hide, location is the second of five steps. Advancing from it does nothing
// until it is satisfied, and going back from welcome stays on welcome.
TEST_F(OnboardingModelTest, TheMoveStepShowsOnlyWhereTheCopyCannotHide) {
    const std::vector<Step> four{Step::welcome, Step::accessibility, Step::screenRecording, Step::chooseApps};
    EXPECT_EQ(make(true)->steps(), four);

    const std::shared_ptr<OnboardingModel> model = make(false);
    EXPECT_EQ(model->steps().size(), 5u);
    EXPECT_EQ(model->step(), Step::welcome);
    model->advance();
    ASSERT_EQ(model->step(), Step::location);
    EXPECT_FALSE(model->stepIsSatisfied());
    model->advance();
    EXPECT_EQ(model->step(), Step::location);
    model->goBack();
    EXPECT_EQ(model->step(), Step::welcome);
    model->goBack();
    EXPECT_EQ(model->step(), Step::welcome);
}

// The stored value is a step's enum value, as EachStepChangeIsStored checks. The model resumes
// there unless an earlier step is unsatisfied. 1 names the location step, which a copy that can
// hide does not show, so it resumes at accessibility. 7, -1 and text fall back to welcome.
TEST_F(OnboardingModelTest, ResumesAtTheStoredStepUnlessAnEarlierOneBlocks) {
    const struct {
        const char* what;
        std::optional<PropertyListValue> stored;
        bool canHide;
        bool trusted;
        Step expected;
    } cases[] = {
        {"nothing stored", std::nullopt, true, true, Step::welcome},
        {"3 without Accessibility", PropertyListValue(int64_t{3}), true, false, Step::accessibility},
        {"3 with Accessibility", PropertyListValue(int64_t{3}), true, true, Step::screenRecording},
        {"1 after a move", PropertyListValue(int64_t{1}), true, true, Step::accessibility},
        {"3 where the copy cannot hide", PropertyListValue(int64_t{3}), false, true, Step::location},
        {"4 with Accessibility", PropertyListValue(int64_t{4}), true, true, Step::chooseApps},
        {"7", PropertyListValue(int64_t{7}), true, true, Step::welcome},
        {"-1", PropertyListValue(int64_t{-1}), true, true, Step::welcome},
        {"text", PropertyListValue(std::string("x")), true, true, Step::welcome},
    };
    for (const auto& c : cases) {
        // Each case starts with no stored step, and a snapshot of all defaults is taken to show
        // that construction changes none of them.
        defaults().remove(OnboardingModel::kStepKey);
        if (c.stored) {
            defaults().set(OnboardingModel::kStepKey, *c.stored);
        }
        permissions->trusted.set(c.trusted);
        const PropertyListDictionary before = defaults().dictionaryRepresentation();
        listsMade = 0;
        const std::shared_ptr<OnboardingModel> model = make(c.canHide);
        EXPECT_EQ(model->step(), c.expected) << c.what;
        EXPECT_EQ(defaults().dictionaryRepresentation(), before) << c.what << ": construction writes nothing";
        // The app list is made during construction only when resuming on Choose Apps.
        EXPECT_EQ(listsMade, c.expected == Step::chooseApps ? 1 : 0) << c.what;
    }
}

TEST_F(OnboardingModelTest, EachStepChangeIsStored) {
    permissions->trusted.set(true);
    const std::shared_ptr<OnboardingModel> model = make();
    for (const Step expected : {Step::accessibility, Step::screenRecording, Step::chooseApps}) {
        model->advance();
        // Each advance stores the new step's enum value, and goBack does the same.
        EXPECT_EQ(defaults().integer(OnboardingModel::kStepKey), static_cast<int64_t>(expected));
    }
    model->goBack();
    EXPECT_EQ(defaults().integer(OnboardingModel::kStepKey), static_cast<int64_t>(Step::screenRecording));
}

TEST_F(OnboardingModelTest, TheMainButtonFollowsTheStepAndScreenRecording) {
    permissions->trusted.set(true);
    const std::shared_ptr<OnboardingModel> model = make();
    EXPECT_EQ(model->primaryButtonTitle(), "Continue");
    model->advance();
    EXPECT_EQ(model->primaryButtonTitle(), "Continue");
    model->advance();
    ASSERT_EQ(model->step(), Step::screenRecording);
    // Screen Recording offers "Skip" until access is granted, then "Continue". The last step shows
    // "Done".
    EXPECT_EQ(model->primaryButtonTitle(), "Skip");
    EXPECT_FALSE(model->stepIsSatisfied());
    permissions->screenCapture.set(true);
    EXPECT_EQ(model->primaryButtonTitle(), "Continue");
    model->advance();
    EXPECT_EQ(model->primaryButtonTitle(), "Done");
    EXPECT_TRUE(model->isLastStep());
}

// A stored 2 resumes on accessibility. Polling begins only with start: one reading at once, then
// one each second, so 1 + 3 = 4 after three seconds.
TEST_F(OnboardingModelTest, ThePollRunsEverySecondOnlyOnThePermissionSteps) {
    defaults().set(OnboardingModel::kStepKey, int64_t{2});
    const std::shared_ptr<OnboardingModel> model = make();
    ASSERT_EQ(model->step(), Step::accessibility);
    runUntilIdle();
    EXPECT_EQ(permissions->readings, 0) << "nothing polls before the window shows the model";

    model->start();
    runUntilIdle();
    EXPECT_EQ(permissions->readings, 1);
    advance(seconds(3));
    EXPECT_EQ(permissions->readings, 4);
    EXPECT_EQ(grants, 0);

    // A grant in System Settings brings the window forward once, at the next pass.
    permissions->trusted.set(true);
    // Trust turns true at 3 s and the next pass is at 4 s: 999 ms later nothing has happened, and
    // 1 ms more reports one grant. Later passes do not report it again.
    advance(milliseconds(999));
    EXPECT_EQ(grants, 0);
    advance(milliseconds(1));
    EXPECT_EQ(grants, 1);
    advance(seconds(5));
    EXPECT_EQ(grants, 1);

    // Still polled on Screen Recording, with a single poll.
    const int before = permissions->readings;
    model->advance();
    advance(seconds(2));
    // Two readings in two seconds on Screen Recording show that only one poll is running.
    EXPECT_EQ(permissions->readings, before + 2);

    model->advance();  // Choose Apps
    EXPECT_FALSE(model->isPolling());
    advance(seconds(5));
    EXPECT_EQ(permissions->readings, before + 2);

    model->goBack();
    EXPECT_TRUE(model->isPolling());
    model->stop();
    EXPECT_FALSE(model->isPolling());
    advance(seconds(5));
    EXPECT_EQ(permissions->readings, before + 2);
    // Step changes start and stop the poll but not the watcher. The watcher is turned on only by
    // start and off only by stop.
    EXPECT_EQ(permissions->calls, (std::vector<std::string>{"watcher on", "watcher off"}));
}

// Trust is true when the model is made, so it resumes on Screen Recording; it is then false at
// start. A grant seen while on Screen Recording, even after going back to accessibility, never
// calls accessibilityGranted.
TEST_F(OnboardingModelTest, AGrantFirstSeenOnScreenRecordingCallsNothing) {
    defaults().set(OnboardingModel::kStepKey, int64_t{3});
    permissions->trusted.set(true);
    const std::shared_ptr<OnboardingModel> model = make();
    ASSERT_EQ(model->step(), Step::screenRecording);
    permissions->trusted.set(false);
    model->start();
    runUntilIdle();
    permissions->trusted.set(true);
    advance(seconds(2));
    model->goBack();
    advance(seconds(2));
    EXPECT_EQ(grants, 0);
}

TEST_F(OnboardingModelTest, ThePollEndsWithItsModel) {
    defaults().set(OnboardingModel::kStepKey, int64_t{2});
    std::shared_ptr<OnboardingModel> model = make();
    model->start();
    advance(seconds(2));
    const int readings = permissions->readings;
    // Destroying the model ends its poll without a call to stop.
    model.reset();
    advance(seconds(5));
    EXPECT_EQ(permissions->readings, readings);
}

// A stored 4 resumes on Choose Apps, the last step. Done and a close both store completed version
// 1, remove the stored step and make the model inactive; only Done calls finish.
TEST_F(OnboardingModelTest, DoneAndACloseOnTheLastPageComplete) {
    permissions->trusted.set(true);
    for (const bool byClose : {false, true}) {
        defaults().set(OnboardingModel::kStepKey, int64_t{4});
        defaults().remove(OnboardingModel::kCompletedVersionKey);
        finishes = 0;
        const std::shared_ptr<OnboardingModel> model = make();
        model->start();
        if (byClose) {
            model->windowWillClose();
        } else {
            model->advance();
        }
        EXPECT_EQ(defaults().integer(OnboardingModel::kCompletedVersionKey), 1) << byClose;
        EXPECT_FALSE(defaults().object(OnboardingModel::kStepKey)) << byClose;
        EXPECT_EQ(finishes, byClose ? 0 : 1);
        EXPECT_FALSE(model->isActive());
    }
}

TEST_F(OnboardingModelTest, AnEarlierCloseKeepsTheStep) {
    permissions->trusted.set(true);
    const std::shared_ptr<OnboardingModel> model = make();
    model->start();
    model->advance();
    model->advance();
    // A close before the last step does not complete onboarding. It keeps the stored step and
    // stops polling.
    model->windowWillClose();
    EXPECT_FALSE(defaults().object(OnboardingModel::kCompletedVersionKey));
    EXPECT_EQ(defaults().integer(OnboardingModel::kStepKey), static_cast<int64_t>(Step::screenRecording));
    EXPECT_FALSE(model->isPolling());
}

// The list is made when Choose Apps is first entered and is kept through going back and forward
// again.
TEST_F(OnboardingModelTest, BackFromChooseAppsAndForwardKeepsTheList) {
    permissions->trusted.set(true);
    defaults().set(OnboardingModel::kStepKey, int64_t{3});
    const std::shared_ptr<OnboardingModel> model = make();
    EXPECT_FALSE(model->appList());
    model->advance();
    const std::shared_ptr<OnboardingAppList> list = model->appList();
    ASSERT_TRUE(list);
    model->goBack();
    model->advance();
    EXPECT_EQ(model->appList(), list);
    EXPECT_EQ(listsMade, 1);
}

TEST_F(OnboardingModelTest, TheMoveRunsOnceAndAFailureShowsAndFreesTheButton) {
    moveFailure = "“Ombrix.app” already exists in the Applications folder.";
    const std::shared_ptr<OnboardingModel> model = make(false);
    // A second call while the move runs is ignored. isMoving stays true through the fake move's
    // one-second sleep.
    model->moveToApplications();
    model->moveToApplications();
    runUntilIdle();
    EXPECT_TRUE(model->isMoving());
    advance(seconds(1));
    EXPECT_EQ(moves, 1);
    EXPECT_FALSE(model->isMoving());
    EXPECT_EQ(model->moveError(), moveFailure);

    // Again: the old error goes while the move runs.
    model->moveToApplications();
    EXPECT_FALSE(model->moveError());
    advance(seconds(1));
    EXPECT_EQ(moves, 2);

    // Nothing to move where the copy can hide.
    make(true)->moveToApplications();
    advance(seconds(1));
    EXPECT_EQ(moves, 2);
}

// A refused registration shows the system's reason, and the checkbox reads the login item again
// instead of keeping the requested state.
TEST_F(OnboardingModelTest, ARefusedLoginItemShowsWhyAndTheCheckboxRereads) {
    const std::shared_ptr<OnboardingModel> model = make();
    world->setLoginItemSwitches({.registerError = "Operation not permitted"});
    model->setLaunchAtLogin(true);
    EXPECT_EQ(model->launchAtLoginError(), "Operation not permitted");
    EXPECT_FALSE(model->launchesAtLogin());

    // Needing approval is not an error, and the checkbox reads on.
    world->setLoginItemSwitches({.registrationNeedsApproval = true});
    model->setLaunchAtLogin(true);
    EXPECT_FALSE(model->launchAtLoginError());
    EXPECT_TRUE(model->launchesAtLogin()) << "waiting for approval counts as on";
}

}  // namespace onboarding_model_test
}  // namespace
}  // namespace ombrix
