// A scenario: the description of one simulated Mac, read from JSON or built by test builders.
//
// A scenario is a plain value. `SimWorld` starts from one; nothing reads it afterwards. The JSON form is
// documented in SCENARIO.md beside this file. Reading never throws: a malformed file gives a reason.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/appearance.h"
#include "platform/os_version.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/property_list.h"
#include "sim/sim_system_settings.h"

namespace ombrix {

// One display. Its origin is in window-server coordinates; the first display sits at (0, 0).
struct SimDisplaySpec {
    std::optional<uint32_t> displayID;  // assigned 1, 2, ... in order when absent
    Point origin;
    Size size{1440, 900};
    double scale = 2;
    // The width of the camera housing at the top centre, in points; none without one.
    std::optional<double> notchWidth;
    bool mirrored = false;
    // The desktop picture: the simulated Mac paints a sample landscape into a picture file at this
    // absolute path and shows it on the display; none shows the default gradient without a file.
    std::optional<std::string> desktopPicture;

    bool operator==(const SimDisplaySpec&) const = default;
};

// A picture: a built-in symbol by name ("wifi", "battery.75", "cloud.sun", ...), or a PNG file.
struct SimPictureSpec {
    std::string symbol;
    std::filesystem::path pngPath;
    // The PNG file's picture, read with the scenario (a file that cannot be read or decoded refuses the
    // scenario); builders may leave it out, and the world then reads `pngPath` itself.
    std::shared_ptr<const Image> png;
    bool isTemplate = true;

    bool operator==(const SimPictureSpec&) const = default;
};

// One status item of one process.
struct SimItemSpec {
    // The autosave name; the item's preferred position is kept under it. "Item-<index>" when empty.
    std::string autosaveName;
    // "AXIdentifier"; none when the app gives none.
    std::optional<std::string> identifier;
    std::string title;        // drawn when there is no picture; also "AXTitle"
    std::string description;  // "AXDescription"
    std::string help;         // "AXHelp"
    // A fixed length in points, or `kVariableLength` to be as wide as the title or picture.
    double length = kVariableLength;
    SimPictureSpec picture;
    // What a click opens: a menu with these entries (empty: an empty menu).
    std::vector<std::string> menu;
    // The menu closes by itself this long after it opened (a menu whose app takes it down, a timed
    // popover); zero: it stays open, for minutes if need be, until the person closes it.
    Duration menuClosesAfter{0};
    // A slow app: its menu shows this long after the press or click (zero: at once).
    Duration menuDelay{0};
    // Items with the same group name sit under one "AXGroup" in the app's extras menu bar.
    std::optional<std::string> group;
    // Accessibility action names; the default offers "AXPress" and "AXShowMenu".
    std::vector<std::string> actions{"AXPress", "AXShowMenu"};
    bool visible = true;
    // A stored preferred position (distance from the bar's right end); none lets macOS place it.
    std::optional<double> preferredPosition;
    // How the app reports the item's frame through Accessibility: after the drawn window moves, the
    // reported frame keeps the old place this long; and it may lie off the drawn window by an offset.
    Duration reportedFrameLag{0};
    Point reportedFrameOffset;
    // macOS keeps a pinned item on screen beside Control Center and the clock whenever its place would
    // push it off the bar; a fixed one sits there always and no drag moves it; one kept out of the bar
    // has a window with an empty frame that is never drawn.
    bool pinned = false;
    bool fixed = false;
    bool keptOutOfBar = false;

    static constexpr double kVariableLength = -1;

    bool operator==(const SimItemSpec&) const = default;
};

// How an app answers Accessibility messages.
struct SimAccessibilitySpec {
    Duration latency{0};                               // every message costs this much
    std::map<std::string, Duration> attributeLatency;  // per attribute, instead of `latency`
    bool hung = false;                                 // never answers
    bool hasExtrasMenuBar = true;                      // false: "AXExtrasMenuBar" answers no value
    // "AXPress" and "AXShowMenu" return this long after the menu opened (an app busy in its handler).
    Duration pressReturnsAfter{0};

    bool operator==(const SimAccessibilitySpec&) const = default;
};

enum class SimAppKind { regular, agent, background };

// A global hot key an app holds while it runs: a key code and Carbon modifier bits.
struct SimHotKeySpec {
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
    // True: the app holds it for itself and takes its presses; false: shared.
    bool exclusive = true;

