// DockReader: reads the Dock's application tiles through Accessibility: a full walk that finds every
// tile with its owner and badge, a cheaper re-read of the badges of tiles already found, and whether a
// display is mirrored.
//
// Keeps no state: the cache of owners by bundle path goes in and comes back with the walk. The walk and
// the re-read block on Accessibility messaging (at most 0.25 s per message) and run off the main thread;
// the mirrored-display test is cheap and runs on the caller's thread.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/ax_element.h"
#include "notifications/dock_reading.h"

namespace ombrix {

class Bundles;
class Displays;
class FileSystem;

namespace DockReader {

// One application tile of the Dock.
struct Tile {
    AXElement element;       // kept so that later reads go straight to it
    std::string groupingID;  // the owner identifier of the tile's app
    DockReading reading;
};

// Owner identifiers by standardized bundle path.
using GroupingCache = std::map<std::string, std::string>;

struct Walk {
    std::vector<Tile> tiles;  // in the Dock's order; never empty
    int tilesWithoutURL = 0;  // application tiles without a readable bundle URL
    int unreadable = 0;       // tiles whose attributes could not be read
    int64_t microseconds = 0;
    GroupingCache groupingCache;  // the cache passed in, with the owners this walk found
};

struct BadgeReadings {
    std::vector<DockReading> readings;  // one per element, in the order given
    bool anyUnreadable = false;
    int64_t microseconds = 0;
};

// What the walk needs of the platform: Accessibility, and bundles and files to name a tile's owner.
struct Services {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<Bundles> bundles;
    std::shared_ptr<FileSystem> fileSystem;
};

// Every application tile of the Dock process `dockPID`; none without Accessibility trust, when the
// Dock's tile list cannot be found or read, or when it holds no application tile.
std::optional<Walk> walk(const Services& services, pid_t dockPID, GroupingCache groupingCache);

// The badges of tiles found by an earlier walk.
BadgeReadings readBadges(const std::vector<AXElement>& elements);

// One tile from its "AXIsApplicationRunning" and "AXStatusLabel" reads. A running flag that is missing,
// failed or not a Boolean counts as running.
DockReading reading(const AXRead& running, const AXRead& label);

// Whether any active display is in a mirror set; false when the display list cannot be read.
bool isDisplayMirrored(const Displays& displays);

}  // namespace DockReader

}  // namespace ombrix
