// The simulated Mac's macOS 27 restriction service and process activities: one part of `SimModel`.
//
// Assertions go through created, activating, live and ended. An activation's completion comes later on
// the main loop (the simulated framework's thread), after the delay the switches give, or never. The
// newest live assertion governs what the menu bar agent draws; an ended one keeps governing for the
// redraw delay. Everything here is guarded by the model's lock; completions are called outside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/restriction_framework.h"
#include "runtime/clock.h"
#include "sim/sim_restriction_switches.h"
#include "sim/sim_status_items_model.h"

namespace ombrix {

class SimModel;

class SimRestrictionModel {
public:
    struct Assertion {
        enum class State { created, activating, live, ended };

        uint64_t id = 0;
        State state = State::created;
        std::set<int64_t> systemItems;
        std::set<std::string> bundleIDs;  // lowercased
        std::vector<std::string> bundleIdentifiers;
        std::optional<Instant> endedAt;  // set when a live assertion ends: its icons come back later
        bool awaitingCompletion = false;
    };

    explicit SimRestrictionModel(SimModel& model) : model_(model) {}
    SimRestrictionModel(const SimRestrictionModel&) = delete;
    SimRestrictionModel& operator=(const SimRestrictionModel&) = delete;

    // Whether the agent leaves `item` out because a restriction governs the bar.
    bool withholdsLocked(const SimStatusItemsModel::Item& item) const;
    // The agent redraws: its layout and the screen change, and apps the governing restriction newly
    // allows begin their wait to be drawn.
    void redrawLocked();
    std::vector<SimAssertionView> liveAssertionsLocked() const;
    // Forgets ended assertions that no longer govern and expect no completion.
    void pruneLocked();
    // A live assertion ends now: the late drawers it allowed stay drawn for their linger from now. The
    // longest linger, none when it allowed no late drawer.
    std::optional<Duration> noteEndedLocked(const Assertion& assertion, Instant now);

    // ======== State (guarded by the model's lock) ========
    SimRestrictionSwitches switches;
    std::map<uint64_t, Assertion> assertions;
    uint64_t nextAssertionID = 1;
    std::map<uint64_t, SimActivityView> activities;
    // The "late drawer" persona: by lowercased bundle identifier, how long the agent still draws the
    // app's icons after the restriction that allowed them ended, and until when it does so now.
    std::map<std::string, Duration> lateDrawers;
    std::map<std::string, Instant> drawnUntil;
    uint64_t nextActivity = 1;
    // What the last governing restriction allowed (none: nothing restricted, every app drawn), and since
    // when each app allowed after being held back waits to be drawn (lower-cased bundle identifiers).
    std::optional<std::set<std::string>> lastAllowed;
    std::map<std::string, Instant> allowedSince;

private:
    const Assertion* governingLocked() const;
    // Whether an app's own drawing holds its icon back now: never drawn, or still waiting since it was
    // allowed (`restricted`: by a restriction that governs the bar; else by the end of restrictions).
    bool drawsLaterLocked(const std::string& bundleID, bool restricted) const;
    void noteGoverningLocked();
    // Lays the bar out again once the agent draws an app it has just allowed (never for one it never
    // draws).
    void relayoutOnceDrawnLocked(const std::string& bundleID);

    SimModel& model_;
};

}  // namespace ombrix
