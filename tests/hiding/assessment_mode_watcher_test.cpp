/*
 * Tests AssessmentModeWatcher, which polls the policy store path through a FileSystem in a
 * simulated world run on virtual time. The fixture wraps the world's file system in
 * CountingFileSystem so tests can count existence checks. Each change the watcher reports is
 * appended to changes. The tests cover the report at start, the latency of detection within one
 * poll interval plus leeway, a repeated start, the polls running on the watcher's own serial
 * queue, and polling stopping once the watcher is destroyed.
 */
#include "hiding/assessment_mode_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace assessment_mode_watcher_test {

using testing::WorldBuilder;

// Counts the existence tests the watcher makes, passing them to the simulated disk.
class CountingFileSystem final : public FileSystem {
public:
    explicit CountingFileSystem(std::shared_ptr<FileSystem> inner) : inner_(std::move(inner)) {}
    std::string homeDirectory() const override { return inner_->homeDirectory(); }
    std::string resolvingSymbolicLinks(const std::string& p) const override {
        return inner_->resolvingSymbolicLinks(p);
    }
    std::string displayName(const std::string& p) const override { return inner_->displayName(p); }
    // Only existence checks are counted; the counter is atomic because the checks run on the
    // watcher's queue, and mutable so this const override can increment it.
    bool fileExists(const std::string& p) const override {
        ++tests;
        return inner_->fileExists(p);
    }
    std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& p) const override {
        return inner_->contentsOfDirectory(p);
    }
    std::optional<PropertyListValue> propertyList(const std::string& p) const override {
        return inner_->propertyList(p);
    }
    mutable std::atomic<int> tests{0};

private:
    std::shared_ptr<FileSystem> inner_;
};

class AssessmentModeWatcherTest : public testing::RuntimeTest {
protected:
    // Members start in declaration order, so files exists before the watcher is built from it.
    // changes is also declared before the watcher whose callback appends to it through this.
    AssessmentModeWatcherTest()
        : world(WorldBuilder().version(27, 0).build(runtime().home())),
          files(std::make_shared<CountingFileSystem>(world->platform().fileSystem)),
          watcher(std::make_shared<AssessmentModeWatcher>(
              files, AssessmentModeWatcher::defaultStorePath(*files), AssessmentModeWatcher::kPollInterval,
              [this](bool active) { changes.push_back(active); })) {}

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<CountingFileSystem> files;
    std::vector<bool> changes;
    std::shared_ptr<AssessmentModeWatcher> watcher;
};

TEST_F(AssessmentModeWatcherTest, TheStorePathIsTheAgentsPolicyStore) {
    EXPECT_EQ(AssessmentModeWatcher::defaultStorePath(*files), world->assessmentPolicyStorePath().string());
}

TEST_F(AssessmentModeWatcherTest, AnExamInForceAtStartIsReportedAtOnce) {
    world->setAssessmentPolicyStore(true);
    watcher->start();
    runUntilIdle();
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_TRUE(watcher->lastActive());
}

TEST_F(AssessmentModeWatcherTest, ReportsEachChangeOnceWithinAnInterval) {
    watcher->start();
    runUntilIdle();
    EXPECT_TRUE(changes.empty());  // absent at start: nothing to report

    // The store appears 2 s after start, and the total wait of one interval plus leeway from start
    // is enough for the change to be reported.
    advance(std::chrono::seconds(2));
    world->setAssessmentPolicyStore(true);
    advance(AssessmentModeWatcher::kPollInterval + AssessmentModeWatcher::kPollLeeway -
            std::chrono::seconds(2));
    EXPECT_EQ(changes, std::vector<bool>{true});
    // A state that stays the same is not reported again.
    advance(std::chrono::seconds(20));
    EXPECT_EQ(changes, std::vector<bool>{true});

    world->setAssessmentPolicyStore(false);
    advance(AssessmentModeWatcher::kPollInterval + AssessmentModeWatcher::kPollLeeway);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(watcher->lastActive());
}

// The second start adds no polls: one check at start and two more within ten seconds make three.
TEST_F(AssessmentModeWatcherTest, StartingTwiceGivesOneStreamOfPolls) {
    watcher->start();
    watcher->start();
    runUntilIdle();
    EXPECT_EQ(files->tests.load(), 1);
    advance(std::chrono::seconds(10));
    EXPECT_EQ(files->tests.load(), 3);
}

// Ten intervals give ten more checks (eleven with the one at start), each waking a serial queue
// once and the main loop never.
TEST_F(AssessmentModeWatcherTest, PollsWakeOnlyTheWatchersQueue) {
    watcher->start();
    runUntilIdle();
    const uint64_t mainBefore = runtime().mainLoop().wakeUps();
    const uint64_t queuesBefore = SerialQueue::wakeUpsOfAllQueues();
    advance(AssessmentModeWatcher::kPollInterval * 10);
    EXPECT_EQ(files->tests.load(), 11);
    EXPECT_EQ(runtime().mainLoop().wakeUps(), mainBefore);
    EXPECT_EQ(SerialQueue::wakeUpsOfAllQueues() - queuesBefore, 10u);
}

// Dropping the only reference stops polling, so the store change after it is never checked or
// reported.
TEST_F(AssessmentModeWatcherTest, PollsStopWithTheWatcher) {
    watcher->start();
    runUntilIdle();
    watcher.reset();
    world->setAssessmentPolicyStore(true);
    advance(std::chrono::seconds(10));
    EXPECT_EQ(files->tests.load(), 1);
    EXPECT_TRUE(changes.empty());
}

}  // namespace assessment_mode_watcher_test
}  // namespace
}  // namespace ombrix
