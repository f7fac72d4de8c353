#include "host/window_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include "host/qt_runtime_folder.h"
#include "host/screen_window.h"
#include "host/temporary_home.h"
#include "host/termination_signals.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/live_runtime.h"
#include "sim/compositor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix::WindowRun {

namespace {

// The clock in the bar shows minutes; a redraw check every second keeps it current.
constexpr int kClockCheckMilliseconds = 1000;

// A termination signal that reached the program. On a Mac it goes to the program's own process; once
// the application shell runs the system inside the simulated Mac, this is where the signal is routed to
// the system first (to the simulated process, `SimWorld::sendSignal(ownPID, signal)`), and the run ends
// when that process has ended. Until then nothing inside the world takes it: the run ends at once, and
// its cleanup (the window, the world, the temporary home) follows as the loop returns.
void takeTerminationSignal(QApplication& application, int signal) {
    application.exit(128 + signal);
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool displayAvailable() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

Outcome run(const HostOptions& options, int& argc, char** argv) {
    auto scenario = SimScenario::load(options.scenario);
    if (auto* error = std::get_if<std::string>(&scenario)) {
        std::fprintf(stderr, "ombrix: the scenario %s: %s\n", options.scenario.c_str(), error->c_str());
        return Outcome{1};
    }
    // Made before the home, so that a signal from here on ends the run through its cleanup.
    TerminationSignals terminationSignals;
    TemporaryFolder home(kTemporaryHomePrefix);
    if (home.path().empty()) {
        std::fprintf(stderr, "ombrix: %s\n", home.failure().c_str());
        return Outcome{1};
    }

    QtRuntimeFolder qtRuntime(home.path());
    QApplication application(argc, argv);
    terminationSignals.listen([&application](int signal) { takeTerminationSignal(application, signal); });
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
        // The system starts here, as macOS starts an agent app, once the application shell exists; until
        // then the window shows the world alone.
        ScreenWindow window(*world, compositor);
        const int observer = world->addChangeObserver([&window] { window.refresh(); });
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
        world->removeChangeObserver(observer);
    }
    return Outcome{status, terminationSignals.received()};
}

}  // namespace ombrix::WindowRun
