/*
 * Connects the panel to application services it does not own. Each call locks a weak reference
 * first and, once the target is gone, does nothing or returns a neutral answer. The opener adapter
 * turns the panel's open action into the opener's primary or secondary action. It then maps the
 * opener's outcome kinds back onto the panel's, carrying the opener's text only for the kinds that
 * use it.
 */
#include "app/panel_outside.h"

#include "app/edit_key_equivalent.h"
#include "app/permission_center.h"

namespace ombrix {

bool PanelOutside::editKeyEquivalent(const Event& event) {
    auto application = application_.lock();
    // With the application gone, the event is answered as not handled.
    if (!application) {
        return false;
    }
    return ombrix::editKeyEquivalent(event, *application, this);
}

void PanelOutside::requestPermissionRead() {
    if (auto permissions = permissions_.lock()) {
        permissions->requestRead();
    }
}

void PanelOutside::showRevealHint(const std::string& text, Duration duration, const Rect& anchor) {
    if (hint_) {
        hint_->show(text, duration, anchor);
    }
}

Task<PanelViewModel::OpenOutcome> PanelItemOpener::open(MenuBarItem item, PanelViewModel::OpenAction action,
                                                        bool quiet) {
    using Panel = PanelViewModel::OpenOutcome;
    using Opener = ItemOpener::OpenOutcome;
    // The strong reference is kept in the coroutine frame, so the opener stays alive across the
    // awaited open.
    const std::shared_ptr<ItemOpener> opener = opener_.lock();
    if (!opener) {
        co_return Panel{Panel::Kind::cancelled, {}};
    }
    const Opener outcome =
        co_await opener->open(std::move(item),
                              action == PanelViewModel::OpenAction::primary ? ItemOpener::Action::primary
                                                                            : ItemOpener::Action::secondary,
                              quiet);
    switch (outcome.kind) {
        case Opener::Kind::opened:
            co_return Panel{Panel::Kind::opened, {}};
        case Opener::Kind::revealedForClick:
            co_return Panel{Panel::Kind::revealedForClick, {}};
        case Opener::Kind::failed:
            co_return Panel{Panel::Kind::failed, outcome.text};
        // The opener's `openedApp` becomes the panel's `openedAppInstead`. Only `failed`, this
        // kind and `cannotOpen` pass the opener's text on.
        case Opener::Kind::openedApp:
            co_return Panel{Panel::Kind::openedAppInstead, outcome.text};
        case Opener::Kind::cannotOpen:
            co_return Panel{Panel::Kind::cannotOpen, outcome.text};
        case Opener::Kind::cancelled:
            // Leaving the switch here, like any kind not listed, ends in the `cancelled` answer
            // below.
            break;
    }
    co_return Panel{Panel::Kind::cancelled, {}};
}

std::optional<std::string> PanelItemOpener::systemItemID(const MenuBarItem& item) const {
    // With no lookup supplied, no item counts as a system item.
    return systemItemID_ ? systemItemID_(item) : std::nullopt;
}

std::optional<std::string> PanelItemOpener::undrawnTooltip(const MenuBarItem& item) const {
    const std::shared_ptr<ItemOpener> opener = opener_.lock();
    return opener ? opener->undrawnTooltip(item) : std::nullopt;
}

}  // namespace ombrix
