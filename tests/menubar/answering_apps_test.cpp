/*
 * Tests AnsweringApps, which decides whether a running app matches a curated answering-app row by
 * checking its code signature against a pinned requirement, and which caches passing verdicts in
 * the ProgramContext. RecordingSignatures replaces the signature service, logging every check and
 * answering by bundle path. FakeApp is a running application with public fields that the tests
 * change step by step. The trust tests call isTrustedAnsweringApp directly, including from many
 * threads. The world tests go through the monitor to cover the baseline, signature filtering and
 * dropping a verdict when its process quits.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "menubar/answering_apps.h"
#include "menubar/program_context.h"
#include "monitor_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace answering_apps_test {

using testing::AppBuilder;
using testing::MonitorWorld;
using testing::WorldBuilder;

// The pin pairs the bundle identifier with the team identifier that the signing requirement must
// name; kRows holds one curated row that uses it.
const CuratedOwners::SigningPin kPin{"com.setapp.DesktopClient", "MEHY5QF425"};
const AnsweringApps::Rows kRows{CuratedOwners::AnsweringApp{"com.setapp.DesktopClient", kPin}};

// Records every check; answers by bundle path (success unless told otherwise). Thread-safe.
class RecordingSignatures final : public CodeSignatures {
public:
    // One logged call to checkValidity, kept so tests can assert the path, requirement text and
    // flags that were passed.
    struct Check {
        std::string path;
        std::string requirement;
        uint32_t flags = 0;
    };
    std::optional<CodeSignature> signature(const std::string&) const override { return std::nullopt; }
    CodeSignatureStatus checkValidity(const std::string& path, const std::string& requirement,
                                      uint32_t flags) const override {
        // checkValidity is const but appends to the log, so the log and mutex are mutable; the
        // lock lets concurrent callers in ManyThreadsAskAtOnce append without racing.
        std::lock_guard lock(mutex_);
        checks_.push_back({path, requirement, flags});
        auto found = statuses_.find(path);
        // A path that was never given an answer passes.
        return found == statuses_.end() ? CodeSignatureStatus::success : found->second;
    }
    void answer(const std::string& path, CodeSignatureStatus status) {
        std::lock_guard lock(mutex_);
        statuses_[path] = status;
    }
    // Returns a copy taken under the lock, so a caller can inspect it while other threads keep
    // checking.
    std::vector<Check> checks() const {
        std::lock_guard lock(mutex_);
        return checks_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<Check> checks_;
    std::map<std::string, CodeSignatureStatus> statuses_;
};

// The defaults describe one live app at pid 700 with the pinned identifier, a bundle path and a
// launch date; tests change fields to move it between cases.
struct FakeApp final : RunningApplication {
    pid_t pid = 700;
    std::optional<std::string> identifier = "com.setapp.DesktopClient";
    std::optional<std::string> path = "/Applications/Setapp.app";
    std::optional<Date> launched = Date::fromTimeIntervalSinceReferenceDate(1000);
    bool terminated = false;

    pid_t processIdentifier() const override { return pid; }
    std::optional<std::string> bundleIdentifier() const override { return identifier; }
    std::optional<std::string> localizedName() const override { return "Setapp"; }
    std::optional<std::string> bundlePath() const override { return path; }
    std::optional<std::string> executablePath() const override { return std::nullopt; }
    std::optional<Date> launchDate() const override { return launched; }
    bool isTerminated() const override { return terminated; }
    bool isActive() const override { return false; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::regular; }
};

class AnsweringTrustTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingSignatures> signatures_ = std::make_shared<RecordingSignatures>();
    std::shared_ptr<ProgramContext> program_ = std::make_shared<ProgramContext>();
    // Built with a null first argument; these trust tests only call isTrustedAnsweringApp.
    AnsweringApps apps_{nullptr, signatures_, program_};
};

TEST_F(AnsweringTrustTest, ChecksThePinnedRequirementWithBasicValidationAndNoNetwork) {
    FakeApp app;
    // The requirement is built from the row's pin: the identifier, a generic anchor, and the leaf
    // certificate's subject OU equal to the team identifier.
    EXPECT_TRUE(apps_.isTrustedAnsweringApp(app, kRows));
    ASSERT_EQ(signatures_->checks().size(), 1u);
    const RecordingSignatures::Check check = signatures_->checks().front();
    EXPECT_EQ(check.path, "/Applications/Setapp.app");
    EXPECT_EQ(check.requirement,
              "identifier \"com.setapp.DesktopClient\" and anchor apple generic and certificate "
              "leaf[subject.OU] = \"MEHY5QF425\"");
    // The flags are compared as one exact value, so adding or removing any flag fails this test.
    EXPECT_EQ(check.flags, 6u | 1u << 29);
}

// Only passes are cached, and a cached pass answers only while the pid, bundle path and launch
// date all match. Failures, a missing launch date and a changed path or launch date all lead to a
// new check.
TEST_F(AnsweringTrustTest, KeepsOnlyPassesAndOnlyForTheSameProcessAndPath) {
    FakeApp app;
    struct Step {
        const char* name;
        std::function<void(FakeApp&)> change;
        bool trusted;
        // A step that leaves this count unchanged was answered from the cache or refused before
        // any check.
        size_t checks;  // made so far
    };
    const Step steps[] = {
        {"a failed check",
         [&](FakeApp&) {
             signatures_->answer("/Applications/Setapp.app", CodeSignatureStatus::requirementFailed);
         },
         false, 1},
        {"a failure is checked again", [](FakeApp&) {}, false, 2},
        {"a pass",
         [&](FakeApp&) { signatures_->answer("/Applications/Setapp.app", CodeSignatureStatus::success); },
         true, 3},
        {"a pass is kept", [](FakeApp&) {}, true, 3},
        {"the same pid from another path", [](FakeApp& a) { a.path = "/Applications/Other.app"; }, true, 4},
        // A new process that reuses the pid and the path, with another bundle put there meanwhile.
        {"the pid reused",
         [&](FakeApp& a) {
             // The new launch date marks a different process even though the pid matches, so the
             // pass recorded for Other.app is not reused and the new failing answer is seen.
             a.launched = Date::fromTimeIntervalSinceReferenceDate(2000);
             signatures_->answer("/Applications/Other.app", CodeSignatureStatus::requirementFailed);
         },
         false, 5},
        {"no launch date is never kept",
         [&](FakeApp& a) {
             // With no launch date a pass is never cached, so this step and the next each add a
             // check.
             a.launched.reset();
             signatures_->answer("/Applications/Other.app", CodeSignatureStatus::success);
         },
         true, 6},
        {"no launch date checks every time", [](FakeApp&) {}, true, 7},
        {"ended", [](FakeApp& a) { a.terminated = true; }, false, 7},
        {"no bundle",
         [](FakeApp& a) {
             // A terminated app, an app without a bundle and an identifier with no row are all
             // refused before any signature check, so the count stays at 7.
             a.terminated = false;
             a.path.reset();
         },
         false, 7},
        {"no row for its identifier",
         [](FakeApp& a) {
             // The identifier is matched against the row without regard to case; the launch date
             // is still absent, so the pass adds a check.
             a.path = "/Applications/Setapp.app";
             a.identifier = "com.setapp.other";
         },
         false, 7},
        {"the row's identifier in other case", [](FakeApp& a) { a.identifier = "COM.SETAPP.DESKTOPCLIENT"; },
         true, 8},
    };
    for (const Step& step : steps) {
        step.change(app);
        EXPECT_EQ(apps_.isTrustedAnsweringApp(app, kRows), step.trusted) << step.name;
        EXPECT_EQ(signatures_->checks().size(), step.checks) << step.name;
    }
}

// Eight threads each ask 50 times about four apps with pids 800 to 803. Every answer must pass,
// the verdict cache must end with one entry per app, and the total number of checks must stay
// below the 1600 asks.
TEST_F(AnsweringTrustTest, ManyThreadsAskAtOnce) {
    std::vector<FakeApp> apps(4);
    for (size_t i = 0; i < apps.size(); ++i) {
        apps[i].pid = static_cast<pid_t>(800 + i);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (const FakeApp& app : apps) {
                    EXPECT_TRUE(apps_.isTrustedAnsweringApp(app, kRows));
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // One verdict per distinct process, however many threads raced on it.
    EXPECT_EQ(program_->answeringVerdicts().count(), apps.size());
    EXPECT_LT(signatures_->checks().size(), 8u * 50u * apps.size()) << "passes answer from the cache";
}

class AnsweringAppsTest : public testing::WorldTest {};

// The builder adds its pinned copies plus a broken copy at pid 917 whose signature fails
// validation.
TEST_F(AnsweringAppsTest, OnlyGenuineRunningCopiesAnswer) {
    MonitorWorld w(build(testing::withSetappCopies(WorldBuilder())
                             .app(AppBuilder("com.setapp.DesktopClient", "Broken")
                                      .path("/Applications/Broken.app")
                                      .signedBy("com.setapp.DesktopClient", "MEHY5QF425", false)
                                      .pid(917))));
    // All three running copies are counted here, with no signature involved.
    EXPECT_EQ(w.monitor->runningAnsweringApps(kRows).size(), 3u);
    EXPECT_EQ(w.monitor->answeringBaseline(kRows).running, (std::set<pid_t>{915, 916, 917}))
        << "the baseline checks no signature";
    // Of the three, only pid 915 is reported as an answering process.
    EXPECT_EQ(w.monitor->answeringProcesses(kRows),
              (std::vector<CuratedOwners::AnsweringProcess>{{915, false}}));
}

TEST_F(AnsweringAppsTest, AVerdictIsDroppedWhenItsProcessEnds) {
    MonitorWorld w(build(WorldBuilder().app(AppBuilder("com.setapp.DesktopClient", "Setapp")
                                                .signedBy("com.setapp.DesktopClient", "MEHY5QF425")
                                                .pid(915))));
    // Starting the monitor lets it observe process exits; the verdict cached by answeringProcesses
    // is removed once pid 915 quits and the run loop drains.
    w.monitor->start();
    ASSERT_EQ(w.monitor->answeringProcesses(kRows).size(), 1u);
    EXPECT_EQ(w.program->answeringVerdicts().count(), 1u);
    w.world->quit(915);
    runUntilIdle();
    EXPECT_EQ(w.program->answeringVerdicts().count(), 0u);
}

}  // namespace answering_apps_test
}  // namespace
}  // namespace ombrix
