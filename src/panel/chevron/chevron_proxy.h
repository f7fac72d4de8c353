// ChevronProxy and ProxyHost: how the notification revealer shows small pictures of hidden icons
// inside the chevron's button, and how a click on one reaches it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notifications/reveal_proxy_host.h"
#include "pictures/glyph_extractor.h"
#include "platform/status_bar.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

// The proxies the revealer draws beside the chevron are its own records, taken as they are.
using ChevronProxy = RevealProxy;

// Main thread. The revealer holds its host weakly.
class ProxyHost {
public:
    virtual ~ProxyHost() = default;
    virtual std::shared_ptr<StatusItem> statusItem() const = 0;
    virtual void setProxies(std::vector<ChevronProxy> proxies) = 0;
    // The screen frame (Cocoa) of the proxy with `key`, when it is laid out and requested.
    virtual std::optional<Rect> proxyScreenFrame(const std::string& key) const = 0;
};

// Same keys in the same order and the same widths: the layout does not change.
bool sameProxyLayout(const std::vector<ChevronProxy>& a, const std::vector<ChevronProxy>& b);
double totalProxyWidth(const std::vector<ChevronProxy>& proxies);

}  // namespace ombrix
