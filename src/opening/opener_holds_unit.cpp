// The hold of a macOS 27 system item's menu, and whether an opened window sits at its item.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "opening/opener_holds.h"
#include "runtime/rounded_milliseconds.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

Task<void> OpenerHolds::holdUntilClosed(std::shared_ptr<RevealLease> lease,
                                        MenuSessionMonitor::Evidence evidence, Request request) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    // A system item cannot be renewed past its lease: the wait ends at the cap.
    const Duration within = std::max(Duration{0}, lease->expiresAt() - start);
    const bool closed = co_await services_.sessions->waitForClose(std::move(evidence), within);
    if (co_await isCancelled()) {
        lease->end(kSupersededReason);
        co_return;
    }
    const std::string elapsed = std::to_string(roundedMilliseconds(clock.now() - start));
    if (!closed) {
        lease->end("the menu is still open after " + elapsed + " ms, the lease's cap");
        co_return;
    }
    if (!co_await settleBeforeEnd(MenuBarItem{}, lease, false, request)) {
        lease->end(kSupersededReason);
        co_return;
    }
    lease->end("the menu closed after " + elapsed + " ms");
}

Task<bool> OpenerHolds::menuSitsAtItem(MenuSessionMonitor::Evidence evidence, MenuBarItem item) {
    if (!evidence.frame) {
        co_return false;
    }
    const std::vector<MenuPlacement::Display> displays =
        services_.currentDisplays ? services_.currentDisplays() : std::vector<MenuPlacement::Display>{};
    std::vector<Rect> screens;
    for (const MenuPlacement::Display& display : displays) {
        screens.push_back(display.frame);
    }
    // A window larger than a popover is the app's own, wherever it opened: no need to ask the app.
    if (!SeparatorPolicy::isPopoverSized(*evidence.frame, screens)) {
        co_return false;
    }
    const std::optional<OpenerReads::LiveItem> live = co_await reads_->liveItem(std::move(item));
    if (!live || !live->frame || !MenuPlacement::isInAnyBar(*live->frame, displays)) {
        co_return false;
    }
    co_return MenuPlacement::verdict(*evidence.frame, live->frame, displays) ==
        MenuPlacement::Verdict::atItem();
}

}  // namespace ombrix
