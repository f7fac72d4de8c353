/*
 * Reads the Dock's application tiles and their badges over Accessibility, and tests whether a
 * display is mirrored. walk takes the first child of the Dock application whose role is a list and
 * reads four attributes of each of its tiles in one request. It keeps application tiles that have
 * a file bundle URL and names each by its owner through the grouping cache, filling the cache on a
 * miss. reading turns a running flag and a status label into a DockReading for both walk and
 * readBadges, which re-reads only those two attributes of elements a walk kept.
 */
#include "notifications/dock_reader.h"

#include "menubar/app_identity.h"
#include "platform/displays.h"
#include "runtime/clock.h"
#include "runtime/file_url.h"
#include "runtime/runtime.h"
#include "runtime/standardised_path.h"

namespace ombrix::DockReader {

namespace {

constexpr float kMessagingTimeout = 0.25f;
constexpr const char* kURL = "AXURL";
constexpr const char* kRunning = "AXIsApplicationRunning";
constexpr const char* kStatusLabel = "AXStatusLabel";
constexpr const char* kList = "AXList";
constexpr const char* kApplicationDockItem = "AXApplicationDockItem";

// Elapsed microseconds on the runtime clock, reported as the timing of a walk or a badge re-read.
int64_t microsecondsSince(Instant start) {
    const Duration elapsed = Runtime::current().clock().now() - start;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

// Null for any outcome other than a value.
const AXObject* valueOf(const AXRead& read) {
    const auto* value = std::get_if<AXRead::Value>(&read.outcome);
    return value ? &value->object : nullptr;
}

// The standardized path of a "file://" URL; none for another kind of URL or a malformed one.
std::optional<std::string> filePath(const std::string& url) {
    std::optional<std::string> path = filePathOfURL(url);
    return path ? std::optional(standardisedPath(*path)) : std::nullopt;
}

}  // namespace

std::optional<Walk> walk(const Services& services, pid_t dockPID, GroupingCache groupingCache) {
    Accessibility& ax = *services.accessibility;
    if (!ax.isProcessTrusted()) {
        return std::nullopt;
    }
    const Instant start = Runtime::current().clock().now();
    const AXElement app(services.accessibility, ax.createApplication(dockPID));
    ax.setMessagingTimeout(app.raw(), kMessagingTimeout);

    // A failed children read yields none; the error itself is not used.
    auto [children, childrenError] = app.elements(AXAttribute::children);
    if (!children) {
        return std::nullopt;
    }
    std::optional<AXElement> list;
    for (const AXUIElement& child : *children) {
        AXElement element(services.accessibility, child);
        // Only the first child with the list role is used; the others are not examined.
        if (element.string(AXAttribute::role) == kList) {
            list = std::move(element);
            break;
        }
    }
    if (!list) {
        return std::nullopt;
    }
    ax.setMessagingTimeout(list->raw(), kMessagingTimeout);
    auto [tiles, tilesError] = list->elements(AXAttribute::children);
    if (!tiles) {
        return std::nullopt;
    }

    Walk result;
    for (const AXUIElement& raw : *tiles) {
        AXElement tile(services.accessibility, raw);
        ax.setMessagingTimeout(raw, kMessagingTimeout);
        // The order fixes the indexes used below: 0 subrole, 1 URL, 2 running flag, 3 status
        // label.
        auto [reads, readError] = tile.read({AXAttribute::subrole, kURL, kRunning, kStatusLabel});
        // A failed request or a failed subrole read counts as unreadable; failures of the other
        // attributes are handled one by one below.
        if (!reads || std::holds_alternative<AXRead::Failed>((*reads)[0].outcome)) {
            ++result.unreadable;
            continue;
        }
        const AXObject* subrole = valueOf((*reads)[0]);
        // Tiles of any other subrole, or with no subrole value, are skipped without being counted.
        if (!subrole || subrole->asString() != kApplicationDockItem) {
            continue;
        }
        const AXObject* url = valueOf((*reads)[1]);
        // A missing URL, a URL of another kind or a malformed one all count as tilesWithoutURL.
        std::optional<std::string> path = url && url->asURL() ? filePath(*url->asURL()) : std::nullopt;
        if (!path) {
            ++result.tilesWithoutURL;
            continue;
        }
        // The cache is keyed by standardized path, so each bundle's identity is computed once
        // across walks that pass the cache back in.
        auto cached = groupingCache.find(*path);
        if (cached == groupingCache.end()) {
            const AppIdentity identity = AppIdentity::make(*services.bundles, *services.fileSystem, *path,
                                                           std::nullopt, std::nullopt, std::nullopt);
            cached = groupingCache.emplace(*path, identity.ownerID()).first;
        }
        // The element is moved into the tile so readBadges can read it again without a new walk.
        result.tiles.push_back(Tile{std::move(tile), cached->second, reading((*reads)[2], (*reads)[3])});
    }
    // Returning none here keeps Walk.tiles non-empty; the entries this walk added to the cache are
    // not returned either.
    if (result.tiles.empty()) {
        return std::nullopt;
    }
    result.groupingCache = std::move(groupingCache);
    result.microseconds = microsecondsSince(start);
    return result;
}

BadgeReadings readBadges(const std::vector<AXElement>& elements) {
    const Instant start = Runtime::current().clock().now();
    BadgeReadings result;
    for (const AXElement& element : elements) {
        element.accessibility()->setMessagingTimeout(element.raw(), kMessagingTimeout);
        auto [reads, error] = element.read({kRunning, kStatusLabel});
        // A failed request still adds one unreadable reading, so readings stay aligned one to one
        // with the elements.
        DockReading one = reads ? reading((*reads)[0], (*reads)[1]) : DockReading::unreadable();
        result.anyUnreadable = result.anyUnreadable || one.kind == DockReading::Kind::unreadable;
        result.readings.push_back(one);
    }
    result.microseconds = microsecondsSince(start);
    return result;
}

DockReading reading(const AXRead& running, const AXRead& label) {
    // Checked before the label, so a tile whose app does not run is noTile even when its label
    // read failed.
    if (const AXObject* flag = valueOf(running); flag && flag->asBool() == false) {
        return DockReading::noTile();
    }
    if (std::holds_alternative<AXRead::Failed>(label.outcome)) {
        return DockReading::unreadable();
    }
    const AXObject* text = valueOf(label);
    // A label with no value is a tile without a badge.
    if (!text) {
        return DockReading::tile(std::nullopt);
    }
    const std::optional<std::string> string = text->asString();
    // A label that is not a string passes none to fromLabel, which returns none: a tile without a
    // badge.
    return DockReading::tile(
        DockBadge::fromLabel(string ? std::optional<std::string_view>(*string) : std::nullopt));
}

bool isDisplayMirrored(const Displays& displays) {
    const std::optional<std::vector<DisplayID>> list = displays.activeDisplayList();
    if (!list) {
        return false;
    }
    for (DisplayID display : *list) {
        // Stops at the first display found in a mirror set.
        if (displays.isInMirrorSet(display)) {
            return true;
        }
    }
    return false;
}

}  // namespace ombrix::DockReader
