// PanelEmptyStateView: what the panel shows in place of its cells when it has nothing to show (or hiding
// is paused): a crossed-out eye, a one-line title that shrinks to 85 % before it is cut, a secondary
// detail of at most three lines, and at most one row of actions, all centred in the room it is given.
//
// The actions by state: a paused panel offers "Fix…" when its reason has a fix in Settings and the panel
// may send the person there (the model found in the environment under `panelViewModelKey`), else
// "Resume" when resuming is offered; apps hidden but not running, and system items away from the bar,
// offer "Add App…"; an empty configuration offers "Choose Apps…" as a link beside a default "Add App…",
// or "Choose Apps…" alone as the default. The default button answers Return. The closures come from the
// root view; "Fix…" goes through the model, which closes the panel and opens Settings (or beeps when
// nobody opens Settings; a read-only preview does nothing).
//
// Main thread. A value rebuilt on every render; it keeps no state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "panel/panel_view_model.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix {

// A panel model held weakly, equal to another for the same model: the root view writes it at every
// render, and an unchanged environment lets the views under it skip their bodies.
struct PanelModelReference {
    std::weak_ptr<PanelViewModel> model;

    PanelModelReference() = default;
    explicit PanelModelReference(std::weak_ptr<PanelViewModel> held) : model(std::move(held)) {}
    std::shared_ptr<PanelViewModel> lock() const { return model.lock(); }
    bool operator==(const PanelModelReference& other) const {
        return !model.owner_before(other.model) && !other.model.owner_before(model);
    }
};

// The panel's model, for views inside the panel that hold no reference to it. Whoever hosts the panel's
// root view writes it; none outside a panel.
inline const ui::EnvironmentKey<PanelModelReference> panelViewModelKey{PanelModelReference()};

struct PanelEmptyStateView {
    static constexpr double kSpacing = 4;
    static constexpr double kSymbolSize = 18;
    static constexpr double kSymbolGap = 2;
    static constexpr double kTitleScale = 0.85;
    static constexpr int kDetailLines = 3;
    static constexpr double kActionsGap = 4;
    static constexpr double kActionSpacing = 8;
    static constexpr double kSidePadding = 14;
    static constexpr double kEndPadding = 10;
    // The text size of a small control.
    static constexpr double kSmallControlFont = 11;

    PanelViewModel::EmptyState state;
    bool canResume = false;
    std::function<void()> onResume;
    std::function<void()> onChooseApps;
    std::function<void()> onAddApp;

    // The title and the detail (none without one) of a state.
    static std::string title(const PanelViewModel::EmptyState& state);
    static std::optional<std::string> detail(const PanelViewModel::EmptyState& state);

    ui::View body() const;

private:
    // The row of actions; none without one.
    std::optional<ui::View> actions(const std::shared_ptr<PanelViewModel>& model) const;
};

}  // namespace ombrix
