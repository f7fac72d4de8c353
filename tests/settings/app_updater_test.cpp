// The software updater over the simulated update framework: its configuration check, its start, the
// channel and automatic-check settings, the menu reminder of a scheduled find and the install hooks.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "settings/app_updater.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace app_updater_test {

// The feed address every usable world in these tests is built with.
constexpr const char* kFeed = "https://updates.velmorn.com/ombrix/appcast.xml";
// The public-key entry the worlds carry. The configuration check uses it only as a present,
// non-blank string.
constexpr const char* kKey = "b3hVcGRhdGVLZXk=";
// The single message every unusable configuration gives, whatever part of it is wrong.
constexpr const char* kNoAddress = "This copy has no valid update address.";

// make() builds a new world each time, with the given update entries, and replaces `world` and
// `defaults`. It returns an AppUpdater over that world's software-update, bundle and defaults
// services.
class AppUpdaterTest : public testing::WorldTest {
protected:
    std::shared_ptr<AppUpdater> make(std::optional<std::string> feed = kFeed,
                                     std::optional<std::string> key = kKey) {
        world = build(testing::WorldBuilder().ownUpdateEntries(std::move(feed), std::move(key)));
        const Platform platform = world->platform();
        defaults = platform.standardDefaults;
        return AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<UserDefaults> defaults;
};

// From the cases: the scheme matches without regard to case, and spaces and tabs around both
// entries are trimmed. A user part and a port are allowed. A trailing newline (which is not
// trimmed), an inner space, http, no scheme, an empty host or a blank feed make it unusable. So
// does an empty, blank or missing key.
TEST(AppUpdaterConfigurationTest, OnlyAnHTTPSAddressWithAHostAndAKeyIsUsable) {
    const struct {
        std::optional<std::string> feed;
        std::optional<std::string> key;
        bool usable;
    } cases[] = {
        {"HTTPS://updates.example.com/feed", "key", true},
        {"https://updates.example.com/feed", "key", true},
        {" \thttps://updates.example.com/feed\t ", " key ", true},
        {"https://user@updates.example.com:8443/feed", "key", true},
        {"http://updates.example.com/feed", "key", false},
        {"https://updates.example.com/feed\n", "key", false},
        {"https://updates.example.com/fe ed", "key", false},
        {"   ", "key", false},
        {"https:///feed", "key", false},
        {"updates.example.com/feed", "key", false},
        {"https://updates.example.com/feed", "", false},
        {"https://updates.example.com/feed", "  \t", false},
        {"https://updates.example.com/feed", std::nullopt, false},
        {std::nullopt, "key", false},
    };
    for (const auto& c : cases) {
        // Only the entries a case has are put in the dictionary, so the nullopt cases test a
        // missing entry, not an empty string.
        PropertyListDictionary info;
        if (c.feed) {
            info[UpdateInfoKey::feedURL] = *c.feed;
        }
        if (c.key) {
            info[UpdateInfoKey::publicKey] = *c.key;
        }
        const std::optional<std::string> problem = AppUpdater::configurationProblem(info);
        // The feed and key are printed with any failure, with "(none)" for a missing one.
        EXPECT_EQ(problem, c.usable ? std::nullopt : std::optional<std::string>(kNoAddress))
            << c.feed.value_or("(none)") << " / " << c.key.value_or("(none)");
    }
    // An entry of another kind counts as missing.
    PropertyListDictionary numbers{{UpdateInfoKey::feedURL, PropertyListValue(int64_t{1})},
                                   {UpdateInfoKey::publicKey, PropertyListValue(std::string("key"))}};
    EXPECT_EQ(AppUpdater::configurationProblem(numbers), kNoAddress);
}

// The first block has its own world and log capture. With an http feed no framework updater is
// ever made, and the reason is both returned and logged.
TEST_F(AppUpdaterTest, StartMakesNoUpdaterForABadConfigurationAndRetriesAFailedStart) {
    {
        testing::LogCapture log(true);
        auto updater = make("http://updates.example.com/feed");
        updater->start();
        EXPECT_EQ(updater->updater(), nullptr);
        EXPECT_EQ(updater->unavailableReason(), kNoAddress);
        EXPECT_EQ(world->softwareUpdateRecord().updatersMade, 0);
        EXPECT_TRUE(log.logged(std::string("updates are off: ") + kNoAddress));
    }

    testing::LogCapture log(true);
    auto updater = make();
    // A start error from the framework leaves no updater, and the error's own text becomes the
    // reason.
    world->setUpdaterStartError("The feed could not be read.");
    updater->start();
    EXPECT_EQ(updater->updater(), nullptr);
    EXPECT_EQ(updater->unavailableReason(), "The feed could not be read.");
    EXPECT_TRUE(log.logged("The feed could not be read."));

    // A later start tries again, and once it ran, a further start does nothing.
    world->setUpdaterStartError(std::nullopt);
    updater->start();
    ASSERT_NE(updater->updater(), nullptr);
    EXPECT_EQ(updater->unavailableReason(), std::nullopt);
    EXPECT_TRUE(updater->checksAutomatically());
    EXPECT_TRUE(log.logged("updates started: channel stable, automatic true"));
    updater->start();
    // Counts belong to the second world. The failed start and the successful one each made and
    // started an updater, and the third start added neither.
    EXPECT_EQ(world->softwareUpdateRecord().starts, 2);
    EXPECT_EQ(world->softwareUpdateRecord().updatersMade, 2);
}

// The first updater switches the framework's automatic check off. A second AppUpdater over the
// same world reports true before its start and false after it, because start copies the
// framework's value. The stored beta flag gives channel beta, which is logged and appears as the
// allowed channels {"beta"}.
TEST_F(AppUpdaterTest, StartCopiesTheFrameworksAutomaticSettingAndLogsTheChannel) {
    auto updater = make();
    updater->start();
    updater->updater()->setAutomaticallyChecksForUpdates(false);
    // A fresh program reads the framework's setting, and the stored channel.
    defaults->set(AppUpdater::kBetaKey, true);
    testing::LogCapture log(true);
    const Platform platform = world->platform();
    auto second = AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults});
    EXPECT_TRUE(second->checksAutomatically());
    second->start();
    EXPECT_FALSE(second->checksAutomatically());
    EXPECT_TRUE(log.logged("updates started: channel beta, automatic false"));
    EXPECT_EQ(second->allowedChannels(), std::set<std::string>{"beta"});
}

