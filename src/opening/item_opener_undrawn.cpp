// Icons macOS lists but never draws (macOS 27): the draw wait after a reveal that proves it, the tooltip
// line that tells the person, and the launch the records are noted under.
//
// An icon is proven undrawn only when the reveal demonstrably worked: another hidden icon was drawn
// meanwhile and this one was not. An icon seen drawn forgets its app's records at once.
#include <utility>

#include "menubar/install_location.h"
#include "opening/item_opener.h"
#include "opening/opener_geometry.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "runtime/uuid.h"

namespace ombrix {

namespace {

// The running program's launch: made once, on first use, and the same for every opener of the program.
struct OpenerLaunch {
    const std::string identifier = UUID::random().uuidString();
};

// Apps in these places show their icons by themselves on macOS 27; their records say nothing.
bool isInstalledBySystemRules(InstallLocation location) {
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

}  // namespace

std::string ItemOpener::launchIdentifier() const {
    return env_.program ? env_.program->record<OpenerLaunch>().identifier : std::string();
}

Task<std::optional<ItemOpener::FoundFrames>> ItemOpener::waitUntilDrawnAfterReveal(Attempt& attempt) {
    if (!attempt.undrawnApplies) {
        co_return co_await reads_->waitUntilDrawn(attempt.item, kDrawAfterReveal);
    }
    const DrawingWatch watch = co_await reads_->watchDrawing(attempt.item, attempt.otherHiddenPIDs);
    const std::string bundleID = attempt.item.owner.bundleID.value_or("");
    if (watch.frames) {
        if (!bundleID.empty() && env_.strategies) {
            env_.strategies->forgetUndrawn(unicode::lowercased(bundleID));
        }
        co_return FoundFrames{*watch.frames, watch.atOnce, watch.waited};
    }
    // Without another icon drawn nothing shows that the reveal took effect at all.
    if (watch.othersDrew && !co_await isCancelled()) {
        attempt.isProvenUndrawn = true;
        if (env_.strategies) {
            env_.strategies->noteUndrawn(bundleID, attempt.item.pid, attempt.screens, launchIdentifier(),
                                         Runtime::current().clock().date());
        }
        log_.info("open {}: not drawn {} ms after another hidden icon was, with everything shown",
                  attempt.label, roundedMilliseconds(OpenerReads::kWatchAfterOthers));
    }
    co_return std::nullopt;
}

std::optional<std::string> ItemOpener::undrawnTooltip(const MenuBarItem& item) const {
    if (!usesRestrictionService() || item.drawnFrame || !env_.strategies) {
        return std::nullopt;
    }
    const std::string bundleID = item.owner.bundleID.value_or("");
    if (!bundleID.empty() && isInstalledBySystemRules(item.owner.location)) {
        return std::nullopt;
    }
    const std::string screens =
        env_.screens ? OpenerGeometry::screensSignature(*env_.screens) : std::string();
    if (!env_.strategies->isProvenUndrawn(bundleID, item.pid, screens, Runtime::current().clock().date())) {
        return std::nullopt;
    }
    const std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(item.owner.bundleID);
    if (entry && entry->opensInstead && !unusableSubstitutes_.contains(entry->opensInstead->bundleID)) {
        return localized(kUndrawnInsteadTooltipKey, {entry->opensInstead->displayName});
    }
    return localized(kUndrawnTooltipKey);
}

}  // namespace ombrix
