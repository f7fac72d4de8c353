// Fluent builders for simulated worlds in tests.
//
//   auto world = WorldBuilder()
//                    .version(15, 4)
//                    .display(1440, 900)
//                    .app(AppBuilder("com.example.weather",
//                    "Weather").item(ItemBuilder().symbol("cloud.sun"))) .build(runtime().home());
//
// The builders are plain values over a `SimScenario`; `build` needs the test runtime installed (the
// world reads its clock and posts to its main loop).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"

namespace ombrix::testing {

class ItemBuilder {
public:
    // An item with a symbol picture, so it has a width of its own.
    ItemBuilder() { spec_.picture.symbol = "circle"; }

    ItemBuilder& autosaveName(std::string name);
    ItemBuilder& identifier(std::string identifier);
    ItemBuilder& title(std::string title);
    ItemBuilder& description(std::string description);
    ItemBuilder& help(std::string help);
    ItemBuilder& length(double length);
    ItemBuilder& symbol(std::string symbol);
    ItemBuilder& png(std::filesystem::path path);
    // The picture is drawn in its own colours, not tinted for the bar as a template.
    ItemBuilder& coloured();
    ItemBuilder& menu(std::vector<std::string> entries);
    // The menu closes by itself this long after it opened.
    ItemBuilder& menuClosesAfter(Duration after);
    ItemBuilder& group(std::string group);
    ItemBuilder& actions(std::vector<std::string> actions);
    ItemBuilder& hidden();
    ItemBuilder& position(double preferredPosition);
    // The app reports the item's frame this late after a move, or this far off the drawn window.
    ItemBuilder& reportedFrameLag(Duration lag);
    ItemBuilder& reportedFrameOffset(Point offset);

    const SimItemSpec& spec() const { return spec_; }

private:
    SimItemSpec spec_;
};

class AppBuilder {
public:
    AppBuilder(std::string bundleIdentifier, std::string name);

    AppBuilder& noBundleIdentifier();
    AppBuilder& path(std::string bundlePath);
    AppBuilder& regular(std::vector<std::string> menus = {});
    AppBuilder& agent();
    AppBuilder& notRunning();
    AppBuilder& pid(pid_t pid);
    AppBuilder& latency(Duration latency);
    AppBuilder& attributeLatency(std::string attribute, Duration latency);
    AppBuilder& hung();
    AppBuilder& noExtrasMenuBar();
    // Run from a Gatekeeper translocation folder, as an app opened from Downloads is.
    AppBuilder& translocated();
    AppBuilder& unsigned_();
    AppBuilder& signedBy(std::string identifier, std::optional<std::string> team, bool valid = true);
    AppBuilder& infoList(SimInfoListState state);
    AppBuilder& item(const ItemBuilder& item);
    // `count` items with symbols, each `length` points long (variable when negative).
    AppBuilder& items(int count, double length = SimItemSpec::kVariableLength);
    // When the workspace says the app launched; `noLaunchDate` reports none.
    AppBuilder& launchDate(Date date);
    AppBuilder& noLaunchDate();

    const SimAppSpec& spec() const { return spec_; }

private:
    SimAppSpec spec_;
};

class WorldBuilder {
public:
    WorldBuilder();

    WorldBuilder& version(int major, int minor = 0, int patch = 0);
    // Replaces the default display; further calls add displays.
    WorldBuilder& display(double width, double height, double scale = 2,
                          std::optional<double> notchWidth = {}, Point origin = {});
    WorldBuilder& separateSpaces(bool separate);
    WorldBuilder& front(std::string bundleIdentifierOrName);
    // The appearance the person chose in System Settings.
    WorldBuilder& appearance(AppearanceName appearance);
    WorldBuilder& app(const AppBuilder& app);
    WorldBuilder& systemItem(const ItemBuilder& item);
    WorldBuilder& domainValue(std::string domain, std::string key, PropertyListValue value,
                              bool currentHost = false);
    WorldBuilder& ownBundleIdentifier(std::optional<std::string> identifier);
    // Where the program's own bundle lies (an absolute path).
    WorldBuilder& ownBundlePath(std::string path);
    // The update address and signing key in the program's information list (none leaves one out).
    WorldBuilder& ownUpdateEntries(std::optional<std::string> feed, std::optional<std::string> key);
    // A value of the program's own defaults before it first runs.
    WorldBuilder& ownDefault(std::string key, PropertyListValue value);
    // A symbolic link on the simulated disk ("~/" is the home; a relative target starts at the link's
    // folder).
    WorldBuilder& symbolicLink(std::string link, std::string target);
    WorldBuilder& untrusted();
    // Entries on the simulated disk (folders along the way are made).
    WorldBuilder& folder(std::string path);
    WorldBuilder& package(std::string path);
    WorldBuilder& file(std::string path);
    WorldBuilder& appBundle(std::string path, std::optional<std::string> bundleIdentifier,
                            SimInfoListState infoList = SimInfoListState::present);
    // `count` app bundles "<prefix>0000.app", ... in `folder`, identified "<identifierPrefix>0000", ...
    WorldBuilder& appBundles(const std::string& folder, int count, const std::string& prefix,
                             const std::string& identifierPrefix);

    const SimScenario& scenario() const { return scenario_; }
    std::shared_ptr<SimWorld> build(const std::filesystem::path& home) const;

private:
    SimScenario scenario_;
    bool displaysReplaced_ = false;
};

// A test with its own runtime that builds its worlds in the runtime's home folder.
class WorldTest : public RuntimeTest {
protected:
    std::shared_ptr<SimWorld> build(const WorldBuilder& builder = WorldBuilder()) {
        return builder.build(runtime().home());
    }
};

}  // namespace ombrix::testing
