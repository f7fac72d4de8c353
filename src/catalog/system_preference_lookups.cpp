/*
 * Formats property list values as text in the platform's object description style, and uses that
 * text to report another app's visibility setting. It also looks up running apps by bundle
 * identifier to give one pid for each process owning a system item unit. Nothing is cached, so
 * each call asks the preferences and workspace services afresh. Containers are formatted
 * recursively, and only the first line of each nested value gets the four-space indent.
 */
#include "catalog/system_preference_lookups.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include <fmt/format.h>

namespace ombrix {

namespace {

constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";

// A real as a number object prints it: the shortest digits that read back to the same value.
std::string realDescription(double value) {
    // NaN and the infinities get their own words; every other value goes through fmt's default
    // format, so 0.1 prints as 0.1.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    return fmt::format("{}", value);
}

// A date as a date object prints it: "2026-01-15 09:00:00 +0000".
std::string dateDescription(Date date) {
    // Flooring before the cast rounds fractional times before 1970 downward: -0.5 seconds becomes
    // -1, giving 1969-12-31 23:59:59 rather than 1970-01-01 00:00:00.
    auto secondsSince1970 = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm utc{};
    gmtime_r(&secondsSince1970, &utc);
    // A four-digit year gives 25 characters, within the 32-byte buffer; the zone is literal
    // because `gmtime_r` yields UTC.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

}  // namespace

std::string preferenceValueDescription(const PropertyListValue& value) {
    struct Describe {
        // A stored Boolean comes back as a number: 1 or 0.
        std::string operator()(bool v) const { return v ? "1" : "0"; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return realDescription(v); }
        std::string operator()(const std::string& v) const { return v; }
        // Each byte becomes two lowercase hex digits with no separators: bytes 0x01 and 0xAB give
        // "{length = 2, bytes = 0x01ab}".
        std::string operator()(const Data& v) const {
            std::string hex;
            for (uint8_t byte : v) {
                hex += fmt::format("{:02x}", byte);
            }
            return fmt::format("{{length = {}, bytes = 0x{}}}", v.size(), hex);
        }
        std::string operator()(Date v) const { return dateDescription(v); }
        std::string operator()(const PropertyListArray& v) const {
            std::string text = "(\n";
            for (std::size_t i = 0; i < v.size(); ++i) {
                // A comma and newline follow each element except the last, which gets a newline
                // alone.
                text += "    " + preferenceValueDescription(v[i]) + (i + 1 < v.size() ? ",\n" : "\n");
            }
            return text + ")";
        }
        std::string operator()(const PropertyListDictionary& v) const {
            std::string text = "{\n";
            for (const auto& [key, entry] : v) {
                // Keys are written bare, and each entry ends with a semicolon; entries come in the
                // dictionary's iteration order.
                text += "    " + key + " = " + preferenceValueDescription(entry) + ";\n";
            }
            return text + "}";
        }
    };
    return std::visit(Describe{}, value.storage());
}

std::string systemPreferenceValue(PreferencesDomains& domains,
                                  const SystemItemUnits::VisibilityDefault& value) {
    // Another process writes these domains; only a synchronised read sees its latest value.
    domains.synchronize(value.domain);
    std::optional<PropertyListValue> stored = domains.copyValue(
        value.key, value.domain, value.byHost ? PreferencesHost::currentHost : PreferencesHost::anyHost);
    // An absent key gives `kMissingPreferenceValue`, which `settingState` reads as having no
    // setting.
    return stored ? preferenceValueDescription(*stored) : kMissingPreferenceValue;
}

pid_t lowestRunningPID(const Workspace& workspace, const std::string& bundleID) {
    // 0 means none found, so the first live pid always replaces it.
    pid_t lowest = 0;
    for (const RunningApplicationRef& app : workspace.runningApplications(bundleID)) {
        if (!app || app->isTerminated()) {
            continue;
        }
        pid_t pid = app->processIdentifier();
        if (lowest == 0 || pid < lowest) {
            lowest = pid;
        }
    }
    return lowest;
}

std::vector<pid_t> systemItemOwnerPIDs(const Workspace& workspace, const std::string& unitID,
                                       const OSVersionFlags& flags) {
    std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(unitID);
    if (!unit) {
        return {};
    }
    // The macOS 27 owner applies only when the release draws system items in the agent and the
    // unit names such an owner.
    std::string owner =
        flags.drawsSystemItemsInMenuBarAgent() && unit->owner27 ? *unit->owner27 : unit->ownerBelow27;
    std::vector<std::string> owners{owner};
    // Where Control Center hosts the status windows, it hosts those of other owners' system items too.
    if (!flags.appsOwnStatusWindows() && owner != kControlCenterBundleID) {
        owners.emplace_back(kControlCenterBundleID);
    }
    std::vector<pid_t> pids;
    for (const std::string& bundleID : owners) {
        pids.push_back(lowestRunningPID(workspace, bundleID));
    }
    return pids;
}

}  // namespace ombrix
