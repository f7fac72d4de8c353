// Plays a `HostScript` against a simulated Mac on virtual time.
//
// Each action acts as the person (or the system around the program) would, then the main loop settles
// before the next one, so whatever the action posted (observers, notifications) has run: only an
// `advance` moves the clock. Pointer actions take window-server points or a status item's centre as the
// world shows it at that moment. The `holdAtLaunch` actions that open the script do nothing here: the run
// holds those modifiers while the program launches, before the script plays. A later one holds its
// modifiers for the next launch of the program (a `relaunch`, or the moved copy opened again), which takes
// them with `takeLaunchModifiers`; a hold that no launch took by the end of the script fails there.
//
// The player stops at the first action that cannot be carried out (an app that is not there, an item
// that does not exist, a drag that starts or ends off screen, a screenshot that cannot be written) and
// says which and why. It also stops, quietly, once `stopRequested` says so: it asks before each action
// and at least every `kAdvanceStep` of virtual time within one. Main thread only; the world, the runtime
// and the compositor outlive the player.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/script/host_script.h"
#include "runtime/json.h"
#include "runtime/virtual_runtime.h"
#include "sim/compositor.h"
#include "sim/sim_world.h"

namespace ombrix {

class ScriptPlayer {
public:
    // How much virtual time an `advance` runs before it asks `stopRequested` again: a long advance takes
    // a while in real time.
    static constexpr Duration kAdvanceStep = seconds(1);

    ScriptPlayer(SimWorld& world, VirtualRuntime& runtime, Compositor& compositor);
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Plays every action in order; none when all of them were carried out, or when it was stopped.
    std::optional<HostScript::Error> play(const HostScript& script);

    // Draws the screen as it is now and writes it as PNG (the folder is created when missing); none on
    // success, else why not.
    std::optional<std::string> writeScreenshot(const std::filesystem::path& file);

    // Every screenshot written so far, in order.
    const std::vector<std::filesystem::path>& screenshots() const { return screenshots_; }

    // Starts the program again in the world once its process ended (the run that started it knows
    // how); none on success, else why not. Unset: a `relaunch` action fails.
    std::function<std::optional<std::string>()> relaunch;

    // The world's report as it stands now, for a `report` action. Unset: a `report` action fails.
    std::function<Json()> report;

    // Whether the run was told to end before the script is done. Unset: never.
    std::function<bool()> stopRequested;

    // The modifiers the person holds for the program's next launch; the launch takes them, so they hold
    // for that one launch only.
    uint64_t takeLaunchModifiers();

private:
    // None on success, else why the action failed.
    std::optional<std::string> perform(const HostScript::Action& action);
    std::optional<Point> resolve(const HostScript::Target& target, std::string& failure) const;

    SimWorld& world_;
    VirtualRuntime& runtime_;
    Compositor& compositor_;
    std::vector<std::filesystem::path> screenshots_;
    // Held for the next launch, and the first action that held them while none took them yet.
    uint64_t heldForNextLaunch_ = 0;
    std::optional<std::size_t> pendingHold_;
};

}  // namespace ombrix
