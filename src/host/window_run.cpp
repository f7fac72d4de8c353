#include "host/window_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include "app/app_delegate.h"
#include "app/ombrix_main.h"
#include "host/qt_runtime_folder.h"
#include "host/screen_window.h"
#include "host/temporary_home.h"
#include "host/termination_signals.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/live_runtime.h"
#include "runtime/subscription.h"
#include "sim/compositor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix::WindowRun {

namespace {

// The clock in the bar shows minutes; a redraw check every second keeps it current.
constexpr int kClockCheckMilliseconds = 1000;

// A termination signal that reached the program. On a Mac it goes to the program's own process, so it is
// routed to the system first, to the simulated process, which releases hiding and terminates; the run
// ends once that process has ended. A signal while no program runs in the world, or a second one, ends
// the run at once; the cleanup (the window, the world, the temporary home) follows as the loop returns.
void takeTerminationSignal(QApplication& application, const std::weak_ptr<SimWorld>& running, int signal,
                           bool& routed) {
    auto world = running.lock();
    if (!world || world->ownProcessEnded() || routed) {
        application.exit(128 + signal);
        return;
    }
    routed = true;
    world->sendSignal(world->ownPID(), signal);
}

constexpr const char* kPlatformVariable = "QT_QPA_PLATFORM";
constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", kPlatformVariable};
constexpr std::string_view kOffscreenPlatform = "offscreen";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Whether a Qt platform list ("wayland;xcb", "offscreen:fontconfig") names the offscreen platform.
bool namesOffscreen(std::string_view platforms) {
    while (!platforms.empty()) {
        const auto end = platforms.find(';');
        const std::string_view one = platforms.substr(0, end);
        if (one.substr(0, one.find(':')) == kOffscreenPlatform) {
            return true;
        }
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return false;
}

// The platforms Qt is to try, in order: those asked for, else the session's display, then offscreen.
// Qt aborts the process when no platform opens; with offscreen last one always does, and landing there
// unasked tells that no display could be opened.
std::string platformsToTry() {
    std::string platforms;
    if (isSet(kPlatformVariable)) {
        platforms = std::getenv(kPlatformVariable);
    } else if (isSet("WAYLAND_DISPLAY")) {
        platforms = "wayland;xcb";
    } else {
        platforms = "xcb";
    }
    return platforms + ";" + std::string(kOffscreenPlatform);
}

// "DISPLAY=:1, QT_QPA_PLATFORM=xcb": what named the display that did not open.
std::string displaySettings() {
    std::string text;
    for (const char* name : kDisplayVariables) {
        if (isSet(name)) {
            text += (text.empty() ? "" : ", ") + std::string(name) + "=" + std::getenv(name);
        }
    }
    return text;
}

}  // namespace

Outcome run(const HostOptions& options, int& argc, char** argv) {
    if (std::none_of(std::begin(kDisplayVariables), std::end(kDisplayVariables), isSet)) {
        std::fprintf(stderr,
                     "ombrix: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not "
                     "set); run with --headless\n");
        return Outcome{kExitNoDisplay};
    }
    auto scenario = SimScenario::load(options.scenario);
    if (auto* error = std::get_if<std::string>(&scenario)) {
        std::fprintf(stderr, "ombrix: the scenario %s: %s\n", options.scenario.c_str(), error->c_str());
        return Outcome{kExitRunFailed};
    }
    // Made before the home, so that a signal from here on ends the run through its cleanup.
    TerminationSignals terminationSignals;
    TemporaryFolder home(kTemporaryHomePrefix);
    if (home.path().empty()) {
        std::fprintf(stderr, "ombrix: %s\n", home.failure().c_str());
        return Outcome{kExitRunFailed};
    }

    QtRuntimeFolder qtRuntime(home.path());
    const std::string displays = displaySettings();
    const bool offscreenAsked = isSet(kPlatformVariable) && namesOffscreen(std::getenv(kPlatformVariable));
    ::setenv(kPlatformVariable, platformsToTry().c_str(), 1);
    QApplication application(argc, argv);
    if (!offscreenAsked && QGuiApplication::platformName() == QLatin1StringView(kOffscreenPlatform)) {
        std::fprintf(stderr, "ombrix: no display could be opened (%s); run with --headless\n",
                     displays.c_str());
        return Outcome{kExitNoDisplay};
    }
    std::weak_ptr<SimWorld> running;
    bool signalRouted = false;
    int routedSignal = 0;
    terminationSignals.listen([&application, &running, &signalRouted, &routedSignal](int signal) {
        if (routedSignal == 0) {
            routedSignal = signal;
        }
        takeTerminationSignal(application, running, signal, signalRouted);
    });
    // Receives the main loop's wake-ups on the Qt thread. Made before the runtime so that it outlives
    // the runtime's queue threads, which may wake the loop until they stop.
    QObject pumpContext;
    LiveRuntime runtime;
    render::initialize();

    MainLoop& loop = runtime.mainLoop();
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    auto pump = [&loop, &runtime, &deadlineTimer] {
        loop.runDue();
        const std::optional<Instant> next = loop.nextDeadline();
        if (!next) {
            deadlineTimer.stop();
            return;
        }
        const Duration wait = *next - runtime.clock().now();
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Duration(0)));
        deadlineTimer.start(static_cast<int>(std::min<int64_t>(milliseconds.count(), 1'000'000)));
    };
    QObject::connect(&deadlineTimer, &QTimer::timeout, &pumpContext, pump);
    loop.setWakeHandler(
        [&pumpContext, pump] { QMetaObject::invokeMethod(&pumpContext, pump, Qt::QueuedConnection); });

    Compositor compositor;
    int status = 0;
    {
        std::shared_ptr<SimWorld> world =
            SimWorld::make(std::move(std::get<SimScenario>(scenario)), home.path());
        running = world;
        ScreenWindow window(*world, compositor);
        std::shared_ptr<AppDelegate> program;
        Subscription observer = world->observeChanges(
            [&window, &application, &world, &signalRouted, &routedSignal, &program, &pumpContext, &runtime] {
                window.refresh();
                // A signal routed to the program ends the run once the program's process has ended.
                if (signalRouted && world->ownProcessEnded()) {
                    application.exit(128 + routedSignal);
                }
                // Its own app opened again once it ended (the copy a move to Applications made) runs in a
                // new process: the program starts there as at launch.
                if (world->takeOwnOpenedAgain()) {
                    QMetaObject::invokeMethod(
                        &pumpContext,
                        [&program, &world, &runtime] {
                            runtime.setLanguage(world->ownLocalization());
                            program = OmbrixMain::start(world->platform(), OmbrixMain::MainThreadWatch::live);
                            world->launchOwnApplication();
                        },
                        Qt::QueuedConnection);
                }
            });
        // The system starts as macOS starts an agent app: the entry makes the application an accessory
        // with its delegate, and the launch runs the delegate's launch sequence once the loop runs. Its
        // texts are in the localization macOS chose for the process from the person's languages.
        runtime.setLanguage(world->ownLocalization());
        program = OmbrixMain::start(world->platform(), OmbrixMain::MainThreadWatch::live);
        QMetaObject::invokeMethod(
            &pumpContext, [&world] { world->launchOwnApplication(); }, Qt::QueuedConnection);
        QTimer clockTimer;
        QObject::connect(&clockTimer, &QTimer::timeout, &window, [&window] { window.refresh(); });
        clockTimer.start(kClockCheckMilliseconds);

        window.refresh();
        // The screen at one window pixel per point, unless the desktop is smaller.
        QSize size = window.sizeHint();
        if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
            size = size.boundedTo(desktop->availableGeometry().size());
        }
        window.resize(size);
        window.show();
        QMetaObject::invokeMethod(&pumpContext, pump, Qt::QueuedConnection);
        // Said once the loop runs, so whoever waits for the window (a person, a test) knows it is up.
        QMetaObject::invokeMethod(
            &pumpContext, [] { std::fprintf(stderr, "%s\n", kShowingLine); }, Qt::QueuedConnection);
        status = application.exec();
        observer.cancel();
    }
    return Outcome{status, terminationSignals.received()};
}

}  // namespace ombrix::WindowRun
