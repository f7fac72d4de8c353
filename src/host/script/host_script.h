// A script of the person's actions for a headless run.
//
// A script is a JSON object with one array, "actions", played in order on virtual time; the format is
// documented in SCRIPT.md beside this file. Relative screenshot paths are resolved against the folder the
// caller names (a headless run names the report's folder, so a script's pictures land beside its report).
//
// Reading never throws: a malformed script gives the number of the action at fault and why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/color_panel.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/property_list.h"
#include "sim/sim_system_settings.h"

namespace ombrix {

struct HostScript {
    // Where a pointer action happens: a point, or the centre of a status item.
    struct Target {
        std::optional<Point> point;
        std::optional<std::string> item;
        // Just left of the item instead of its centre: where a drop lands an icon on the item's left.
        bool leftOfItem = false;
        // The centre of the element of the program's own windows with this accessibility label (or
        // identifier), in the front-most shown window that has one.
        std::optional<std::string> label = std::nullopt;

        bool operator==(const Target&) const = default;
    };

    struct Advance {
        Duration duration{0};
        bool operator==(const Advance&) const = default;
    };
    struct Launch {
        std::string app;
        bool operator==(const Launch&) const = default;
    };
    struct Quit {
        // None: the program itself, through its application's terminate, as the person's Quit does.
        std::optional<std::string> app;
        bool operator==(const Quit&) const = default;
    };
    struct Activate {
        std::string app;
        bool operator==(const Activate&) const = default;
    };
    struct Move {
        Target to;
        bool operator==(const Move&) const = default;
    };
    struct Click {
        // None: where the pointer is.
        std::optional<Target> at;
        bool rightButton = false;
        uint64_t modifiers = 0;
        bool operator==(const Click&) const = default;
    };
    struct CommandDrag {
        Target from;
        Target to;
        bool operator==(const CommandDrag&) const = default;
    };
    struct Key {
        uint16_t keyCode = 0;
        uint64_t modifiers = 0;
        bool operator==(const Key&) const = default;
    };
    struct HoldAtLaunch {
        uint64_t modifiers = 0;
        bool operator==(const HoldAtLaunch&) const = default;
    };
    struct SetDefault {
        std::string domain;
        std::string key;
        std::optional<PropertyListValue> value;  // none removes the key
        bool currentHost = false;
        bool operator==(const SetDefault&) const = default;
    };
    // The badge of an app's Dock tile, as the app sets it on a notification; none takes it away.
    struct DockBadge {
        std::string bundleIdentifier;
        std::optional<std::string> badge;
        bool operator==(const DockBadge&) const = default;
    };
    // A scheduled check of the program's software updater finds an update of this version.
    struct UpdateFound {
        std::string version;
        bool operator==(const UpdateFound&) const = default;
    };
    // The person clicks the button of this title in the system's front-most alert that has one (a privacy
    // prompt, the update framework's window).
    struct Answer {
        std::string button;
        bool operator==(const Answer&) const = default;
    };
    struct Signal {
        int signal = 0;
        std::optional<std::string> app;  // none: the program itself
        bool operator==(const Signal&) const = default;
    };
    struct Screenshot {
        std::filesystem::path file;
        bool operator==(const Screenshot&) const = default;
    };
    // The world as the run's report would show it at this moment, written as JSON, so a long script can
    // be looked at step by step in one run.
    struct Report {
        std::filesystem::path file;
        bool operator==(const Report&) const = default;
    };
    // The person's choice in the program's open menu: an item by its title, or none to dismiss it.
    struct Choose {
        std::optional<std::string> item;
        // Held as the person chooses, so that an Option alternate stands in for its item.
        uint64_t modifiers = 0;
        bool operator==(const Choose&) const = default;
    };

    // The person types text into the program's key window.
    struct Type {
        std::string text;
        bool operator==(const Type&) const = default;
    };

    // A scroll of the trackpad at a point (none: where the pointer is), by precise deltas in points;
    // positive moves the content down (dy) or right (dx), as the platform's scroll events count.
    struct Scroll {
        std::optional<Target> at;
        double dx = 0;
        double dy = 0;
        bool operator==(const Scroll&) const = default;
    };

    // The person opens the program again after it ended: it starts anew in the same world.
    struct Relaunch {
        bool operator==(const Relaunch&) const = default;
    };

    // The person opens the program again while it runs (from Finder, the Dock or Spotlight).
    struct Reopen {
        bool operator==(const Reopen&) const = default;
    };

    // The person's choice in the program's open file chooser: a file by its path, or none for Cancel.
    struct ChooseFile {
        std::optional<std::string> path;
        bool operator==(const ChooseFile&) const = default;
    };

    // The person's answer to the program's save panel: save under the suggested name in a folder, or none
    // for Cancel.
    struct SaveFile {
        std::optional<std::string> folder;
        bool operator==(const SaveFile&) const = default;
    };

    // The person picks a colour in the shared colour panel: red, green, blue and alpha in a colour space
    // (sRGB unless said; "other" is one that does not convert).
    struct PickColor {
        PanelColor color;
        bool operator==(const PickColor&) const = default;
    };

    // The person changes settings in System Settings (languages, appearance, accent colour, display
    // options): each one given, the others as they were.
    struct SystemSettings {
        SimSystemSettings settings;
        bool operator==(const SystemSettings&) const = default;
    };

    using Action =
        std::variant<Advance, Launch, Quit, Activate, Move, Click, CommandDrag, Key, HoldAtLaunch, SetDefault,
                     Signal, Screenshot, Choose, Type, Scroll, Relaunch, DockBadge, ChooseFile, UpdateFound,
                     SaveFile, Reopen, PickColor, Report, SystemSettings, Answer>;

    struct Error {
        std::optional<std::size_t> actionIndex;  // from 0; none for a fault of the whole file
        std::string message;

        // "action 3: ..." or the message alone.
        std::string text() const;
    };

    std::vector<Action> actions;

    bool operator==(const HostScript&) const = default;

    // Relative screenshot paths are resolved against `outputFolder` (the working directory when empty).
    static std::variant<HostScript, Error> parse(std::string_view json,
                                                 const std::filesystem::path& outputFolder = {});
    static std::variant<HostScript, Error> load(const std::filesystem::path& file,
                                                const std::filesystem::path& outputFolder = {});

    // The modifiers held while the program launches at the start of the run: the `HoldAtLaunch` actions
    // that open the script, before any other action. A later one holds for the next launch after it.
    uint64_t launchModifiers() const;

    // How many actions open the script as `HoldAtLaunch` ones, which the launch at the start takes.
    std::size_t leadingHolds() const;
};

}  // namespace ombrix
