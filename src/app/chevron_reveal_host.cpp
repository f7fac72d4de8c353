/*
 * Forwards each reveal-host call to the chevron's proxy host while it lives; once the host is gone
 * there is no status item, no proxy frame, and new proxies are dropped.
 */
#include "app/chevron_reveal_host.h"

namespace ombrix {

std::shared_ptr<StatusItem> ChevronRevealHost::statusItem() const {
    auto host = host_.lock();
    return host ? host->statusItem() : nullptr;
}

void ChevronRevealHost::setProxies(std::vector<RevealProxy> proxies) {
    auto host = host_.lock();
    if (!host) {
        return;
    }
    host->setProxies(std::move(proxies));
}

std::optional<Rect> ChevronRevealHost::proxyScreenFrame(const std::string& key) const {
    auto host = host_.lock();
    return host ? host->proxyScreenFrame(key) : std::nullopt;
}

}  // namespace ombrix
