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
    std::vector<ChevronProxy> drawn;
    drawn.reserve(proxies.size());
    for (RevealProxy& proxy : proxies) {
        drawn.push_back(ChevronProxy{std::move(proxy.key), std::move(proxy.image), proxy.isTemplate,
                                     proxy.barTone, proxy.width, std::move(proxy.onClick)});
    }
    host->setProxies(std::move(drawn));
}

std::optional<Rect> ChevronRevealHost::proxyScreenFrame(const std::string& key) const {
    auto host = host_.lock();
    return host ? host->proxyScreenFrame(key) : std::nullopt;
}

}  // namespace ombrix