// Choosing stable while nothing is stored writes nothing and resets no cycle. Choosing beta stores
// true and resets. Repeating beta changes nothing. Going back to stable stores false rather than
// removing the key, and resets again. That makes two writes and two resets. runUntilIdle runs
// pending work before the writes are counted.
TEST_F(AppUpdaterTest, TheChannelIsSavedAndResetsTheCycleOnlyOnARealChange) {
    auto updater = make();
    updater->start();
    EXPECT_TRUE(updater->allowedChannels().empty());
    updater->setReceivesBetaUpdates(false);
    EXPECT_EQ(defaults->boolValue(AppUpdater::kBetaKey), std::nullopt);
    EXPECT_EQ(world->softwareUpdateRecord().cycleResets, 0);

    int writes = 0;
    Subscription watch =
        defaults->addObserver([&](const std::string& key) { writes += key == AppUpdater::kBetaKey ? 1 : 0; });
    updater->setReceivesBetaUpdates(true);
    EXPECT_EQ(updater->allowedChannels(), std::set<std::string>{"beta"});
    updater->setReceivesBetaUpdates(true);
    updater->setReceivesBetaUpdates(false);
    runUntilIdle();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(defaults->boolValue(AppUpdater::kBetaKey), false);
    EXPECT_EQ(world->softwareUpdateRecord().cycleResets, 2);
}

// With an http feed there is no updater, so setChecksAutomatically changes only the mirror and the
// framework sees no write. With an updater, switching off is write 1. The direct framework call is
// write 2, and the mirror's later change finds the values equal and adds none.
TEST_F(AppUpdaterTest, TheAutomaticSettingReachesTheFrameworkOnlyWhenTheyDiffer) {
    // Without an updater only the mirror changes.
    auto off = make("http://updates.example.com/feed");
    off->start();
    off->setChecksAutomatically(false);
    EXPECT_FALSE(off->checksAutomatically());
    EXPECT_EQ(world->softwareUpdateRecord().automaticWrites, 0);

    auto updater = make();
    updater->start();
    updater->setChecksAutomatically(false);
    EXPECT_FALSE(world->updaterAutomaticallyChecks());
    EXPECT_EQ(world->softwareUpdateRecord().automaticWrites, 1);
    // Changed behind the mirror's back: the mirror's change finds them equal and writes nothing.
    updater->updater()->setAutomaticallyChecksForUpdates(true);
    updater->setChecksAutomatically(true);
    EXPECT_EQ(world->softwareUpdateRecord().automaticWrites, 2);
}

// Both rounds use the same updater. A scheduled find of 2.1 sets pendingVersion and logs that it
// is offered in the menu. The person's check or the end of the session clears it.
TEST_F(AppUpdaterTest, AScheduledFindWaitsInTheMenuUntilThePersonLooksOrTheSessionEnds) {
    auto updater = make();
    updater->start();
    for (const bool byAttention : {true, false}) {
        testing::LogCapture log(true);
        ASSERT_TRUE(world->findUpdateByScheduledCheck("2.1"));
        runUntilIdle();
        EXPECT_EQ(updater->pendingVersion(), "2.1");
        // windowsShown is cumulative across the rounds. The 1 seen in the second round is the
        // window opened by the first round's checkForUpdates.
        EXPECT_EQ(world->softwareUpdateRecord().windowsShown, byAttention ? 0 : 1);
        EXPECT_TRUE(log.logged("update 2.1 found by a scheduled check; offered in the menu"));
        EXPECT_TRUE(updater->updater()->lastUpdateCheckDate().has_value());
        if (byAttention) {
            // The person's check shows the framework's window with the update.
            updater->checkForUpdates();
        } else {
            updater->willFinishUpdateSession();
        }
        runUntilIdle();
        EXPECT_EQ(updater->pendingVersion(), std::nullopt);
    }
}

// Installing 2.1 without a relaunch calls the prepare observers three times and the ended observer
// once. It logs the will-install step and the cycle's end with the framework's error domain and
// code, while the simulated process keeps running.
TEST_F(AppUpdaterTest, AnInstallPreparesAndAnAbortEndsTheSuspension) {
    auto updater = make();
    updater->start();
    int prepares = 0;
    int ends = 0;
    Subscription prepared = updater->addPrepareForUpdateObserver([&] { ++prepares; });
    Subscription ended = updater->addUpdateEndedObserver([&] { ++ends; });
    testing::LogCapture log(true);
    ASSERT_TRUE(world->installUpdate("2.1", false));
    runUntilIdle();
    // Will install, should relaunch and will relaunch each prepare; the environment acts once.
    EXPECT_EQ(prepares, 3);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(log.logged("update 2.1 will install: preparing to quit"));
    EXPECT_TRUE(log.logged("update cycle ended: OXUpdateErrorDomain 4007"));
    EXPECT_FALSE(world->ownProcessEnded());
}

}  // namespace app_updater_test
}  // namespace
}  // namespace ombrix
