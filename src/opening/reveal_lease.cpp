/*
 * Keeps one hiding-controller grant per lease. The private constructor fills the fields, cuts the
 * duration to kMaxDuration and registers the first grant, and the public constructors then write
 * the start line. registerGrant picks the controller call by kind: a peek key, showing everything,
 * or named apps and system items. end, extend and ensureRemaining act only while id_ holds a
 * grant, and extend registers the new grant before withdrawing the old one.
 */
#include "opening/reveal_lease.h"

#include <algorithm>
#include <utility>

#include "runtime/main_thread.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// What a reveal's start line says it shows.
std::string revealedText(const RevealLease& lease) {
    // The order matters: showsEverything wins over isUnnamed. Otherwise the bundle IDs are joined
    // with ", ", so {a, b} gives "a, b".
    if (lease.showsEverything()) {
        return "everything";
    }
    if (lease.isUnnamed()) {
        return "it";
    }
    std::string text;
    for (const std::string& bundleID : lease.bundleIDs()) {
        text += (text.empty() ? "" : ", ") + bundleID;
    }
    return text;
}

}  // namespace

RevealLease::RevealLease(std::shared_ptr<HidingController> hiding, Reveal reveal,
                         std::optional<std::string> peekKey, std::string label, Logger log, bool isQuiet,
                         Duration duration)
    : bundleIDs_(std::move(reveal.bundleIDs)),
      systemItems_(std::move(reveal.systemItems)),
      showsEverything_(reveal.showsEverything),
      peekKey_(std::move(peekKey)),
      hiding_(std::move(hiding)),
      label_(std::move(label)),
      log_(std::move(log)),
      isQuiet_(isQuiet),
      isUnnamed_(reveal.isUnnamed),
      takesNoPicture_(reveal.takesNoPicture),
      started_(now()) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A request for twice kMaxDuration grants only kMaxDuration, and both expiresAt_ and the
    // logged duration use the cut value.
    const Duration granted = std::min(duration, kMaxDuration);
    expiresAt_ = started_ + granted;
    // A peek may be refused here, and the lease is then inactive from the start.
    id_ = registerGrant(granted);
}

RevealLease::RevealLease(std::shared_ptr<HidingController> hiding, Reveal reveal, std::string label,
                         Logger log, bool isQuiet, Duration duration)
    : RevealLease(std::move(hiding), std::move(reveal), std::nullopt, std::move(label), std::move(log),
                  isQuiet, duration) {
    if (isQuiet_) {
        log_.info("{}: revealing an app", label_);
    } else {
        log_.info("open {}: revealing {} for at most {} ms", label_, revealedText(*this),
                  roundedMilliseconds(expiresAt_ - started_));
    }
}

RevealLease::RevealLease(std::shared_ptr<HidingController> hiding, const MenuBarItemKey& key,
                         Duration duration, std::string label, Logger log, bool isQuiet)
    : RevealLease(std::move(hiding), Reveal{}, key.description(), std::move(label), std::move(log), isQuiet,
                  duration) {
    if (isQuiet_) {
        log_.info("{}: showing an icon beside the chevron", label_);
    } else {
        // The suffix appears only when the peek grant was refused, that is, when id_ is empty.
        log_.info("open {}: showing its icon beside the chevron for at most {} ms{}", label_,
                  roundedMilliseconds(expiresAt_ - started_),
                  id_ ? "" : " (not now: hiding is not in force)");
    }
}

std::optional<UUID> RevealLease::registerGrant(Duration duration) {
    if (peekKey_) {
        return hiding_->grantLease(*peekKey_, duration, isQuiet_);
    }
    if (showsEverything_) {
        return hiding_->showEverythingTemporarily(isQuiet_, takesNoPicture_, duration);
    }
    return hiding_->allowTemporarily(bundleIDs_, systemItems_, isQuiet_, isUnnamed_, duration);
}

Instant RevealLease::now() {
    return Runtime::current().clock().now();
}

void RevealLease::end(const std::string& reason) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!id_) {
        return;
    }
    // std::exchange clears id_ before the controller is told, so a second end finds no grant and
    // returns at once.
    const UUID ended = *std::exchange(id_, std::nullopt);
    hiding_->endLease(ended);
    if (isQuiet_) {
        log_.info("{}: reveal ended: {}", label_, reason);
    } else {
        log_.info("open {}: reveal ended after {} ms: {}", label_, roundedMilliseconds(now() - started_),
                  reason);
    }
}

void RevealLease::extend(Duration duration) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!id_) {
        return;
    }
    const Duration granted = std::min(duration, kMaxDuration);
    // The renewal counts from now, not from the old expiry: with 1 s left, extend(5 s) moves the
    // expiry to now plus 5 s.
    expiresAt_ = now() + granted;
    // The new grant first: between the two calls the icons are held by one grant or the other.
    const UUID previous = *std::exchange(id_, registerGrant(granted));
    hiding_->endLease(previous);
}

bool RevealLease::ensureRemaining(Duration needed, Instant until) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!id_) {
        return false;
    }
    const Instant at = now();
    const Duration remaining = expiresAt_ - at;
    if (remaining <= Duration{0}) {
        return false;
    }
    if (remaining >= needed) {
        return true;
    }
    // With 200 ms left, 1 s needed and until 3 s away, this asks for 3 s, which extend then cuts
    // to kMaxDuration if that is shorter.
    extend(std::max(needed, until - at));
    // A peek whose renewal was refused has ended: no time is left, whatever was asked.
    return isActive();
}

bool RevealLease::isExpired() const {
    // A lease that was ended or never granted is never reported expired, even after expiresAt_ has
    // passed.
    return id_.has_value() && expiresAt_ <= now();
}

}  // namespace ombrix
