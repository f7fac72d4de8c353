// The hold of an icon revealed for the person's own click.
#include <algorithm>
#include <string>
#include <utility>

#include "opening/opener_holds.h"
#include "opening/opener_texts.h"

namespace ombrix {

Task<std::optional<MenuSessionMonitor::Evidence>> OpenerHolds::clickEvidence(const MenuBarItem& item,
                                                                             std::set<uint32_t> baseline,
                                                                             Duration within) {
    const std::optional<std::string> bundlePath =
        item.owner.parentPath ? item.owner.parentPath : item.owner.bundlePath;
    co_return co_await services_.sessions->waitForOpen(item.pid, item.owner.bundleID, bundlePath,
                                                       std::move(baseline), within, false, {}, {}, false);
}

Task<void> OpenerHolds::holdForClick(std::shared_ptr<RevealLease> lease, std::set<uint32_t> baseline,
                                     Instant deadline, MenuBarItem item, OpenAction action, std::string label,
                                     Request request) {
    Clock& clock = Runtime::current().clock();
    const auto pointerInBar = [this] {
        return reads_->geometry().isInMenuBar(services_.windows->mouseLocation());
    };

    std::optional<MenuSessionMonitor::Evidence> found =
        co_await clickEvidence(item, baseline, std::max(Duration{0}, deadline - clock.now()));
    if (!found && !(co_await isCancelled()) && pointerInBar()) {
        // The person is on the way to the icon: give the click a little longer, once.
        lease->extend(kClickGraceRenewal);
        const Instant graceEnd = clock.now() + kClickGrace;
        while (!found && pointerInBar() && clock.now() < graceEnd) {
            if (co_await isCancelled()) {
                break;
            }
            found = co_await clickEvidence(item, baseline, kClickPoll);
        }
    }

    if (found && !(co_await isCancelled())) {
        // The hint belongs to the open that showed it; a newer open's hint stays.
        dismissHintOf(request);
        lease->extend(kRenewal);
        // Only the person's primary click by a known process proves that revealing for a click works.
        if (action == OpenAction::primary && !found->ownerPIDs.empty() && services_.strategies) {
            const std::optional<std::string> key =
                services_.systemItemID ? services_.systemItemID(item) : std::optional<std::string>{};
            if (const std::optional<std::string> chosen = key ? key : item.owner.bundleID) {
                services_.strategies->record(OpenStrategy::revealForClick, true, *chosen);
            }
        }
        log_.info("open {}: opened by the person's click: {}", label,
                  OpenerTexts::evidenceNote(*found, request.quiet || request.unitOpen));
        co_await holdWhileOpen(lease, *found, item, label, request);
        dismissHintOf(request);
        co_return;
    }
    log_.info("open {}: not clicked while revealed", label);
    dismissHintOf(request);
    lease->end("no click");
}

}  // namespace ombrix
