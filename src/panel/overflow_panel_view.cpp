/*
 * Builds the panel's root view from the panel model each time `body` runs. `body` locks the weakly
 * held model, then stacks the filter band, the rename band and the content from the top, frames
 * that stack to the preferred size, applies the theme environment, and attaches the model and the
 * VoiceOver strings. `content` chooses among the add picker, the empty state with its actions, and
 * `cellsArea`. `cellsArea` in turn chooses among the no-match line, the focus-following list and
 * the grid, and adds the page bar when the plan has one. Action closures capture the model weakly,
 * so pressing a button after the model is gone does nothing.
 */
#include "panel/overflow_panel_view.h"

#include <utility>
#include <vector>

#include "panel/add_app_picker_view.h"
#include "panel/item_cell_view.h"
#include "panel/panel_add_model.h"
#include "panel/panel_empty_state_view.h"
#include "panel/panel_grid_view.h"
#include "panel/panel_list_view.h"
#include "panel/panel_page_bar.h"
#include "panel/panel_search_field.h"
#include "panel/panel_view_model.h"
#include "panel/views/panel_no_match_view.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "themes/panel_theme_model.h"
#include "ui/containers.h"
#include "ui/primitives.h"

namespace ombrix {

namespace {

// A rename runs in a grid of cells: its band takes the filter band's place.
bool showsRenameBand(const PanelViewModel& model) {
    // `rename()` is null when no rename runs; the band also needs items mode and cells on screen,
    // not an empty state.
    const PanelRenaming* rename = model.rename();
    return rename && rename->isRenamingInGrid() && model.mode() == PanelMode::items &&
           !model.emptyState().has_value();
}

// The list moves only when it scrolls: a new focus then brings its row (or the add row) into view.
std::optional<PanelScrollTracking::FocusScroll> listFocusScroll(const PanelViewModel& model,
                                                                std::optional<int64_t> focus) {
    // Only a vertically scrolling plan moves the list to follow focus; any other overflow kind
    // produces no focus scroll.
    if (model.plan().overflow.kind != PanelGridPlan::Overflow::Kind::scrollVertical) {
        return std::nullopt;
    }
    // `scrollTarget` yields the view id of the focused row or of the add row; with no id there is
    // nothing to scroll to.
    if (std::optional<ui::ViewId> id = PanelListView::scrollTarget(model, focus)) {
        return PanelScrollTracking::FocusScroll{*id, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace

std::string OverflowPanelView::accessibilityLabel(const PanelViewModel& model) {
    const bool empty = model.emptyState().has_value();
    // An empty state counts as zero items, whatever `cellCount` holds, so it reads the plural
    // form.
    const int64_t count = empty ? int64_t{0} : model.cellCount();
    if (count == 1) {
        return localized("Ombrix, 1 hidden item");
    }
    return localized("Ombrix, %lld hidden items", {count});
}

std::string OverflowPanelView::accessibilityValue(const PanelViewModel& model) {
    // An empty string gives no value; only paged cells in items mode get one.
    if (model.mode() != PanelMode::items || model.emptyState() || model.plan().pageBar <= 0) {
        return "";
    }
    // `currentPage` is zero-based, so the first of three pages reads "Page 1 of 3".
    return localized("Page %lld of %lld", {model.currentPage() + 1, model.plan().pageCount});
}

ui::View OverflowPanelView::cellsArea(const std::shared_ptr<PanelViewModel>& held) const {
    const PanelGridPlan& plan = held->plan();
    ui::View cells;
    // A filter that leaves no cells shows the no-match line instead of an empty grid.
    if (held->cellCount() == 0 && held->search().isFiltering()) {
        cells = PanelNoMatchView{.query = held->search().query()};
    } else if (plan.style == PanelStyle::list) {
        cells = PanelScrollTracking{.model = held,
                                    .content = PanelListView{.model = held, .osVersion = osVersion},
                                    .followFocus = listFocusScroll};
    } else {
        cells =
            PanelGridView{.model = held, .makeCell = [held](const ObservedPanelCell& cell, int64_t index) {
                              return ui::View(ItemCellView{.cell = cell, .index = index, .model = held});
                          }};
    }
    // List viewport: fixed width by the span of its rows at `rowHeight`. Grid viewport: the span
    // of columns by the span of rows at the cell side.
    const Size viewport =
        plan.style == PanelStyle::list
            ? Size{plan.list.width, plan.span(plan.shape.rows, plan.list.rowHeight)}
            : Size{plan.span(plan.shape.columns, plan.grid.cell), plan.span(plan.shape.rows, plan.grid.cell)};
    std::vector<ui::View> area{
        ui::group({std::move(cells)}).frame(viewport.width, viewport.height, ui::Alignment::topLeading())};
    // `pageBar` is the bar's height; zero means the plan has no page bar.
    if (plan.pageBar > 0) {
        area.push_back(ui::View(PanelPageBar{.model = held}).frame(plan.size.width, plan.pageBar));
    }
    return ui::vstack(ui::HorizontalAlignment::center, 0.0, std::move(area));
}

ui::View OverflowPanelView::content(const std::shared_ptr<PanelViewModel>& held) const {
    if (held->mode() == PanelMode::addPicker) {
        return AddAppPickerView{.model = held};
    }
    const std::optional<PanelViewModel::EmptyState> empty = held->emptyState();
    if (!empty) {
        return cellsArea(held);
    }
    // Buttons hold the model weakly, so they do nothing once it is gone.
    const std::weak_ptr<PanelViewModel> weak = held;
    PanelEmptyStateView view{
        .state = *empty, .canResume = held->offersResume() && !isPreview, .onResume = [weak] {
            if (auto model = weak.lock()) {
                model->resume();
            }
        }};
    if (held->canChooseApps() && !isPreview) {
        view.onChooseApps = [weak] {
            if (auto model = weak.lock()) {
                model->openSettings(PanelViewModel::SettingsDestination::of(
                    PanelViewModel::SettingsDestination::Kind::chooseApps));
            }
        };
    }
    // Add App shows only when the config shows an add cell; it opens the add picker.
    if (held->config().showsAddCell && !isPreview) {
        view.onAddApp = [weak] {
            if (auto model = weak.lock()) {
                model->add().showPicker();
            }
        };
    }
    return view;
}

ui::View OverflowPanelView::body() const {
    // A model that is gone renders an empty view.
    auto held = model.lock();
    if (!held) {
        return ui::View();
    }
    const PanelGridPlan& plan = held->plan();
    const bool hasEmptyState = held->emptyState().has_value();
    const Size size = held->preferredSize();
    const bool renameBand = showsRenameBand(*held);
    std::vector<ui::View> stack;
    if (held->search().filtersWhileTyping() && !hasEmptyState) {
        // The band stays in the stack at zero height during the add picker or a rename, so the
        // search field stays in the view tree.
        const double height = held->mode() == PanelMode::addPicker || renameBand ? 0.0 : plan.searchBand;
        ui::View band =
            isPreview
                ? ui::color(ui::ShapeStyle::clear())
                : ui::View(PanelSearchField{.panel = model, .isCovered = renameBand, .osVersion = osVersion});
        // Clipping keeps a zero-height band from drawing outside its frame.
        stack.push_back(band.frame(size.width, height).clipped());
    }
    if (renameBand) {
        stack.push_back(held->rename()->band(osVersion).frame(size.width, plan.searchBand));
    }
    stack.push_back(content(held));

    ui::View root = ui::vstack(ui::HorizontalAlignment::center, 0.0, std::move(stack))
                        .frame(size.width, size.height, ui::Alignment::top());
    // An explicit override beats the theme model; with neither, no theme environment is applied.
    if (themeOverride) {
        root = panelThemeEnvironment(std::move(root), *themeOverride);
    } else if (theme) {
        root = panelThemeEnvironment(std::move(root), theme->panel());
    }
    return root.environment(panelViewModelKey, PanelModelReference(held))
        .accessibilityElement(ui::AccessibilityChildBehavior::contain)
        .accessibilityLabel(accessibilityLabel(*held))
        .accessibilityValue(accessibilityValue(*held));
}

}  // namespace ombrix
