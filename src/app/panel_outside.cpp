#include "app/panel_outside.h"

#include "app/edit_key_equivalent.h"
#include "app/permission_center.h"

namespace ombrix {

bool PanelOutside::editKeyEquivalent(const Event& event) {
    auto application = application_.lock();
    if (!application) {
        return false;
    }
    EditKeyEvent key;
    key.type = event.type == EventType::keyUp ? EditKeyEvent::kKeyUp : EditKeyEvent::kKeyDown;
    key.charactersIgnoringModifiers = event.charactersIgnoringModifiers;
    key.modifierFlags = event.modifierFlags;
    return ombrix::editKeyEquivalent(key, *application, this);
}

void PanelOutside::requestPermissionRead() {
    if (auto permissions = permissions_.lock()) {
        permissions->requestRead();
    }
}

void PanelOutside::showRevealHint(const std::string& /*text*/, Duration /*duration*/,
                                  const Rect& /*anchor*/) {
    // The reveal hint comes with the holds and hints; until then a hint shows nothing.
}

Task<PanelViewModel::OpenOutcome> NoItemOpener::open(MenuBarItem /*item*/,
                                                     PanelViewModel::OpenAction /*action*/, bool /*quiet*/) {
    co_return PanelViewModel::OpenOutcome{PanelViewModel::OpenOutcome::Kind::cancelled, {}};
}

std::optional<std::string> NoItemOpener::systemItemID(const MenuBarItem& /*item*/) const {
    return std::nullopt;
}

std::optional<std::string> NoItemOpener::undrawnTooltip(const MenuBarItem& /*item*/) const {
    return std::nullopt;
}

}  // namespace ombrix
