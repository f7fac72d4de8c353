// The full menu bar of the headless runs' tests: a 2560-point display whose bar holds `apps` running apps
// of two icons each and WeatherDrop, chosen to hide, and Crowd, not running, whose `crowdItems` icons sit
// at the bar's right end once it launches and push everything else left, off the screen.
#pragma once

#include <string>

#include "runtime/json.h"

namespace ombrix::testing {

inline constexpr const char* kFullBarHiddenApp = "com.example.weatherdrop";

inline std::string fullBarScenario(const std::string& version, int apps, int crowdItems) {
    Json list = Json::array();
    for (int i = 0; i < apps; ++i) {
        Json items = Json::array();
        for (const char* identifier : {"a", "b"}) {
            items.push_back(Json{{"identifier", identifier}, {"symbol", "circle"}});
        }
        list.push_back(Json{{"bundleIdentifier", "com.example.app" + std::to_string(i)},
                            {"name", "App" + std::to_string(i)},
                            {"kind", "agent"},
                            {"items", items}});
    }
    list.push_back(Json{{"bundleIdentifier", kFullBarHiddenApp},
                        {"name", "WeatherDrop"},
                        {"kind", "agent"},
                        {"items", Json::array({Json{{"identifier", "weather"}, {"title", "72°"}}})}});
    Json crowd = Json::array();
    for (int i = 0; i < crowdItems; ++i) {
        crowd.push_back(
            Json{{"identifier", "c" + std::to_string(i)}, {"symbol", "circle"}, {"position", 5 + i * 0.01}});
    }
    list.push_back(Json{{"bundleIdentifier", "com.example.crowd"},
                        {"name", "Crowd"},
                        {"kind", "agent"},
                        {"running", false},
                        {"items", crowd}});
    Json world;
    world["version"] = version;
    world["displays"] = Json::array({Json{{"width", 2560}, {"height", 1440}, {"scale", 2}}});
    world["apps"] = list;
    world["domains"].push_back(Json{{"domain", "com.velmorn.ombrix"},
                                    {"key", "ox.hiddenOwners"},
                                    {"value", Json::array({kFullBarHiddenApp})}});
    return world.dump();
}

}  // namespace ombrix::testing
