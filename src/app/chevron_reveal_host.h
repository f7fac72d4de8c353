// ChevronRevealHost: the chevron as the notification revealer sees it: the revealer's proxies become the
// chevron's. The chevron is made before the object graph and handed here as it is built.
//
// Main thread. Holds the chevron weakly: once it is gone, or when the program has none, there is no
// status item.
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
    explicit ChevronRevealHost(std::weak_ptr<ProxyHost> host) : host_(std::move(host)) {}

    std::shared_ptr<StatusItem> statusItem() const override;
    void setProxies(std::vector<RevealProxy> proxies) override;
    std::optional<Rect> proxyScreenFrame(const std::string& key) const override;

    bool hasHost() const { return !host_.expired(); }

private:
    std::weak_ptr<ProxyHost> host_;
};

}  // namespace ombrix