    bool operator==(const SimHotKeySpec&) const = default;
};

// How an app's bundle is signed.
struct SimSignatureSpec {
    bool isSigned = true;
    std::optional<std::string> identifier;  // the bundle identifier when absent
    std::optional<std::string> team{"EXAMPLE123"};
    bool isValid = true;  // false: the signature is broken

    bool operator==(const SimSignatureSpec&) const = default;
};

// Whether the bundle's information list can be read.
enum class SimInfoListState { present, missing, unreadable };

// An app: a process of the simulated Mac, running at the start or launched later.
struct SimAppSpec {
    std::optional<std::string> bundleIdentifier;
    std::string name;
    std::string bundlePath;      // "/Applications/Name.app" when empty
    std::string executablePath;  // "<bundle>/Contents/MacOS/<name>" when empty
    SimAppKind kind = SimAppKind::regular;
    bool running = true;             // running when the world starts
    std::optional<pid_t> pid;        // a chosen pid; the world picks one when absent
    std::vector<std::string> menus;  // the menu titles when it owns the menu bar
    std::vector<SimItemSpec> items;
    SimAccessibilitySpec accessibility;
    SimSignatureSpec signature;
    SimInfoListState infoList = SimInfoListState::present;
    // When the app launched, as the workspace reports it: the world's clock at its launch when absent.
    std::optional<Date> launchDate;
    // False: the workspace reports no launch date for it.
    bool reportsLaunchDate = true;
    // The bundle's icon, as the Finder and the Dock draw it: a built-in symbol on a tile, or a PNG file;
    // with neither, a tile of its own colour with the first letter of its name.
    SimPictureSpec icon;
    // The badge on its Dock tile when the world starts (an app with a Dock tile only); none: no badge.
    std::optional<std::string> dockBadge;
    // The global hot keys it registers when it launches.
    std::vector<SimHotKeySpec> hotKeys;

    bool operator==(const SimAppSpec&) const = default;
};

// What an entry on the simulated disk is.
enum class SimDiskEntryKind {
    folder,   // a plain folder
    app,      // an app bundle: a package with "Contents/Info.plist"
    package,  // another folder the Finder shows as one file
    file,     // a plain file
};

// An entry on the simulated disk beside the bundles of the scenario's apps, which lie on it anyway.
// Folders along its path are made as needed.
struct SimDiskEntrySpec {
    std::string path;  // absolute; "~/" is the home folder
    SimDiskEntryKind kind = SimDiskEntryKind::folder;
    // For an app: its information list's identifier (none: the list has no identifier) and state.
    std::optional<std::string> bundleIdentifier;
    SimInfoListState infoList = SimInfoListState::present;
    // For a file in the home: its bytes, read from the file the scenario names beside it ("source").
    std::optional<std::string> contents;

    bool operator==(const SimDiskEntrySpec&) const = default;
};

// A value in another app's preferences domain.
struct SimDomainValue {
    std::string domain;
    std::string key;
    PropertyListValue value;
    bool currentHost = false;  // kept for the current host only (read with the current-host form)

    bool operator==(const SimDomainValue&) const = default;
};

// The program's own process.
struct SimOwnProcessSpec {
    std::optional<std::string> bundleIdentifier{"com.velmorn.ombrix"};
    std::string name = "Ombrix";
    std::string bundlePath = "/Applications/Ombrix.app";
    std::optional<pid_t> pid;
    // The update feed's address and the update signing key in the information list; none leaves the
    // entry out.
    std::optional<std::string> updateFeed;
    std::optional<std::string> updateKey;
    // What the program's own defaults domain holds before it first runs (a Mac that ran it before).
    PropertyListDictionary defaults;
    // The bytes its defaults file holds instead, as they lie on the disk before it first runs (a file a
    // crash or another program damaged); none: the file `defaults` makes.
    std::optional<std::string> defaultsFile;

    // The preferences domain its defaults live in: its bundle identifier, or the program's usual one
    // when it runs without one.
    std::string defaultsDomain() const { return bundleIdentifier.value_or("com.velmorn.ombrix"); }

