// ChevronRevealHost: the chevron as the notification revealer sees it, over the proxy host the chevron
// registers when it connects: the revealer's proxies become the chevron's.
//
// Main thread. Holds the chevron weakly: once it is gone, or before it connected, there is no status
// item.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notifications/reveal_proxy_host.h"
#include "panel/chevron/chevron_proxy.h"

namespace ombrix {

class ChevronRevealHost final : public RevealProxyHost {
public:
    std::shared_ptr<StatusItem> statusItem() const override;
    void setProxies(std::vector<RevealProxy> proxies) override;
    std::optional<Rect> proxyScreenFrame(const std::string& key) const override;

    // The chevron, when it connects.
    void setHost(std::weak_ptr<ProxyHost> host) { host_ = std::move(host); }
    bool hasHost() const { return !host_.expired(); }

private:
    std::weak_ptr<ProxyHost> host_;
};

}  // namespace ombrix
