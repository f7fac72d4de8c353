// RevealLease: a holder's handle on one grant of the hiding controller for hidden icons to show.
//
// A lease covers every hidden icon, the icons of given apps and macOS system items (which the
// restriction service allows one by one on macOS 27; below 27 the controller shows every icon for
// them), or one icon shown alone beside the chevron (a peek, below macOS 27 only). The opener takes one
// before it presses or clicks a hidden icon and keeps it while the menu stays open; the notification
// revealer takes a quiet one to show a hidden app for a while.
//
// Owner and thread. Made by its holder and shared by reference (`std::shared_ptr`) with the code the
// holder calls. Main thread only, like the controller it holds strongly.
//
// Guarantees.
// - A grant lasts at most `kMaxDuration`; a longer duration is cut silently, and the log shows the cut
//   value. A holder that needs longer renews with `extend` or `ensureRemaining`.
// - One log line at info level when the lease is made (the constructor writes it: no holder writes its
//   own "revealing" line) and one when it ends, in the holder's category. A quiet lease names no app.
// - The lease is active while it holds a grant's identifier. A refused peek is inactive from the start
//   and stays so: `end` and `extend` then do nothing and write nothing.
// - `end` withdraws the grant once; a second `end` does nothing.
// - A renewal registers the new grant before it withdraws the old one, so the icons stay shown
//   throughout; a peek's renewal joins the peek already beside the chevron.
// - The controller drops a grant at its expiry by itself and does not tell the lease: the lease stays
//   active, `isExpired` reports it, and the holder ends it with its own reason.
// - Dropping the last reference ends nothing: the grant lasts until its expiry.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "hiding/controller/hiding_controller.h"
#include "menubar/menu_bar_item_key.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/uuid.h"

namespace ombrix {

class RevealLease {
public:
    // No grant lasts longer.
    static constexpr Duration kMaxDuration = HidingController::kMaxLeaseDuration;

    // What a reveal asks to show.
    struct Reveal {
        std::set<std::string> bundleIDs = {};  // the apps whose icons show; empty when `showsEverything`
        std::set<int> systemItems = {};        // the system item numbers that show (macOS 27)
        bool showsEverything = false;
        // What it shows has no name worth logging (a system item): the start line says "it".
        bool isUnnamed = false;
        // When it ends, the icons hide again without being pictured first.
        bool takesNoPicture = false;
    };

    // A reveal, for at most `kMaxDuration`; always active afterwards. `label` names what the holder
    // opens or shows in log lines; `isQuiet` marks a lease that serves a notification.
    RevealLease(std::shared_ptr<HidingController> hiding, Reveal reveal, std::string label, Logger log,
                bool isQuiet, Duration duration);
    // A peek of the icon with `key`, for at most `kMaxDuration`. Inactive when the controller refuses:
    // on macOS 27, before it started, or while it cannot reveal with a lease.
    RevealLease(std::shared_ptr<HidingController> hiding, const MenuBarItemKey& key, Duration duration,
                std::string label, Logger log, bool isQuiet);
    RevealLease(const RevealLease&) = delete;
    RevealLease& operator=(const RevealLease&) = delete;

    // Withdraws the grant and logs the reason; nothing when the lease is not active.
    void end(const std::string& reason);
    // Renews an active lease for `duration` from now (at most `kMaxDuration`), not added to what was
    // left; nothing when it is not active. A refused peek renewal leaves the lease inactive.
    void extend(Duration duration);
    // Makes sure at least `needed` is left, renewing for the larger of `needed` and the time until
    // `until` when less is left. False when the lease is not active or its time has run out.
    bool ensureRemaining(Duration needed, Instant until);

    bool isActive() const { return id_.has_value(); }
    // Active, and its grant's time has run out.
    bool isExpired() const;

    const std::set<std::string>& bundleIDs() const { return bundleIDs_; }
    const std::set<int>& systemItems() const { return systemItems_; }
    bool showsEverything() const { return showsEverything_; }
    // The peeked icon's key text, "<ownerID>/<discriminator>"; none for a reveal.
    const std::optional<std::string>& peekKey() const { return peekKey_; }
    Instant expiresAt() const { return expiresAt_; }
    const std::shared_ptr<HidingController>& hiding() const { return hiding_; }
    const std::string& label() const { return label_; }
    const Logger& log() const { return log_; }
    bool isQuiet() const { return isQuiet_; }
    bool isUnnamed() const { return isUnnamed_; }
    bool takesNoPicture() const { return takesNoPicture_; }
    Instant started() const { return started_; }
    // The controller's identifier of the current grant; none once ended or when nothing was granted.
    const std::optional<UUID>& id() const { return id_; }
    // When the holder first saw the revealed icon drawn; the lease never sets it itself.
    const std::optional<Instant>& drawnAt() const { return drawnAt_; }
    void setDrawnAt(Instant at) { drawnAt_ = at; }

private:
    // Both kinds: the fields, the cut duration and the first grant; the public constructors log.
    RevealLease(std::shared_ptr<HidingController> hiding, Reveal reveal, std::optional<std::string> peekKey,
                std::string label, Logger log, bool isQuiet, Duration duration);
    // Asks the controller for a grant of this lease's kind; none when a peek is refused.
    std::optional<UUID> registerGrant(Duration duration);
    static Instant now();

    std::set<std::string> bundleIDs_;
    std::set<int> systemItems_;
    bool showsEverything_ = false;
    std::optional<std::string> peekKey_;
    Instant expiresAt_;
    std::shared_ptr<HidingController> hiding_;
    std::string label_;
    Logger log_;
    bool isQuiet_ = false;
    bool isUnnamed_ = false;
    bool takesNoPicture_ = false;
    Instant started_;
    std::optional<UUID> id_;
    std::optional<Instant> drawnAt_;
};

}  // namespace ombrix
