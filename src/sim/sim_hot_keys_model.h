// Global hot keys in the simulated Mac: one part of `SimModel`.
//
// The program installs one press handler and registers combinations of a key code and Carbon modifier
// bits; other apps of the world may hold combinations too, exclusively or shared. A key pressed by the
// person with the modifiers held goes, as on macOS, to an app holding that combination exclusively,
// else to the program's registration, whose handler is called on the main loop; a press taken by a hot
// key goes no further. Everything here is guarded by the model's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/hot_keys.h"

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

    // ======== State (guarded by the model's lock) ========
    std::optional<HotKeys::PressHandler> handler;
    // What the next handler installation answers (a switch for tests); 0 installs it.
    OSStatus installStatus = HotKeyStatus::noErr;
    std::map<HotKeyRef, Registration> registrations;
    HotKeyRef nextRef = 1;
    std::vector<ForeignHolding> foreign;
    // Presses that reached the program's handler, for reports.
    int deliveredPresses = 0;

private:
    bool heldLocked(uint32_t keyCode, uint32_t modifiers) const;

    SimModel& model_;
};

}  // namespace ombrix
