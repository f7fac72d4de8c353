// RevealProxyHost: the chevron as the notification revealer sees it. Below macOS 27 a showing draws a
// picture of the app's icon inside the chevron's button (a proxy), so the revealer needs the chevron's
// status item and its window, a way to hand it the proxies, and where each proxy is drawn. The chevron's
// controller implements it; the revealer never keeps it.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/glyph_extractor.h"
#include "platform/status_bar.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

// One picture beside the chevron: equal keys are the same proxy.
struct RevealProxy {
    std::string key;
    Image image;
    bool isTemplate = false;
    // The bar a coloured picture was made for; none for a template or when unknown.
    std::optional<GlyphExtractor::BarTone> barTone;
    // The room the proxy takes in the button.
    double width = 0;
    std::function<void()> onClick;
};

class RevealProxyHost {
public:
    virtual ~RevealProxyHost() = default;
    // The chevron's status item; null while it has none.
    virtual std::shared_ptr<StatusItem> statusItem() const = 0;
    // Shows these proxies beside the chevron, in order, and sizes the status item to fit them; an empty
    // list takes every proxy away.
    virtual void setProxies(std::vector<RevealProxy> proxies) = 0;
    // The screen frame (Cocoa coordinates) of the drawn proxy with `key`; none when it is not drawn
    // inside the button.
    virtual std::optional<Rect> proxyScreenFrame(const std::string& key) const = 0;
};

}  // namespace ombrix
