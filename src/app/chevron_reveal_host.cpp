#include "app/chevron_reveal_host.h"

namespace ombrix {

std::shared_ptr<StatusItem> ChevronRevealHost::statusItem() const {
    auto host = host_.lock();
    return host ? host->statusItem() : nullptr;
}

}  // namespace ombrix
