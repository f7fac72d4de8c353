// The divider's side of the peek: what the peek it hands out reads and writes of its state.
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

// Copies into the peek's services only the environment members the peek uses: the flags go through
// the constructor and the rest are assigned one by one.
SeparatorPeek::Services SeparatorMechanism::peekServices(const Environment& env) {
    SeparatorPeek::Services services(env.flags);
    services.program = env.program;
    services.drag = env.drag;
    services.windowList = env.windowList;
    services.geometry = env.geometry;
    services.readBarLayout = env.readBarLayout;
    services.windowOwnerConnection = env.windowOwnerConnection;
    services.pointerLocation = env.pointerLocation;
    return services;
}

// Gives nothing if a stop is latched, the divider is not expanded, nothing is held, there is no
// bar, or the held target hides a different set than the given target. Otherwise it opens a new
// generation under the lock.
std::optional<SeparatorPeek::Start> SeparatorMechanism::beginPeek(const HidingTarget& target) {
    std::lock_guard lock(mutex_);
    if (state_.stopLatched || !state_.isExpanded || !state_.held || !state_.bar ||
        SeparatorPolicy::hiddenSet(state_.held->hiddenKeys()) !=
            SeparatorPolicy::hiddenSet(target.hiddenKeys())) {
        return std::nullopt;
    }
    // The new generation turns the calls of any earlier run into no-ops, since whileCurrent,
    // storePeekRead and endPeek all check it.
    ++state_.generation;
    state_.applyInFlight = true;
    SeparatorPeek::Start start;
    start.generation = state_.generation;
    start.bar = state_.bar;
    start.lastRead = state_.memory.lastRead();
    // The last read is trusted only if no bar change has been noted at or after it.
    start.trustsLastRead = !state_.memory.barChangedSinceRead();
    start.pins = state_.memory.pinsAndCandidates();
    start.unreachable = state_.memory.unreachable();
    start.narrowingOff = state_.memory.narrowingOff();
    return start;
}

// A stale generation leaves applyInFlight alone, because a newer run now owns the flag.
void SeparatorMechanism::endPeek(uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation == state_.generation) {
        state_.applyInFlight = false;
    }
}

// Runs the write under the state lock only while the generation is current and no stop is latched.
// It returns whether the write ran.
bool SeparatorMechanism::whileCurrent(uint64_t generation, const std::function<void()>& write) {
    std::lock_guard lock(mutex_);
    if (generation != state_.generation || state_.stopLatched) {
        return false;
    }
    write();
    return true;
}

void SeparatorMechanism::storePeekRead(uint64_t generation, const BarLayoutRead& read, Instant at) {
    std::lock_guard lock(mutex_);
    if (generation == state_.generation) {
        state_.memory.noteRead(read, at);
    }
}

// The menus are read only when the owner has an app, using that app's pid. Otherwise the answer
// carries only the notches.
SeparatorPeek::MenusAndNotches SeparatorMechanism::menusAndNotches() const {
    const MenuBarOwnerReader::Owner owner = owners_.ownerAndNotches();
    SeparatorPeek::MenusAndNotches answer;
    answer.notches = owner.notches;
    if (owner.app) {
        answer.menus = owners_.menus(MenuBarOwnerReader::identity(*owner.app).pid);
    }
    return answer;
}

}  // namespace ombrix
