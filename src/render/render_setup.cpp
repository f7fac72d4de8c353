#include "render/render_setup.h"

#include <mutex>

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

namespace ombrix::render {

namespace {

// Linux gives the main thread the process's id.
bool onMainThread() {
    return ::gettid() == ::getpid();
}

bool shouldDrawOffscreen() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

bool isInitialized() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool initialize() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (isInitialized()) {
        return true;
    }
    // A non-GUI Qt application made by someone else cannot be replaced; only the main thread may make one.
    if (QCoreApplication::instance() != nullptr || !onMainThread()) {
        return false;
    }
    if (shouldDrawOffscreen()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt keeps references to argc and argv for the application's whole life.
    static int argc = 1;
    static char programName[] = "ombrix";
    static char* argv[] = {programName, nullptr};
    // Lives until the process ends: tearing it down while canvases may still exist gains nothing.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return application != nullptr;
}

}  // namespace ombrix::render
