/*
 * Builds ready-made simulated scenarios. A crowded Mac is a list of generated apps with numbered
 * identifiers and names, some of them made agents that carry status items; once the list is
 * complete, the answer-time model stamps it from a seed. A bundled helper is a single agent spec
 * whose bundle path lies inside a host app's bundle.
 */
#include "sim/sim_scenario_presets.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "sim/sim_answer_time_model.h"

namespace ombrix::SimScenarioPresets {

SimScenario crowdedMac(OSVersion version, uint64_t answerTimeSeed, int apps, int appsWithItems) {
    SimScenario scenario;
    scenario.version = version;
    // Every this-many-th app has status items, until enough have.
    const int itemsEvery = appsWithItems > 0 ? std::max(1, apps / appsWithItems) : 1;
    for (int i = 0; i < apps; ++i) {
        SimAppSpec app;
        app.bundleIdentifier = fmt::format("com.example.app{}", i);
        app.name = fmt::format("App{}", i);
        // Worked case with the defaults 115 and 16: itemsEvery is 115 / 16 = 7, so apps 0, 7, …,
        // 105 qualify, and i / 7 < 16 stops at 105. When appsWithItems exceeds apps, the division
        // gives 0, max raises it to 1, and every app qualifies.
        if (i % itemsEvery == 0 && i / itemsEvery < appsWithItems) {
            app.kind = SimAppKind::agent;
            // The item count is i % 3 + 1. App 0 gets one item, app 7 gets two and app 14 gets
            // three.
            for (int item = 0; item <= i % 3; ++item) {
                SimItemSpec spec;
                spec.picture.symbol = "circle";
                spec.title = fmt::format("{} {}", app.name, item);
                app.items.push_back(spec);
            }
        }
        scenario.apps.push_back(std::move(app));
    }
    // Runs after every app has been pushed, so the model sees the whole list at once.
    SimAnswerTimeModel::assign(scenario, answerTimeSeed);
    return scenario;
}

SimAppSpec bundledHelper(const std::string& hostAppPath, const std::string& bundleIdentifier,
                         const std::string& name, const std::string& extension) {
    SimAppSpec app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    // Any extension other than "xpc", not only "appex", is placed under PlugIns.
    const char* folder = extension == "xpc" ? "XPCServices" : "PlugIns";
    app.bundlePath = fmt::format("{}/Contents/{}/{}.{}", hostAppPath, folder, name, extension);
    app.kind = SimAppKind::agent;
    app.running = false;
    return app;
}

}  // namespace ombrix::SimScenarioPresets
