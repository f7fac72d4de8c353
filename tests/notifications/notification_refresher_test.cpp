// The notification refresher on the virtual clock: which hidden apps it chooses while the panel is
// open, how it remembers what it tried, and what one run does from its grant to its end.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "notifications/notification_refresher.h"
#include "platform/platform.h"
#include "runtime/observation.h"
#include "runtime/rounded_milliseconds.h"
#include "sim/sim_world_reveal_menus.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace notification_refresher_test {

using testing::AppBuilder;
using testing::WorldBuilder;
using CatalogApp = MenuBarCatalog::CatalogApp;

// Bundle ids of the three hidden apps; each also serves as catalog id, hidden key and state key.
constexpr const char* kRefresherMail = "com.example.mail";
constexpr const char* kRefresherChat = "com.example.chat";
constexpr const char* kRefresherNotes = "com.example.notes";

// Wires a NotificationRefresher in a simulated world to lambdas that read this fixture's fields. A
// test closes a gate or changes a picture by setting a field instead of rebuilding the services.
// The reveal service records each grant and each end.
class NotificationRefresherTest : public testing::WorldTest {
public:
    // Mail, Chat and Notes run in /Applications and are hidden, with one icon each; a fourth hidden app
    // keeps something hidden whatever the refresher shows, unless `othersHidden` is false.
    void make(int major = 27, bool othersHidden = true) {
        // Each case of a table starts afresh.
        states.clear();
        // make() runs again for every case of a table inside one test, so every field the lambdas
        // read is reset here.
        hiding = HidingController::State::active({}, Date{});
        applying = openerBusy = mirrored = revealing = runEnded = false;
        granted = true;
        grants.clear();
        ends.clear();
        endedAt.reset();
        renewals = looks = 0;
        // The counter gives each rebuilt world its own home directory within one test.
        world = WorldBuilder()
                    .version(major)
                    .app(AppBuilder(kRefresherMail, "Mail").items(1))
                    .app(AppBuilder(kRefresherChat, "Chat").items(1))
                    .app(AppBuilder(kRefresherNotes, "Notes").items(1))
                    .build(runtime().home() / ("world" + std::to_string(++worlds)));
        platform = world->platform();
        preferences =
            std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(world->version()));
        preferences->setHiddenOwnerIDs({kRefresherMail, kRefresherChat, kRefresherNotes});
        apps = {app(kRefresherMail), app(kRefresherChat), app(kRefresherNotes)};
        inputs = {};
        // Every catalog app is both hidden and running in the allowlist inputs.
        for (const CatalogApp& a : apps) {
            inputs.hiddenBundleIDs.insert(a.id);
            inputs.runningBundleIDs.insert(a.id);
        }
        // The fourth app exists only in the allowlist inputs, never in the catalog. It can never
        // be chosen, but it still counts as hidden.
        if (othersHidden) {
            inputs.hiddenBundleIDs.insert("com.example.other");
            inputs.runningBundleIDs.insert("com.example.other");
        }
        geometry = std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        MenuSessionMonitor::WindowServices windows(OSVersionFlags(world->version()));
        windows.windowList = platform.windowList;
        windows.workspace = platform.workspace;
        windows.codeSignatures = platform.codeSignatures;
        windows.geometry = geometry;
        windows.program = std::make_shared<ProgramContext>();
        windows.ownPID = world->ownPID();
        sessions = std::make_shared<MenuSessionMonitor>(
            MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus}, windows);
        sessions->start();
        cache = std::make_shared<ItemImageCache>(std::nullopt);

        CaptureCoordinator::Services pictures;
        // Permission follows the granted field; the same field answers isScreenCaptureGranted
        // below.
        pictures.isScreenCaptureAllowed = [this] { return granted; };
        pictures.cache = cache;
        pictures.screens = platform.screens;
        pictures.geometry = geometry;
        pictures.runJob = [this](CaptureCoordinator::Job job) { return pictureJob(this, std::move(job)); };
        // Every wait for drawing succeeds at once, so only jobTime sets how long a capture takes.
        pictures.waitUntilDrawn = [](std::set<pid_t>, Duration) { return drawnAtOnce(); };
        pictures.ownPID = world->ownPID();
        pictures.captureSource = CaptureSource::of(OSVersionFlags(world->version()));
        captures = CaptureCoordinator::make(std::move(pictures), OSVersionFlags(world->version()));
        captures->start();

        NotificationRefresher::Services services;
        services.preferences = preferences;
        services.catalogApps = [this] { return apps; };
        services.itemCount = [this](const MenuBarItem&) { return itemCount; };
        services.hidingState = [this] { return hiding; };
        services.isHidingApplying = [this] { return applying; };
        // Each identity hides under its bundle id alone, so the keys in a grant line are bundle
        // ids.
        services.hiddenKeys = [](const AppIdentity& identity) { return std::set{*identity.bundleID}; };
        services.allowlistInputs = [this] { return inputs; };
        // The recorded line is label, keys joined with commas and the rounded milliseconds. The
        // keys come from a std::set, so they are sorted: "picture #1
        // com.example.chat,com.example.mail for 6000". The Grant's first callback counts renewals;
        // the second records the end reason and time.
        services.reveal = [this](std::set<std::string> keys, const std::string& label, Duration duration) {
            grants.push_back(
                fmt::format("{} {} for {}", label, fmt::join(keys, ","), roundedMilliseconds(duration)));
            return NotificationRefresher::Grant{[this](Duration, Instant) { ++renewals; },
                                                [this](const std::string& reason) {
                                                    ends.push_back(reason);
                                                    endedAt = now();
                                                }};
        };
        services.isOpenerBusy = [this] { return openerBusy; };
        services.sessions = sessions;
        services.captures = captures;
        services.cache = cache;
        services.isScreenCaptureGranted = [this] { return granted; };
        // An app with no entry in states has no notification state, which the "no badge change"
        // case relies on.
        services.notificationState = [this](const std::string& id) -> std::optional<OwnerNotificationState> {
            const auto found = states.find(id);
            return found == states.end() ? std::nullopt : std::optional(found->second);
        };
        services.isDisplayMirrored = [this] { return mirrored; };
        // Only no choice, automatic or menuBarIcon draw the captured picture; symbol, emoji, image
        // and appIcon do not.
        services.drawsCapturedPicture = [](const std::optional<IconChoice>& icon, PanelIconSource) {
            return !icon || icon->kind == IconChoice::Kind::automatic ||
                   icon->kind == IconChoice::Kind::menuBarIcon;
        };
        services.windows = platform.windows;
        services.geometry = geometry;
        // Each call counts as one look of the loop, which lets a test measure how often it looks;
        // it refuses while revealing is set.
        services.mayShow = [this] {
            ++looks;
            return !revealing;
        };
        refresher =
            std::make_shared<NotificationRefresher>(std::move(services), OSVersionFlags(world->version()));
        // The pointer starts well below the bar; tests move it to y 5 to put it at the bar.
        world->movePointer(Point{700, 500});
        runUntilIdle();
    }

    // Builds a running catalog app in the applications folder, with one item keyed "id:" plus its
    // id and the world's pid for it, or 0 when the world has none.
    CatalogApp app(const std::string& id) {
        CatalogApp made;
        made.id = id;
        made.identity.bundleID = id;
        made.identity.name = id;
        made.identity.location = InstallLocation::applications;
        made.isRunning = true;
        MenuBarItem item;
        item.id = MenuBarItemKey{id, "id:" + id};
        item.owner = made.identity;
        item.pid = world->pidOf(id).value_or(0);
        made.items.push_back(item);
        return made;
    }
    // Finishes at once with true.
    static Task<bool> drawnAtOnce() { co_return true; }
    // Every target pictured after a second.
    static Task<CaptureCoordinator::Report> pictureJob(NotificationRefresherTest* test,
                                                       CaptureCoordinator::Job job) {
        // The glyph's capture date is taken after the sleep, so it is newer than any badge change
        // made before the run.
        co_await sleepFor(test->jobTime);
        CaptureCoordinator::Report report;
        for (const CaptureCoordinator::Target& target : job.targets) {
            CachedGlyph glyph;
            glyph.image = *Image::create(2, 2).image;
            glyph.capturedAt = Runtime::current().clock().date();
            glyph.fingerprint = target.fingerprint;
            report.glyphs.emplace(target.key, glyph);
        }
        co_return report;
    }
    // The app's badge changed `ago` before now.
    void badgeChanged(const std::string& id, Duration ago = Duration{0}) {
        // states[id] creates the entry if needed, so this also gives a fresh app its first change.
        states[id].changedAt = Runtime::current().clock().date() - ago;
    }
    // A picture of the app's icon taken `ago` before now.
    void pictured(const std::string& id, Duration ago,
                  std::optional<GlyphFingerprint> fingerprint = std::nullopt) {
        // The picture goes into the cache under the first item key of the matching catalog app; an
        // id not in apps stores nothing.
        CachedGlyph glyph;
        glyph.image = *Image::create(2, 2).image;
        glyph.capturedAt = Runtime::current().clock().date() - ago;
        glyph.fingerprint = fingerprint;
        for (const CatalogApp& a : apps) {
            if (a.id == id) {
                cache->store(glyph, a.items.front().id);
            }
        }
    }
    // An empty optional reads as an empty list, so "nothing chosen" compares equal to an empty
    // vector.
    static std::vector<std::string> ids(const std::optional<std::vector<CatalogApp>>& chosen) {
        std::vector<std::string> found;
        for (const CatalogApp& a : chosen.value_or(std::vector<CatalogApp>{})) {
            found.push_back(a.id);
        }
        return found;
    }
    // A fresh world in which Mail's badge changed and a run for it has begun; the run's start.
    Instant startMailRun() {
        make();
        badgeChanged(kRefresherMail, seconds(10));
        const Instant start = now();
        // The dereference requires nextApps() to have chosen something here.
        spawn(runOnce(this, *refresher->nextApps()));
        runUntilIdle();
        return start;
    }
    static Task<void> runOnce(NotificationRefresherTest* test, std::vector<CatalogApp> chosen) {
        co_await test->refresher->refresh(std::move(chosen));
        // runEnded becomes true only after refresh() has completed.
        test->runEnded = true;
    }
    std::vector<std::string> runLines() {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("notifications")) {
            // Only the run's own "picture #" lines are kept, not other notification logging.
            if (entry.message.starts_with("picture #")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    testing::LogCapture log;
    std::shared_ptr<SimWorld> world;
    Platform platform;
    int worlds = 0;
    std::shared_ptr<Preferences> preferences;
    std::vector<CatalogApp> apps;
    AllowlistInputs inputs;
    std::shared_ptr<ScreenGeometry> geometry;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<ItemImageCache> cache;
    std::shared_ptr<CaptureCoordinator> captures;
    std::shared_ptr<NotificationRefresher> refresher;
    std::map<std::string, OwnerNotificationState> states;
    HidingController::State hiding = HidingController::State::active({}, Date{});
    bool applying = false;
    bool openerBusy = false;
    bool granted = true;
    bool mirrored = false;
    bool revealing = false;
    // Item count returned for every item; it is compared with a picture's fingerprint.
    int64_t itemCount = 1;
    // How long each capture job sleeps before it reports.
    Duration jobTime = seconds(1);
    std::vector<std::string> grants;
    std::vector<std::string> ends;
    std::optional<Instant> endedAt;
    // Counts of grant renewals and of mayShow calls.
    int renewals = 0;
    int looks = 0;
    bool runEnded = false;
};

TEST_F(NotificationRefresherTest, OpeningThePanelStartsOneLoopFromMacOS27Only) {
    // Below version 27 opening the panel is ignored: the panel is not recorded as open and no loop
    // starts.
    make(26);
    refresher->panelDidOpen();
    EXPECT_FALSE(refresher->isPanelOpen());
    EXPECT_FALSE(refresher->isLooping());

    make(27);
    badgeChanged(kRefresherMail);
    refresher->panelDidOpen();
    advance(milliseconds(100));
    EXPECT_TRUE(refresher->isLooping());
    advance(seconds(10));
    // Within 10 s the loop has chosen Mail and run it.
    EXPECT_EQ(refresher->shownThisOpening(), std::set<std::string>{kRefresherMail});
    // Opening again while the loop runs only starts a new opening: the same loop looks twice a second.
    looks = 0;
    refresher->panelDidOpen();
    EXPECT_TRUE(refresher->shownThisOpening().empty());
    advance(seconds(2));
    // 4 looks in 2 s shows the one loop looking twice a second rather than a second loop being
    // added.
    EXPECT_EQ(looks, 4);
    refresher->panelDidClose();
    advance(seconds(1));
    EXPECT_FALSE(refresher->isLooping());
}

// The badge changes 10 s before each check. A picture 20 s old is older than the change and stale;
// pictures 10 s or 5 s old are not.
TEST_F(NotificationRefresherTest, AnAppIsStaleWhenAPictureIsMissingOrOlderThanItsBadgeChange) {
    struct Case {
        std::string name;
        std::optional<Duration> pictureAge;  // none: never pictured
        bool changed = true;
        std::optional<GlyphFingerprint> fingerprint;
        bool keyByPosition = false;
        bool stale = true;
    };
    const std::vector<Case> cases = {
        {"never pictured", std::nullopt, true, std::nullopt, false, true},
        {"pictured before the change", seconds(20), true, std::nullopt, false, true},
        {"pictured at the change", seconds(10), true, std::nullopt, false, false},
        {"pictured after the change", seconds(5), true, std::nullopt, false, false},
        {"no badge change", std::nullopt, false, std::nullopt, false, false},
        {"by position, same count and size", seconds(5), true, GlyphFingerprint::make(1, Size{22, 24}), true,
         false},
        {"by position, another count", seconds(5), true, GlyphFingerprint::make(2, Size{22, 24}), true, true},
        {"by position, 2 pt wider", seconds(5), true, GlyphFingerprint::make(1, Size{24, 24}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        if (c.keyByPosition) {
            // These cases give Mail's item an index key and a 22 by 24 frame. The stored
            // fingerprint is then compared with the item count (1) and that size, and a count of 2
            // or a width of 24 makes it stale.
            apps[0].items[0].id.discriminator = "idx:0";
            apps[0].items[0].appFrame = Rect(100, 0, 22, 24);
        }
        if (c.changed) {
            badgeChanged(kRefresherMail, seconds(10));
        }
        if (c.pictureAge) {
            pictured(kRefresherMail, *c.pictureAge, c.fingerprint);
        }
        EXPECT_EQ(ids(refresher->nextApps()),
                  c.stale ? std::vector<std::string>{kRefresherMail} : std::vector<std::string>{});
    }
}

TEST_F(NotificationRefresherTest, AChangeIsTriedOnceUntilTheBadgeChangesAgainOrTheAppIsNoLongerHidden) {
    make();
    badgeChanged(kRefresherMail, seconds(10));
    EXPECT_EQ(ids(refresher->nextApps()), std::vector<std::string>{kRefresherMail});
    // Another opening of the panel does not bring the same change back.
    refresher->panelDidOpen();
    // A change already tried is not chosen again after reopening; a newer change (1 s ago against
    // 10 s) is.
    EXPECT_EQ(refresher->nextApps(), std::nullopt);
    badgeChanged(kRefresherMail, seconds(1));
    refresher->panelDidOpen();
    EXPECT_EQ(ids(refresher->nextApps()), std::vector<std::string>{kRefresherMail});

    // Once Mail is no longer hidden it is neither chosen nor remembered as tried.
    preferences->setHiddenOwnerIDs({kRefresherChat, kRefresherNotes});
    EXPECT_EQ(refresher->nextApps(), std::nullopt);
    EXPECT_FALSE(refresher->tried().contains(kRefresherMail));
}

// Apps are chosen newest change first: Notes (10 s), Chat (20 s), Mail (30 s). Without the fourth
// hidden app, showing all three would leave nothing hidden, so Mail stays out and is not marked
// tried.
TEST_F(NotificationRefresherTest, TheNewestChangesThatLeaveSomethingHiddenAreShownTogether) {
    struct Case {
        std::string name;
        bool othersHidden;
        std::vector<std::string> chosen;
        std::set<std::string> tried;
    };
    const std::vector<Case> cases = {
        {"something else stays hidden: all three",
         true,
         {kRefresherNotes, kRefresherChat, kRefresherMail},
         {kRefresherMail, kRefresherChat, kRefresherNotes}},
        {"the oldest must stay hidden: the two newest",
         false,
         {kRefresherNotes, kRefresherChat},
         {kRefresherChat, kRefresherNotes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(27, c.othersHidden);
        badgeChanged(kRefresherMail, seconds(30));
        badgeChanged(kRefresherChat, seconds(20));
        badgeChanged(kRefresherNotes, seconds(10));
        EXPECT_EQ(ids(refresher->nextApps()), c.chosen);
        std::set<std::string> tried;
        // tried() maps each id to a time; only the ids are compared.
        for (const auto& [key, at] : refresher->tried()) {
            tried.insert(key);
        }
        EXPECT_EQ(tried, c.tried);
    }

    // When even the newest alone would leave nothing hidden, every stale app is tried, none shown.
    make(27, false);
    inputs.runningBundleIDs = {kRefresherChat};
    badgeChanged(kRefresherMail, seconds(30));
    badgeChanged(kRefresherChat, seconds(20));
    EXPECT_EQ(refresher->nextApps(), std::nullopt);
    EXPECT_EQ(refresher->tried().size(), 2u);
    EXPECT_TRUE(refresher->shownThisOpening().empty());
}

// For each icon kind that does not draw the captured picture, nothing is chosen. The app is still
// marked tried and shown this opening, so it is not picked again.
TEST_F(NotificationRefresherTest, AnAppWhosePanelPictureIsNotCapturedIsTriedButNotShown) {
    for (IconChoice::Kind kind : {IconChoice::Kind::symbol, IconChoice::Kind::emoji, IconChoice::Kind::image,
                                  IconChoice::Kind::appIcon}) {
        SCOPED_TRACE(static_cast<int>(kind));
        make();
        preferences->editPanelConfig([&](PanelConfig& config) {
            config.appOverrides[kRefresherMail].icon = IconChoice{kind, "x"};
        });
        badgeChanged(kRefresherMail, seconds(10));
        EXPECT_EQ(refresher->nextApps(), std::nullopt);
        EXPECT_TRUE(refresher->tried().contains(kRefresherMail));
        EXPECT_TRUE(refresher->shownThisOpening().contains(kRefresherMail));
    }
}

// Unlike an icon that is not captured, a closed gate leaves tried() empty, so the change is still
// waiting once the gate opens.
TEST_F(NotificationRefresherTest, NothingIsChosenWhileAGateIsClosed) {
    struct Case {
        std::string name;
        std::function<void(NotificationRefresherTest&)> close;
    };
    const std::vector<Case> cases = {
        {"the panel shows app icons",
         [](NotificationRefresherTest& t) { t.preferences->setPanelIconSource(PanelIconSource::appIcon); }},
        {"the coordinator stopped", [](NotificationRefresherTest& t) { t.captures->stop(); }},
        {"no Screen Recording", [](NotificationRefresherTest& t) { t.granted = false; }},
        {"a mirrored display", [](NotificationRefresherTest& t) { t.mirrored = true; }},
        {"hiding paused",
         [](NotificationRefresherTest& t) {
             t.hiding = HidingController::State::inactive(HidingController::PauseReason::nothingToHide());
         }},
        {"hiding applies", [](NotificationRefresherTest& t) { t.applying = true; }},
        {"the opener is busy", [](NotificationRefresherTest& t) { t.openerBusy = true; }},
        {"Refresh Icons runs", [](NotificationRefresherTest& t) { t.captures->setRefreshing(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        badgeChanged(kRefresherMail, seconds(10));
        c.close(*this);
        EXPECT_EQ(refresher->nextApps(), std::nullopt);
        EXPECT_TRUE(refresher->tried().empty());
    }
}

TEST_F(NotificationRefresherTest,
       TheLoopChoosesNothingWhileThePointerIsAtTheBarAButtonIsDownOrAShowingReveals) {
    struct Case {
        std::string name;
        std::function<void(NotificationRefresherTest&)> hold;
        std::function<void(NotificationRefresherTest&)> release;
    };
    const std::vector<Case> cases = {
        {"the pointer in the menu bar",
         [](auto& t) {
             t.world->movePointer(Point{700, 5});
         },
         [](auto& t) {
             t.world->movePointer(Point{700, 500});
         }},
        {"a button down", [](auto& t) { t.world->mouseDown(); }, [](auto& t) { t.world->mouseUp(); }},
        {"a showing being revealed", [](auto& t) { t.revealing = true; },
         [](auto& t) { t.revealing = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        badgeChanged(kRefresherMail, seconds(10));
        c.hold(*this);
        refresher->panelDidOpen();
        advance(seconds(3));
        // While held for 3 s the loop never grants; after release, the next look within half a
        // second does.
        EXPECT_TRUE(grants.empty());
        // The loop looks again every half second.
        c.release(*this);
        advance(milliseconds(500));
        EXPECT_EQ(grants.size(), 1u);
    }
}

// Both changed apps share one grant of 6000 ms. The run ends "pictured" at start plus the 1 s job,
// and logs "pictured in 1000 ms".
TEST_F(NotificationRefresherTest, ARunShowsTheAppsUnderOneQuietGrantPicturesThemAndEnds) {
    make();
    badgeChanged(kRefresherMail, seconds(10));
    badgeChanged(kRefresherChat, seconds(5));
    const Instant start = now();
    spawn(runOnce(this, *refresher->nextApps()));
    runUntilIdle();
    EXPECT_TRUE(refresher->isShowing());
    advance(seconds(5));

    EXPECT_TRUE(runEnded);
    EXPECT_FALSE(refresher->isShowing());
    EXPECT_EQ(grants, std::vector<std::string>{"picture #1 com.example.chat,com.example.mail for 6000"});
    EXPECT_EQ(ends, std::vector<std::string>{"pictured"});
    EXPECT_EQ(endedAt, start + seconds(1));
    EXPECT_EQ(runLines(), std::vector<std::string>{"picture #1: pictured in 1000 ms"});
    // Both apps now have pictures newer than their changes.
    refresher->panelDidOpen();
    EXPECT_EQ(refresher->nextApps(), std::nullopt);
}

// The menu begins 100 ms into the run. Closed at 5 s, 4 s after the 1 s capture, the run ends 100
// ms later at 5.1 s. Left open, the run ends at 61 s, 60 s after the capture. Closed at 0.5 s,
// before the capture, it does not hold the run, and there are no renewals.
TEST_F(NotificationRefresherTest, AnotherAppsMenuOpenedDuringARunHoldsTheRevealUpTo60s) {
    struct Case {
        std::string name;
        std::optional<Duration> menuOpenFor;  // none: it stays open
        std::string reason;
        Duration end;  // after the run's start
    };
    const std::vector<Case> cases = {
        {"a menu closed 4 s after the capture", seconds(5), "pictured; a menu was held",
         seconds(5) + milliseconds(100)},
        {"a menu that stays open", std::nullopt, "pictured; a menu was held", seconds(61)},
        {"a menu closed before the check", milliseconds(500), "pictured", seconds(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instant start = startMailRun();
        advance(milliseconds(100));
        sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, now());
        if (c.menuOpenFor) {
            advance(*c.menuOpenFor - milliseconds(100));
            sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::end, now());
        }
        advance(seconds(70));
        EXPECT_EQ(ends, std::vector<std::string>{c.reason});
        ASSERT_TRUE(endedAt.has_value());
        EXPECT_EQ(*endedAt - start, c.end);
        // Renewals happen exactly in the runs a menu held.
        EXPECT_EQ(renewals > 0, c.reason != "pictured");
    }
}

TEST_F(NotificationRefresherTest, AMenuThePersonOpensOnAShownIconHoldsTheRevealUntilItCloses) {
    make();
    badgeChanged(kRefresherMail, seconds(10));
    std::optional<SimItemID> mailItem;
    // Finds Mail's status item in the simulated screen so a menu can be opened on it.
    for (const SimStatusItemView& item : world->screen().items) {
        if (item.ownerBundleIdentifier == kRefresherMail) {
            mailItem = item.id;
        }
    }
    ASSERT_TRUE(mailItem.has_value());
    const Instant start = now();
    spawn(runOnce(this, *refresher->nextApps()));
    ASSERT_TRUE(openMenuWhenDrawn(*world, *mailItem, milliseconds(200), seconds(3)));
    advance(seconds(10));

    EXPECT_EQ(ends, std::vector<std::string>{"pictured; a menu was held"});
    ASSERT_TRUE(endedAt.has_value());
    // The run must end between 3.2 s and 3.4 s after it starts, and carry the held-menu reason.
    EXPECT_GE(*endedAt - start, milliseconds(3200));
    EXPECT_LE(*endedAt - start, milliseconds(3400));
}

TEST_F(NotificationRefresherTest, ThePointerAtTheBarDelaysARunsEndByAtMostTwoSeconds) {
    struct Case {
        std::string name;
        Duration atBar;  // from the run's start
        Duration end;
    };
    // Pointer leaving at 1.5 s: the run ends 100 ms later at 1.6 s. Pointer staying: the run ends
    // at 3 s, 2 s after the 1 s capture.
    const std::vector<Case> cases = {
        {"leaves 0.5 s after the capture", milliseconds(1500), milliseconds(1600)},
        {"stays", seconds(20), seconds(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instant start = startMailRun();
        world->movePointer(Point{700, 5});
        advance(c.atBar);
        world->movePointer(Point{700, 500});
        advance(seconds(5));
        ASSERT_TRUE(endedAt.has_value());
        EXPECT_EQ(*endedAt - start, c.end);
    }
}

TEST_F(NotificationRefresherTest, OnlyRunsThatRevealNumberTheirLabels) {
    make();
    badgeChanged(kRefresherMail, seconds(10));
    // Apps are chosen before the icon choice changes, so the run gets an app it can no longer
    // reveal.
    std::vector<CatalogApp> chosen = *refresher->nextApps();
    // The person chose a symbol for the app before the run began: nothing is revealed.
    preferences->editPanelConfig([](PanelConfig& config) {
        config.appOverrides[kRefresherMail].icon = IconChoice{IconChoice::Kind::symbol, "star"};
    });
    spawn(runOnce(this, chosen));
    advance(seconds(1));
    EXPECT_TRUE(runEnded);
    EXPECT_TRUE(grants.empty());
    // A run that reveals nothing grants nothing and leaves the ordinal at 0, so the next revealing
    // run is labelled #1.
    EXPECT_EQ(refresher->ordinal(), 0);
    EXPECT_FALSE(refresher->isShowing());

    preferences->editPanelConfig([](PanelConfig& config) { config.appOverrides.clear(); });
    runEnded = false;
    spawn(runOnce(this, chosen));
    advance(seconds(5));
    // With the override cleared, the same chosen list reveals under the first number.
    EXPECT_EQ(grants, std::vector<std::string>{"picture #1 com.example.mail for 6000"});
}

}  // namespace notification_refresher_test
}  // namespace
}  // namespace ombrix
