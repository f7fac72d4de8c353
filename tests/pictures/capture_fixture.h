// A capture coordinator over a simulated Mac with two apps and a catalog whose readings are scripted;
// its jobs are answered by a fake runner (or, when asked, by the job runner over the simulated capture),
// and what hiding holds is set by the test.
#pragma once

#include <gtest/gtest.h>

#include "pictures/capture_coordinator.h"
#include "pictures/capture_job_runner.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix::testing {

// A glyph of an opaque black square, as a template.
inline CachedGlyph captureGlyph(std::optional<GlyphFingerprint> fingerprint = std::nullopt,
                                bool fromStrip = false) {
    Image image = *Image::create(4, 4).image;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.setPixel(x, y, Rgba8{0, 0, 0, 255});
        }
    }
    CachedGlyph g;
    g.image = image;
    g.isTemplate = true;
    g.fingerprint = fingerprint;
    g.isFromDisplayStrip = fromStrip;
    return g;
}

class CaptureFixture : public CatalogTest {
public:
    using Job = CaptureCoordinator::Job;
    using Report = CaptureCoordinator::Report;

    // A world of `major` with two apps, the catalog over it, and a coordinator whose jobs the fake runner
    // below answers, or, with `simulatedCapture`, the job runner over the simulated Mac's capture.
    void make(int major = 27, CaptureSource source = CaptureSource::menubarWindow(),
              WorldBuilder builder = WorldBuilder(), bool simulatedCapture = false) {
        build(builder.version(major)
                  .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().symbol("cloud")))
                  .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().symbol("pencil"))),
              {major, 0});
        const Platform platform = world->platform();
        sessions = std::make_shared<MenuSessionMonitor>(
            MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus},
            MenuSessionMonitor::WindowServices(OSVersionFlags::of(*platform.operatingSystem)));
        sessions->start();
        cache = std::make_shared<ItemImageCache>(std::nullopt);
        images = std::make_shared<CapturedImageProvider>(
            cache, catalog, std::make_shared<AppIconImageProvider>(platform.workspace),
            CapturedImageProvider::Services{});
        CaptureCoordinator::Services services;
        services.isScreenCaptureAllowed = [this] {
            (void)permissionChanges.get();
            return granted;
        };
        services.catalog = catalog;
        services.sessions = sessions;
        services.cache = cache;
        services.images = images;
        services.screens = platform.screens;
        services.geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        services.loginSession = platform.loginSession;
        services.workspace = platform.workspace;
        services.runJob = [this](Job job) { return fakeJob(this, std::move(job)); };
        if (simulatedCapture) {
            auto capturer = std::make_shared<MenuBarCapturer>(MenuBarCapturer::Services{
                platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});
            CaptureJobRunner::Services runner;
            runner.menuBarWindow = {platform.accessibility, platform.workspace, platform.displays};
            captureQueue = std::make_shared<SerialQueue>(CaptureJobRunner::kQueueLabel);
            runner.queue = captureQueue;
            services.runJob = [capturer, runner](Job job) {
                return CaptureJobRunner::runJob(std::move(job), *capturer, runner);
            };
        }
        services.isOpenerBusy = [this] { return openerBusy; };
        services.isHidingApplying = [this] { return hidingApplies; };
        if (clockHolds) {
            services.holdsPicturesBack = [this] { return *clockHolds; };
        }
        services.known = known;
        services.hiddenOwnerKeys = [this] { return hiddenOwners; };
        services.heldHiddenItemKeys = [this] { return heldKeys; };
        services.isQuiet = [this](Date) { return quiet; };
        services.isHidingEngaged = [this] { return hidingEngaged; };
        services.ownFrames = [] { return std::vector<Rect>{Rect(1200, 0, 30, 24)}; };
        services.ownPID = world->ownPID();
        services.captureSource = source;
        if (extendServices) {
            extendServices(services);
        }
        coordinator = CaptureCoordinator::make(std::move(services), OSVersionFlags(OSVersion{major, 0, 0}));
        weather = pidOf("com.example.weather");
        notes = pidOf("com.example.notes");
    }
    pid_t pidOf(const std::string& bundleID) { return *world->pidOf(bundleID); }

    // Answers `next` (its glyphs for the job's targets when `pictures` is set) after `jobTime`.
    static Task<Report> fakeJob(CaptureFixture* test, Job job) {
        test->jobs.push_back(job);
        test->jobStarts.push_back(Runtime::current().clock().now());
        test->inFlightDuringJob = test->coordinator->inFlight();
        test->activeDuringJob = test->coordinator->activeCaptures();
        co_await sleepFor(test->jobTime);
        Report report = test->next;
        if (test->pictures) {
            for (const CaptureCoordinator::Target& target : job.targets) {
                if (!report.missed.contains(target.key)) {
                    CachedGlyph pictured = captureGlyph(target.fingerprint);
                    pictured.capturedAt = Runtime::current().clock().date();
                    report.glyphs.emplace(target.key, pictured);
                }
            }
        }
        ++test->jobsEnded;
        co_return report;
    }
    // The coordinator started over an empty bar, its stored pictures loaded; readings take no time.
    void begin(int major = 27, CaptureSource source = CaptureSource::menubarWindow()) {
        make(major, source);
        readings->readTime = Duration{0};
        coordinator->start();
        runUntilIdle();
    }
    // The catalog publishes a reading of these items.
    void publish(std::vector<MenuBarItem> items) { publishReading(reading(std::move(items))); }
    void publishReading(MenuBarSnapshot snapshot) {
        readings->script.push_back(std::move(snapshot));
        catalog->requestScan("test", false);
        runUntilIdle();
    }
    // An icon of the Weather app keyed by its identifier `name`, drawn 22 pt wide at `x` when given.
    MenuBarItem weatherIcon(const std::string& name, std::optional<double> x) {
        MenuBarItem item = catalogItem("com.example.weather", weather, 0, x);
        item.id.discriminator = "id:" + name;
        item.axIdentifier = name;
        return item;
    }
    // A stored picture of `key` taken `age` ago.
    void storePicture(const MenuBarItemKey& key, Duration age,
                      std::optional<GlyphFingerprint> fingerprint = std::nullopt) {
        CachedGlyph stored = captureGlyph(std::move(fingerprint));
        stored.capturedAt = Runtime::current().clock().date() - age;
        cache->store(stored, key);
    }
    static std::vector<MenuBarItemKey> targetKeys(const Job& job) {
        std::vector<MenuBarItemKey> keys;
        for (const CaptureCoordinator::Target& target : job.targets) {
            keys.push_back(target.key);
        }
        return keys;
    }
    // The summary lines of the capture runs, in order.
    std::vector<std::string> captureLines() {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("capture")) {
            if (entry.message.starts_with("capture (")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    std::size_t logLines(const std::string& start) {
        return log.count([&](const LogEntry& e) { return e.message.starts_with(start); });
    }

    // Screen Recording as the coordinator reads it; `setGranted` makes a change its watch hears of.
    void setGranted(bool allowed) {
        granted = allowed;
        permissionChanges.set(permissionChanges.peek() + 1);
    }

    // Set before `make`: what a test adds to the coordinator's services.
    std::function<void(CaptureCoordinator::Services&)> extendServices;
    bool granted = true;
    Observable<int> permissionChanges{0};
    bool openerBusy = false;
    bool hidingApplies = false;
    std::set<std::string> hiddenOwners;
    std::set<std::string> heldKeys;
    bool quiet = false;
    bool hidingEngaged = false;
    std::optional<bool> clockHolds;
    Duration jobTime{0};
    Report next;
    bool pictures = true;
    std::vector<Job> jobs;
    std::vector<Instant> jobStarts;
    int jobsEnded = 0;
    std::unordered_map<MenuBarItemKey, int> inFlightDuringJob;
    int activeDuringJob = 0;
    pid_t weather = 0;
    pid_t notes = 0;
    std::shared_ptr<MenuSessionMonitor> sessions;
    std::shared_ptr<ItemImageCache> cache;
    std::shared_ptr<SerialQueue> captureQueue;  // with the simulated capture: its blocking part runs here
    std::shared_ptr<CapturedImageProvider> images;
    std::shared_ptr<CaptureCoordinator> coordinator;
};

}  // namespace ombrix::testing