    bool operator==(const SimOwnProcessSpec&) const = default;
};

struct SimScenario {
    // What a scenario file may hold. Reading refuses anything beyond, with the reason; builders in tests
    // are trusted.
    //
    // The system runs on macOS 15 and later.
    static constexpr int kLowestMajorVersion = 15;
    // Pids a scenario may choose: below are the system's own processes (the window server, the Dock,
    // Finder, ...); above, macOS has no pids.
    static constexpr int64_t kLowestChosenPID = 500;
    static constexpr int64_t kHighestChosenPID = 99998;
    // Display origins, in points either way from the main display: room for any arrangement of real
    // displays, and far inside what the compositor's pixel arithmetic holds.
    static constexpr double kMaxDisplayCoordinate = 100000;
    // The longest status item: as long as the system's own divider gets when it hides icons.
    static constexpr double kMaxItemLength = 10000;
    // The farthest stored preferred position from the bar's right end.
    static constexpr double kMaxItemPosition = 100000;
    // The slowest Accessibility answer: far beyond any messaging timeout (an app that never answers is
    // "hung").
    static constexpr double kMaxLatencySeconds = 3600;
    // Apps lag a few hundred milliseconds behind a move; ten seconds is far beyond any.
    static constexpr Duration kMaxReportedFrameLag = std::chrono::seconds(10);
    // An hour is far beyond any menu that closes by itself.
    static constexpr Duration kMaxMenuOpenTime = std::chrono::hours(1);
    static constexpr Duration kMaxMenuDelay = std::chrono::seconds(60);
    // Far beyond a real Mac: a few hundred apps, a hundred or so status items, a handful of displays.
    static constexpr std::size_t kMaxApps = 2000;
    static constexpr std::size_t kMaxItems = 10000;
    static constexpr std::size_t kMaxDisplays = 64;
    // The person's home folder, where a path starting "~/" lies: one fixed path in every world, so
    // nothing the system sees or stores depends on where the host keeps the world's files.
    static constexpr const char* kHomeFolder = "/Users/person";

    OSVersion version{26, 1, 0};
    std::vector<SimDisplaySpec> displays{SimDisplaySpec{}};
    // "Displays have separate Spaces": every display has a menu bar; off, only the first has one.
    bool screensHaveSeparateSpaces = true;
    // The front app (owner of the menu bar) by bundle identifier or name; Finder when absent. A scenario
    // file may name Finder or a running regular app of its own.
    std::optional<std::string> frontApp;
    // The appearance the person chose in System Settings: light (aqua) or dark (dark aqua).
    AppearanceName appearance = AppearanceName::aqua;
    // Everything the person set in System Settings that the scenario gives (the appearance too); what is
    // left out is as a Mac ships: English, light, the blue accent, every accessibility option off.
    SimSystemSettings systemSettings;
    SimOwnProcessSpec own;
    std::vector<SimAppSpec> apps;
    // Extra items of the system (Wi-Fi, battery, Spotlight, ...). Control Center and the clock always exist.
    std::vector<SimItemSpec> systemItems;
    std::vector<SimDomainValue> domains;
    // Symbolic links on the simulated disk: link path -> target (absolute, or relative to the link's
    // folder). "~/" at the start of either is the home folder.
    std::map<std::string, std::string> symbolicLinks;
    // Folders, bundles and files on the simulated disk besides the apps' bundles.
    std::vector<SimDiskEntrySpec> disk;
    bool accessibilityTrusted = true;
    bool screenCaptureAllowed = true;
    bool postEventAllowed = true;
    // How long the bar keeps moving from the start, as a bar that never settles does, before it holds where
    // it was; zero: it holds from the start. At most `kMaxLatencySeconds`.
    Duration barMovesFor{0};
    // The keyboard layout the person chose (`SimKeyboardLayouts` names them).
    std::string keyboardLayout = "us";
    // What `CopySymbolicHotKeys` answers: a status (non-zero: the call fails and gives no array) and
    // the array of the system's own shortcuts, taken as given (none: no array).
    int32_t symbolicHotKeysStatus = 0;
    std::optional<PropertyListValue> symbolicHotKeys = typicalSymbolicHotKeys();

    bool operator==(const SimScenario&) const = default;

    // The system shortcuts of a Mac as it ships: Spotlight, input sources, screenshots, Mission Control
    // and the desktop, some on Fn keys, one switched off.
    static PropertyListValue typicalSymbolicHotKeys();

    // Parses the JSON form. PNG paths are resolved against `baseFolder`.
    static std::variant<SimScenario, std::string> parse(std::string_view json,
                                                        const std::filesystem::path& baseFolder = {});
    static std::variant<SimScenario, std::string> load(const std::filesystem::path& file);
    // The scenario in the resources folder (resources/scenarios/default.json).
    static std::filesystem::path defaultScenarioPath();
};

}  // namespace ombrix
