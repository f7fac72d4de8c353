// HotKeyCenter: the one place where the program registers global hot keys with the operating system.
//
// It installs one press handler (on the first registration, once per process, whatever the outcome),
// registers each combination under an id of its own with the signature "OXKY", and keeps a table that
// tells every caller how its combination was registered: `exclusive`, `shared` (the exclusive call was
// refused because the combination exists elsewhere, and it was registered again without the option, so
// another app may receive the key instead) or `failed` with the operating system's status. Its clients
// are the application shell (⌃⌥⌘H at launch), the panel shortcut and the Notification Center shortcut;
// the shortcut recorder asks for ids and fires handlers itself while the system's hot keys are off.
//
// Threads: main thread only; the press handler is called on the main thread and runs the registered
// handler synchronously inside it. Ownership: the program makes one at launch and keeps it for the life
// of the process; it never unregisters on its own. Ids are never reused: every registration that gets
// past the handler check takes a new one, also when the operating system then refuses it. Nothing is
// logged; callers show the status.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/hot_keys.h"
#include "shortcuts/key_combo.h"

namespace ombrix {

class HotKeyCenter : public std::enable_shared_from_this<HotKeyCenter> {
public:
    // The signature every registration carries; presses with another one are not the program's.
    static constexpr uint32_t kSignature = fourCharCode("OXKY");

    struct Registration {
        enum class Kind { exclusive, shared, failed };
        Kind kind = Kind::failed;
        uint32_t id = 0;      // exclusive and shared
        OSStatus status = 0;  // failed; 0 when the call reported success but gave no reference

        static Registration exclusive(uint32_t id) { return {Kind::exclusive, id, 0}; }
        static Registration shared(uint32_t id) { return {Kind::shared, id, 0}; }
        static Registration failed(OSStatus status) { return {Kind::failed, 0, status}; }
        bool isRegistered() const { return kind != Kind::failed; }

        bool operator==(const Registration&) const = default;
    };

    using Handler = std::function<void()>;

    static std::shared_ptr<HotKeyCenter> make(std::shared_ptr<HotKeys> hotKeys);
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Registers `combo` and records the outcome, replacing an earlier entry for the same exact
    // combination. Callers never register a combination that already has a registered entry.
    Registration registerHotKey(const KeyCombo& combo, Handler handler);
    // Registers `combo` unless the centre holds it registered already (for anyone in the program), which
    // is refused with `eventHotKeyExistsErr` without asking the operating system.
    Registration registerIfFree(const KeyCombo& combo, Handler handler);
    // Forgets the combination and, when it was registered, unregisters it from the operating system.
    void unregister(const KeyCombo& combo);
    // The id of a registered combination that has a handler; none otherwise.
    std::optional<uint32_t> id(const KeyCombo& combo) const;
    // Runs the handler stored for `id`, if any.
    void fire(uint32_t id);
    // One press delivered by the operating system: fires the id when the event's parameter reads and
    // carries the program's signature (0), else `eventNotHandledErr` so other handlers may take it.
    OSStatus handlePressed(const HotKeyPress& press);

    // The table of registrations, for the Shortcuts tab and tests.
    const std::unordered_map<KeyCombo, Registration>& registrations() const { return registrations_; }
    // Absent until the first registration installed the press handler.
    std::optional<OSStatus> handlerStatus() const { return handlerStatus_; }

private:
    explicit HotKeyCenter(std::shared_ptr<HotKeys> hotKeys) : hotKeys_(std::move(hotKeys)) {}

    std::shared_ptr<HotKeys> hotKeys_;
    std::map<uint32_t, HotKeyRef> references_;
    std::map<uint32_t, Handler> handlers_;
    std::unordered_map<KeyCombo, Registration> registrations_;
    uint32_t nextID_ = 1;
    std::optional<OSStatus> handlerStatus_;
};

}  // namespace ombrix
