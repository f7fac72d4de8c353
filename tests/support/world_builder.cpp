/*
 * Implements three fluent builders: each setter writes one field of the spec it holds and returns
 * the builder, so calls chain and may come in any order. ItemBuilder fills a SimItemSpec,
 * AppBuilder a SimAppSpec and WorldBuilder a SimScenario. AppBuilder::item, WorldBuilder::app and
 * WorldBuilder::systemItem copy the other builder's spec at the moment of the call, so later
 * changes to that builder do not reach the one it was added to. Only display() depends on call
 * order, because its first call discards the scenario's default displays. build() hands the
 * finished scenario and a home folder to SimWorld::make.
 */
#include "support/world_builder.h"

#include <cstdio>

namespace ombrix::testing {

ItemBuilder& ItemBuilder::autosaveName(std::string name) {
    spec_.autosaveName = std::move(name);
    return *this;
}
ItemBuilder& ItemBuilder::identifier(std::string identifier) {
    spec_.identifier = std::move(identifier);
    return *this;
}
ItemBuilder& ItemBuilder::title(std::string title) {
    spec_.title = std::move(title);
    return *this;
}
ItemBuilder& ItemBuilder::description(std::string description) {
    spec_.description = std::move(description);
    return *this;
}
ItemBuilder& ItemBuilder::help(std::string help) {
    spec_.help = std::move(help);
    return *this;
}
ItemBuilder& ItemBuilder::length(double length) {
    spec_.length = length;
    return *this;
}
ItemBuilder& ItemBuilder::symbol(std::string symbol) {
    spec_.picture.symbol = std::move(symbol);
    return *this;
}
// Clearing the symbol keeps png() from leaving the default "circle" in place; a later symbol()
// call sets a symbol again without removing the path.
ItemBuilder& ItemBuilder::png(std::filesystem::path path) {
    spec_.picture.symbol.clear();
    spec_.picture.pngPath = std::move(path);
    return *this;
}

ItemBuilder& ItemBuilder::coloured() {
    spec_.picture.isTemplate = false;
    return *this;
}
ItemBuilder& ItemBuilder::menu(std::vector<std::string> entries) {
    spec_.menu = std::move(entries);
    return *this;
}
ItemBuilder& ItemBuilder::menuClosesAfter(Duration after) {
    spec_.menuClosesAfter = after;
    return *this;
}
ItemBuilder& ItemBuilder::group(std::string group) {
    spec_.group = std::move(group);
    return *this;
}
ItemBuilder& ItemBuilder::actions(std::vector<std::string> actions) {
    spec_.actions = std::move(actions);
    return *this;
}
ItemBuilder& ItemBuilder::hidden() {
    spec_.visible = false;
    return *this;
}
ItemBuilder& ItemBuilder::reportedFrameLag(Duration lag) {
    spec_.reportedFrameLag = lag;
    return *this;
}

ItemBuilder& ItemBuilder::reportedFrameOffset(Point offset) {
    spec_.reportedFrameOffset = offset;
    return *this;
}

ItemBuilder& ItemBuilder::position(double preferredPosition) {
    spec_.preferredPosition = preferredPosition;
    return *this;
}

// Apps start as agents with the given identifier and name; regular() switches the kind, and
// agent() switches it back.
AppBuilder::AppBuilder(std::string bundleIdentifier, std::string name) {
    spec_.bundleIdentifier = std::move(bundleIdentifier);
    spec_.name = std::move(name);
    spec_.kind = SimAppKind::agent;
}
// reset() leaves the identifier empty as an optional, so the app has none at all, which differs
// from an empty string.
AppBuilder& AppBuilder::noBundleIdentifier() {
    spec_.bundleIdentifier.reset();
    return *this;
}
AppBuilder& AppBuilder::path(std::string bundlePath) {
    spec_.bundlePath = std::move(bundlePath);
    return *this;
}
// The menu list is replaced, not extended, and the default argument gives an empty list; a later
// agent() call changes the kind but keeps these menus.
AppBuilder& AppBuilder::regular(std::vector<std::string> menus) {
    spec_.kind = SimAppKind::regular;
    spec_.menus = std::move(menus);
    return *this;
}
AppBuilder& AppBuilder::agent() {
    spec_.kind = SimAppKind::agent;
    return *this;
}
AppBuilder& AppBuilder::notRunning() {
    spec_.running = false;
    return *this;
}
AppBuilder& AppBuilder::pid(pid_t pid) {
    spec_.pid = pid;
    return *this;
}
AppBuilder& AppBuilder::latency(Duration latency) {
    spec_.accessibility.latency = latency;
    return *this;
}
// Latencies are kept per attribute in a map, so naming the same attribute twice keeps only the
// last value; latency() sets a separate value for the whole app.
AppBuilder& AppBuilder::attributeLatency(std::string attribute, Duration latency) {
    spec_.accessibility.attributeLatency[std::move(attribute)] = latency;
    return *this;
}
AppBuilder& AppBuilder::hung() {
    spec_.accessibility.hung = true;
    return *this;
}
AppBuilder& AppBuilder::noExtrasMenuBar() {
    spec_.accessibility.hasExtrasMenuBar = false;
    return *this;
}
AppBuilder& AppBuilder::translocated() {
    // The path is built from the name given to the constructor, e.g. "Weather" ends in
    // "/d/Weather.app"; whichever of path() or translocated() is called last decides bundlePath.
    spec_.bundlePath =
        "/private/var/folders/zz/sim0000/T/AppTranslocation/4F2A9C1E-7B3D-4E8A-9F01-2C6D5B8A7E43/d/" +
        spec_.name + ".app";
    return *this;
}
AppBuilder& AppBuilder::unsigned_() {
    spec_.signature.isSigned = false;
    return *this;
}
// The whole signature is replaced with isSigned set to true, whereas unsigned_() clears only that
// flag and keeps the identifier, team and validity already set.
AppBuilder& AppBuilder::signedBy(std::string identifier, std::optional<std::string> team, bool valid) {
    spec_.signature = SimSignatureSpec{true, std::move(identifier), std::move(team), valid};
    return *this;
}
AppBuilder& AppBuilder::infoList(SimInfoListState state) {
    spec_.infoList = state;
    return *this;
}
AppBuilder& AppBuilder::item(const ItemBuilder& item) {
    // item.spec() returns a reference, but push_back stores a copy.
    spec_.items.push_back(item.spec());
    return *this;
}
AppBuilder& AppBuilder::items(int count, double length) {
    // Each added item has the default "circle" symbol and the given length; a count of zero or
    // below adds nothing.
    for (int i = 0; i < count; ++i) {
        spec_.items.push_back(ItemBuilder().length(length).spec());
    }
    return *this;
}

AppBuilder& AppBuilder::launchDate(Date date) {
    // Setting a date also turns reporting back on after an earlier noLaunchDate(); noLaunchDate()
    // only clears the flag and keeps the date.
    spec_.launchDate = date;
    spec_.reportsLaunchDate = true;
    return *this;
}
AppBuilder& AppBuilder::noLaunchDate() {
    spec_.reportsLaunchDate = false;
    return *this;
}

// displaysReplaced_ starts false, so the first display() call still clears the scenario's default
// displays.
WorldBuilder::WorldBuilder() = default;

WorldBuilder& WorldBuilder::version(int major, int minor, int patch) {
    scenario_.version = OSVersion{major, minor, patch};
    return *this;
}
WorldBuilder& WorldBuilder::display(double width, double height, double scale,
                                    std::optional<double> notchWidth, Point origin) {
    // Only the first call clears, so display(1440, 900) followed by display(1920, 1080) leaves
    // exactly these two displays, in that order.
    if (!displaysReplaced_) {
        scenario_.displays.clear();
        displaysReplaced_ = true;
    }
    SimDisplaySpec d;
    d.size = Size{width, height};
    d.scale = scale;
    d.notchWidth = notchWidth;
    d.origin = origin;
    scenario_.displays.push_back(d);
    return *this;
}
WorldBuilder& WorldBuilder::separateSpaces(bool separate) {
    scenario_.screensHaveSeparateSpaces = separate;
    return *this;
}
WorldBuilder& WorldBuilder::appearance(AppearanceName appearance) {
    scenario_.appearance = appearance;
    return *this;
}

WorldBuilder& WorldBuilder::front(std::string bundleIdentifierOrName) {
    scenario_.frontApp = std::move(bundleIdentifierOrName);
    return *this;
}
WorldBuilder& WorldBuilder::app(const AppBuilder& app) {
    scenario_.apps.push_back(app.spec());
    return *this;
}
WorldBuilder& WorldBuilder::systemItem(const ItemBuilder& item) {
    scenario_.systemItems.push_back(item.spec());
    return *this;
}
WorldBuilder& WorldBuilder::domainValue(std::string domain, std::string key, PropertyListValue value,
                                        bool currentHost) {
    // Values are appended rather than keyed, so the same domain and key given twice are both kept,
    // in call order.
    scenario_.domains.push_back(
        SimDomainValue{std::move(domain), std::move(key), std::move(value), currentHost});
    return *this;
}
WorldBuilder& WorldBuilder::ownBundleIdentifier(std::optional<std::string> identifier) {
    scenario_.own.bundleIdentifier = std::move(identifier);
    return *this;
}
WorldBuilder& WorldBuilder::ownBundlePath(std::string path) {
    scenario_.own.bundlePath = std::move(path);
    return *this;
}
WorldBuilder& WorldBuilder::ownUpdateEntries(std::optional<std::string> feed,
                                             std::optional<std::string> key) {
    scenario_.own.updateFeed = std::move(feed);
    scenario_.own.updateKey = std::move(key);
    return *this;
}
WorldBuilder& WorldBuilder::ownDefault(std::string key, PropertyListValue value) {
    // A repeated key replaces the earlier default value.
    scenario_.own.defaults[std::move(key)] = std::move(value);
    return *this;
}
WorldBuilder& WorldBuilder::symbolicLink(std::string link, std::string target) {
    // The map is keyed by link path, so a second link at the same path replaces its target.
    scenario_.symbolicLinks[std::move(link)] = std::move(target);
    return *this;
}
WorldBuilder& WorldBuilder::untrusted() {
    scenario_.accessibilityTrusted = false;
    return *this;
}

// As a const method it leaves the builder unchanged, so the same builder can build several worlds.
std::shared_ptr<SimWorld> WorldBuilder::build(const std::filesystem::path& home) const {
    return SimWorld::make(scenario_, home);
}

WorldBuilder& WorldBuilder::folder(std::string path) {
    // The trailing empty braces leave the bundle identifier, information list state and last field
    // value-initialised; only appBundle fills the first two.
    scenario_.disk.push_back(SimDiskEntrySpec{std::move(path), SimDiskEntryKind::folder, {}, {}, {}});
    return *this;
}
WorldBuilder& WorldBuilder::package(std::string path) {
    scenario_.disk.push_back(SimDiskEntrySpec{std::move(path), SimDiskEntryKind::package, {}, {}, {}});
    return *this;
}
WorldBuilder& WorldBuilder::file(std::string path) {
    scenario_.disk.push_back(SimDiskEntrySpec{std::move(path), SimDiskEntryKind::file, {}, {}, {}});
    return *this;
}
WorldBuilder& WorldBuilder::appBundle(std::string path, std::optional<std::string> bundleIdentifier,
                                      SimInfoListState infoList) {
    scenario_.disk.push_back(
        SimDiskEntrySpec{std::move(path), SimDiskEntryKind::app, std::move(bundleIdentifier), infoList, {}});
    return *this;
}
// For i from 0 to count - 1 it adds an app bundle with the default information list state; with
// folder "/Applications", prefix "App" and identifierPrefix "com.test." the entry for i = 7 is
// "/Applications/App0007.app" identified "com.test.0007".
WorldBuilder& WorldBuilder::appBundles(const std::string& folder, int count, const std::string& prefix,
                                       const std::string& identifierPrefix) {
    for (int i = 0; i < count; ++i) {
        char number[16];
        // "%04d" pads to four digits; from 10000 the number simply gets longer, and sixteen bytes
        // hold any int with its terminator.
        std::snprintf(number, sizeof number, "%04d", i);
        appBundle(folder + "/" + prefix + number + ".app", identifierPrefix + number);
    }
    return *this;
}

}  // namespace ombrix::testing
