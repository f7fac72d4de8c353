// Global hot keys in the simulated Mac: one part of `SimModel`.
//
// The program installs one press handler and registers combinations of a key code and Carbon modifier
// bits; other apps of the world may hold combinations too, exclusively or shared. A key pressed by the
// person with the modifiers held goes, as on macOS, to an app holding that combination exclusively,
// else to the program's registration, whose handler is called on the main loop; a press taken by a hot
// key goes no further. While the program has pushed the symbolic hot-key mode no hot key of any app
// acts: the key goes on to the focused field. It also keeps what the system's own shortcuts are
// (`CopySymbolicHotKeys`) and which keyboard layout is current. Everything here is guarded by the model's
// lock.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/symbolic_hot_keys.h"
#include "runtime/property_list.h"

namespace ombrix {

class SimModel;

class SimHotKeysModel {
public:
    struct Registration {
        uint32_t keyCode = 0;
        uint32_t modifiers = 0;
        EventHotKeyID id;
        bool exclusive = false;
    };

    // A combination another app of the world holds.
    struct ForeignHolding {
        uint32_t keyCode = 0;
        uint32_t modifiers = 0;
        bool exclusive = true;
        // The app of the scenario that holds it while it runs; none: held for the whole run.
        std::optional<pid_t> pid;
        std::string holder = "another app";
    };

    explicit SimHotKeysModel(SimModel& model) : model_(model) {}
    SimHotKeysModel(const SimHotKeysModel&) = delete;
    SimHotKeysModel& operator=(const SimHotKeysModel&) = delete;

    // The Carbon modifier bits of key-event modifier flags (⌘ 0x100, ⇧ 0x200, ⌥ 0x800, ⌃ 0x1000).
    static uint32_t carbonModifiers(uint64_t modifierFlags);

    OSStatus installLocked(HotKeys::PressHandler handler);
    HotKeyRegistrationResult registerLocked(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id,
                                            uint32_t options);
    OSStatus unregisterLocked(HotKeyRef ref);
    // The person presses `keyCode` with `modifierFlags` held. True when a hot key took the press; the
    // program's handler, when the press is its own, is called on the main loop.
    bool pressLocked(uint32_t keyCode, uint64_t modifierFlags);

    // `PushSymbolicHotKeyMode` and `PopSymbolicHotKeyMode`; popping an unknown token changes nothing.
    SymbolicHotKeyModeToken pushModeLocked(uint32_t mode);
    void popModeLocked(SymbolicHotKeyModeToken token);
    // The program's process ended: macOS pops whatever it left pushed.
    void ownProcessEndedLocked() { pushedModes.clear(); }
    bool hotKeysDisabledLocked() const { return !pushedModes.empty(); }

    // ======== State (guarded by the model's lock) ========
    std::optional<HotKeys::PressHandler> handler;
    // What the next handler installation answers (a switch for tests); 0 installs it.
    OSStatus installStatus = HotKeyStatus::noErr;
    std::map<HotKeyRef, Registration> registrations;
    // Switches: combinations (key code, Carbon modifiers) whose registration macOS refuses with a status
    // (0: it answers success without a reference).
    std::map<std::pair<uint32_t, uint32_t>, OSStatus> refusals;
    // Every registration call the program made, for tests that count them.
    int registrationCalls = 0;
    HotKeyRef nextRef = 1;
    std::vector<ForeignHolding> foreign;
    // Presses that reached the program's handler, for reports.
    int deliveredPresses = 0;
    // Presses another app's exclusive holding took, by the holder's name.
    std::map<std::string, int> foreignPresses;
    // What `CopySymbolicHotKeys` answers: its status and the array it gives back (none: no array).
    OSStatus symbolicStatus = HotKeyStatus::noErr;
    std::optional<PropertyListValue> symbolicHotKeys;
    // The symbolic hot-key modes pushed and not yet popped, by token, and how many pushes and pops that
    // changed something there were.
    std::map<SymbolicHotKeyModeToken, uint32_t> pushedModes;
    SymbolicHotKeyModeToken nextModeToken = 1;
    int modePushes = 0;
    int modePops = 0;
    // The name of the current keyboard layout (`SimKeyboardLayouts`).
    std::string keyboardLayout = "us";

private:
    bool heldLocked(uint32_t keyCode, uint32_t modifiers) const;
    // Held by an app that runs (or by the world for the whole run).
    bool isLiveLocked(const ForeignHolding& holding) const;

    SimModel& model_;
};

}  // namespace ombrix
