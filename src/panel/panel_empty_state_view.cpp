/*
 * Builds the empty panel's content. The title and detail strings are picked by the empty state's
 * kind. An optional row of buttons is picked by the kind, the state's fix and the closures the
 * view was given. `body` stacks the symbol, the title, the detail and the actions, and it reads
 * the panel model from the environment only so the paused state can offer its Fix button.
 */
#include "panel/panel_empty_state_view.h"

#include <string>
#include <utility>
#include <vector>

#include "runtime/locale_format.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/primitives.h"

namespace ombrix {

namespace {

using Kind = PanelViewModel::EmptyState::Kind;

ui::View smallButton(const std::string& title, std::function<void()> action, ui::ButtonStyle style) {
    // Every action button in the view is built here, with its style, the small control font and a
    // fixed size.
    return ui::button(title, std::move(action))
        .environment(ui::buttonStyleKey, style)
        .font(ui::Font::system(PanelEmptyStateView::kSmallControlFont))
        .fixedSize();
}

// The panel's default button: it answers Return.
ui::View defaultButton(const std::string& title, std::function<void()> action) {
    // Only buttons built here carry the default-action shortcut; in the nothingConfigured row only
    // "Add App…" gets it, so just one button answers Return.
    return smallButton(title, std::move(action), ui::ButtonStyle::borderedProminent)
        .keyboardShortcut(ui::KeyboardShortcut::defaultAction());
}

}  // namespace

std::string PanelEmptyStateView::title(const PanelViewModel::EmptyState& state) {
    switch (state.kind) {
        case Kind::noneRunning:
            return localized("Hidden apps aren't running");
        case Kind::systemItemsAway:
            return localized("system.panelEmpty.title");
        case Kind::paused:
            return localized("Hiding is paused");
        case Kind::nothingConfigured:
            return localized("No hidden icons");
    }
    // Reached only for a kind outside the listed cases, which gives an empty title.
    return {};
}

std::optional<std::string> PanelEmptyStateView::detail(const PanelViewModel::EmptyState& state) {
    switch (state.kind) {
        case Kind::noneRunning:
            // With no names there is no detail line at all, rather than an empty one.
            if (state.names.empty()) {
                return std::nullopt;
            }
            return formatList(state.names);
        case Kind::systemItemsAway:
            // The removed value fills the localized string's argument; without one the general
            // line is shown.
            if (state.removed) {
                return localized("system.panelEmpty.removed", {*state.removed});
            }
            return localized("system.panelEmpty.notInBar");
        case Kind::paused:
            // The paused detail is the state's own reason, passed through without localizing.
            return state.reason;
        case Kind::nothingConfigured:
            return localized("Choose which menu bar apps go here.");
    }
    return std::nullopt;
}

std::optional<ui::View> PanelEmptyStateView::actions(const std::shared_ptr<PanelViewModel>& model) const {
    switch (state.kind) {
        case Kind::noneRunning:
        case Kind::systemItemsAway:
            if (onAddApp) {
                return defaultButton(localized("Add App…"), onAddApp);
            }
            return std::nullopt;
        case Kind::paused:
            // Fix needs all three: a fix on the state, a model in the environment and the model's
            // permission to choose apps. If any one is missing, the code falls through to Resume.
            if (state.fix && model && model->canChooseApps()) {
                // The closure holds the model weakly, together with a copy of the fix, so pressing
                // a button that outlives the panel does nothing.
                const std::weak_ptr<PanelViewModel> weak = model;
                const PanelViewModel::SettingsDestination fix = *state.fix;
                return defaultButton(localized("Fix…"),
                                     [weak, fix] {
                                         if (auto held = weak.lock()) {
                                             held->openSettings(fix);
                                         }
                                     })
                    .accessibilityHint(localized("Opens Ombrix Settings."));
            }
            // Whether the button appears depends on `canResume` alone; `onResume` is passed as it
            // was given.
            if (canResume) {
                return defaultButton(localized("Resume"), onResume);
            }
            return std::nullopt;
        case Kind::nothingConfigured:
            if (onAddApp) {
                // When Add App is offered, Choose Apps becomes a link placed before it in one row,
                // and only Add App is the default.
                std::vector<ui::View> row;
                if (onChooseApps) {
                    row.push_back(
                        smallButton(localized("Choose Apps…"), onChooseApps, ui::ButtonStyle::link));
                }
                row.push_back(defaultButton(localized("Add App…"), onAddApp));
                return ui::hstack(ui::VerticalAlignment::center, kActionSpacing, std::move(row));
            }
            // Without Add App, Choose Apps takes the default style in place of the link.
            if (onChooseApps) {
                return defaultButton(localized("Choose Apps…"), onChooseApps);
            }
            return std::nullopt;
    }
    return std::nullopt;
}

ui::View PanelEmptyStateView::body() const {
    const ui::EnvironmentValues& environment = ui::environment();
    // The model is locked once per render. Outside a panel the key holds an empty reference, so
    // this is null and the Fix button does not appear.
    const std::shared_ptr<PanelViewModel> model = environment[panelViewModelKey].lock();
    std::vector<ui::View> stack;
    // The symbol is decoration and is hidden from accessibility; the title carries the meaning.
    stack.push_back(ui::symbol("eye.slash")
                        .font(ui::Font::system(kSymbolSize))
                        .symbolRenderingMode(ui::SymbolRenderingMode::hierarchical)
                        .foregroundStyle(ui::ShapeStyle::secondary())
                        .padding(ui::Edges::bottom, kSymbolGap)
                        .accessibilityHidden());
    // One line that may shrink to kTitleScale of its size before it is cut.
    stack.push_back(
        ui::text(title(state)).font(ui::TextStyle::headline).lineLimit(1).minimumScaleFactor(kTitleScale));
    if (std::optional<std::string> text = detail(state)) {
        // The detail wraps to at most kDetailLines and is cut at its tail.
        stack.push_back(ui::text(std::move(*text))
                            .font(ui::TextStyle::callout)
                            .foregroundStyle(PanelSecondaryText::in(environment))
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .lineLimit(kDetailLines)
                            .truncationMode(ui::TruncationMode::tail)
                            .fixedSize(false, true));
    }
    if (std::optional<ui::View> row = actions(model)) {
        stack.push_back(row->padding(ui::Edges::top, kActionsGap));
    }
    // Unbounded maximum width and height let the centred stack fill the room the panel gives it.
    // The outer element contains the children for accessibility.
    return ui::vstack(ui::HorizontalAlignment::center, kSpacing, std::move(stack))
        .padding(ui::EdgeInsets{kEndPadding, kSidePadding, kEndPadding, kSidePadding})
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})
        .accessibilityElement(ui::AccessibilityChildBehavior::contain);
}

}  // namespace ombrix
