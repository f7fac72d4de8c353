/*
 * Keeps the simulated hot-key registry and decides who takes a key press. A registration is
 * checked against test refusals first, and then, if it is exclusive, against combinations that are
 * already held. A press is compared in Carbon bits, in this order: pushed symbolic modes block
 * every hot key, then a live exclusive foreign holding, then the program's registrations, then a
 * shared foreign holding.
 */
#include "sim/sim_hot_keys_model.h"

#include <algorithm>

#include "platform/application.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// Carbon's modifier bits.
constexpr uint32_t kCarbonCommand = 0x100;
constexpr uint32_t kCarbonShift = 0x200;
constexpr uint32_t kCarbonOption = 0x800;
constexpr uint32_t kCarbonControl = 0x1000;

}  // namespace

// Only these four modifiers are kept, and every other flag bit is dropped. For example, command
// with shift gives 0x100 | 0x200 = 0x300.
uint32_t SimHotKeysModel::carbonModifiers(uint64_t flags) {
    uint32_t bits = 0;
    if (flags & ModifierFlag::command) {
        bits |= kCarbonCommand;
    }
    if (flags & ModifierFlag::shift) {
        bits |= kCarbonShift;
    }
    if (flags & ModifierFlag::option) {
        bits |= kCarbonOption;
    }
    if (flags & ModifierFlag::control) {
        bits |= kCarbonControl;
    }
    return bits;
}

OSStatus SimHotKeysModel::installLocked(HotKeys::PressHandler pressHandler) {
    // A failing status keeps the handler that was installed before, if there was one.
    if (installStatus != HotKeyStatus::noErr) {
        return installStatus;
    }
    handler = std::move(pressHandler);
    return HotKeyStatus::noErr;
}

bool SimHotKeysModel::isLiveLocked(const ForeignHolding& holding) const {
    // An app's hot keys go when it quits.
    return !holding.pid || model_.processes.processLocked(*holding.pid) != nullptr;
}

bool SimHotKeysModel::heldLocked(uint32_t keyCode, uint32_t modifiers) const {
    // The program's own registrations count whether or not they are exclusive. A foreign holding
    // counts only while it is live.
    const bool own = std::any_of(registrations.begin(), registrations.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
    });
    return own || std::any_of(foreign.begin(), foreign.end(), [&](const ForeignHolding& h) {
               return h.keyCode == keyCode && h.modifiers == modifiers && isLiveLocked(h);
           });
}

HotKeyRegistrationResult SimHotKeysModel::registerLocked(uint32_t keyCode, uint32_t modifiers,
                                                         EventHotKeyID id, uint32_t options) {
    ++registrationCalls;
    // The refusal is checked before the exclusivity test, so it applies even to a free
    // combination. A refusal status of 0 answers success with no reference.
    if (const auto refusal = refusals.find({keyCode, modifiers}); refusal != refusals.end()) {
        return HotKeyRegistrationResult{refusal->second, std::nullopt};
    }
    const bool exclusive = (options & kEventHotKeyExclusive) != 0;
    // macOS refuses an exclusive registration of a combination that any app already holds.
    if (exclusive && heldLocked(keyCode, modifiers)) {
        return HotKeyRegistrationResult{HotKeyStatus::eventHotKeyExistsErr, std::nullopt};
    }
    // References start at 1 and are never reused. An unregistered reference therefore stays
    // invalid.
    const HotKeyRef ref = nextRef++;
    registrations[ref] = Registration{keyCode, modifiers, id, exclusive};
    return HotKeyRegistrationResult{HotKeyStatus::noErr, ref};
}

OSStatus SimHotKeysModel::unregisterLocked(HotKeyRef ref) {
    return registrations.erase(ref) > 0 ? HotKeyStatus::noErr : HotKeyStatus::eventHotKeyInvalidErr;
}

bool SimHotKeysModel::pressLocked(uint32_t keyCode, uint64_t modifierFlags) {
    // With the symbolic hot-key mode pushed no app's hot key acts; the key reaches the focused field.
    if (hotKeysDisabledLocked()) {
        return false;
    }
    const uint32_t modifiers = carbonModifiers(modifierFlags);
    // An app that holds the combination for itself takes the press.
    for (const ForeignHolding& h : foreign) {
        if (h.exclusive && h.keyCode == keyCode && h.modifiers == modifiers && isLiveLocked(h)) {
            ++foreignPresses[h.holder];
            return true;
        }
    }
    // Registrations are scanned in reference order. The earliest match takes the press, and later
    // duplicates are never called.
    for (const auto& [ref, registration] : registrations) {
        if (registration.keyCode != keyCode || registration.modifiers != modifiers) {
            continue;
        }
        // The press is still swallowed here, but it is neither posted nor counted.
        if (model_.processes.ownEnded || !handler) {
            return true;
        }
        ++deliveredPresses;
        // The Event Manager calls the application target's handler on the main thread.
        model_.postLocked([press = *handler, hotKeyID = registration.id] {
            press(HotKeyPress{HotKeyStatus::noErr, hotKeyID});
        });
        return true;
    }
    // A live shared foreign holding also swallows the press, without counting it.
    return std::any_of(foreign.begin(), foreign.end(), [&](const ForeignHolding& h) {
        return h.keyCode == keyCode && h.modifiers == modifiers && isLiveLocked(h);
    });
}

SymbolicHotKeyModeToken SimHotKeysModel::pushModeLocked(uint32_t mode) {
    // Each push gets its own token. A mode pushed twice must be popped twice before hot keys act
    // again.
    const SymbolicHotKeyModeToken token = nextModeToken++;
    pushedModes[token] = mode;
    ++modePushes;
    return token;
}

void SimHotKeysModel::popModeLocked(SymbolicHotKeyModeToken token) {
    if (pushedModes.erase(token) > 0) {
        ++modePops;
    }
}

}  // namespace ombrix
