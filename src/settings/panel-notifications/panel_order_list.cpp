/*
 * Lists the hidden apps in the model's order as a list that can be reordered by dragging, one
 * `PanelOrderRow` per model row, or an empty-state row when there are none. Each row shows an
 * icon, the name and an optional caption line. Its context menu and accessibility actions move or
 * remove it through the model by row id. Those actions hold the model weakly, so they do nothing
 * once it is gone.
 */
#include "settings/panel-notifications/panel_order_list.h"

#include <utility>

#include "platform/menu.h"
#include "runtime/string_catalog.h"
#include "settings/panel-notifications/hidden_apps_empty_row.h"
#include "settings/settings_window_controller.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/reorderable_list.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

using MoveStep = PanelSettingsModel::MoveStep;

// A middle dot with a space on each side, placed between caption parts.
constexpr const char* kCaptionSeparator = " \u00B7 ";

}  // namespace

ui::View PanelOrderList::body() const {
    if (!model) {
        return ui::View();
    }
    const std::vector<PanelSettingsModel::Row>& rows = model->rows();
    if (rows.empty()) {
        return hiddenAppsEmptyRow(settingsWindow);
    }
    std::vector<std::pair<ui::ViewId, ui::View>> shown;
    shown.reserve(rows.size());
    for (const PanelSettingsModel::Row& row : rows) {
        // The row id is the view identity, so a dragged or redrawn row follows its app rather than
        // its position.
        shown.emplace_back(ui::ViewId(row.id), ui::View(PanelOrderRow{model, row}));
    }
    return ui::reorderableList(std::move(shown), [held = model](std::size_t from, std::size_t to) {
        // A drop moves the single dragged index to the target index, both converted to the model's
        // `int64_t` positions.
        held->move(std::set<int64_t>{static_cast<int64_t>(from)}, static_cast<int64_t>(to));
    });
}

// For example, a real name "X" on an app that is not running gives "X · Not running". A running
// app with a known position and no real name gives none, and the row shows no caption line.
std::optional<std::string> PanelOrderRow::caption(const PanelSettingsModel::Row& row) {
    std::vector<std::string> parts;
    if (row.realName) {
        parts.push_back(*row.realName);
    }
    if (!row.isRunning) {
        parts.push_back(localized("Not running"));
    }
    if (row.isPositionUnknown) {
        parts.push_back(localized("Position not seen yet"));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        joined += kCaptionSeparator;
        joined += parts[i];
    }
    return joined;
}

std::shared_ptr<Menu> PanelOrderRow::menu(const std::shared_ptr<PanelSettingsModel>& model,
                                          const std::string& id) {
    auto made = Menu::make();
    // The enabling below is what the person sees; the menu must not redo it.
    made->autoenablesItems = false;
    const std::weak_ptr<PanelSettingsModel> weak = model;
    for (const auto& [title, step] :
         {std::pair{"Move to Top", MoveStep::top}, std::pair{"Move to Bottom", MoveStep::bottom}}) {
        // The step is copied into its own capture because a lambda cannot capture a structured
        // binding in C++17.
        auto item = MenuItem::make(localized(title), [weak, id, step = step] {
            if (const std::shared_ptr<PanelSettingsModel> held = weak.lock()) {
                held->move(id, step);
            }
        });
        // Each item's enabled state is taken from the model when the menu is made, for example
        // "Move to Top" is off for the first row.
        item->isEnabled = model->canMove(id, step);
        made->addItem(std::move(item));
    }
    made->addItem(MenuItem::separator());
    // Removal has no precondition here, so this item is always enabled.
    made->addItem(MenuItem::make(localized("Remove from Ombrix"), [weak, id] {
        if (const std::shared_ptr<PanelSettingsModel> held = weak.lock()) {
            held->removeFromPanel(id);
        }
    }));
    return made;
}

ui::View PanelOrderRow::body() const {
    if (!model) {
        return ui::View();
    }
    std::vector<ui::View> texts{ui::text(row.name).lineLimit(1).truncationMode(ui::TruncationMode::tail)};
    if (const std::optional<std::string> line = caption(row)) {
        texts.push_back(ui::text(*line)
                            .font(ui::TextStyle::caption)
                            .foregroundStyle(ui::ShapeStyle::secondary())
                            .lineLimit(1));
    }
    ui::View picture =
        row.icon ? ui::View(ui::image(*row.icon).resizable().interpolation(ui::ImageInterpolation::high))
                 : ui::View();
    ui::View content =
        ui::hstack(ui::VerticalAlignment::center, kSpacing,
                   {picture.frame(PanelSettingsModel::kIconSide, PanelSettingsModel::kIconSide)
                        .accessibilityHidden(),
                    ui::vstack(ui::HorizontalAlignment::leading, kTextSpacing, std::move(texts)),
                    ui::spacer(kTrailingSpace)})
            .padding(ui::Edges::vertical, kVerticalPadding)
            .contentShape(ui::Shape::rectangle())
            .contextMenu([model = model, id = row.id] { return menu(model, id); })
            .accessibilityElement(ui::AccessibilityChildBehavior::combine);
    const std::weak_ptr<PanelSettingsModel> weak = model;
    for (const auto& [title, step] :
         {std::pair{"Move Up", MoveStep::up}, std::pair{"Move Down", MoveStep::down}}) {
        // An accessibility action is added only for a move the model allows now, so the first row
        // has no "Move Up".
        if (model->canMove(row.id, step)) {
            content = content.accessibilityAction(localized(title), [weak, id = row.id, step = step] {
                if (const std::shared_ptr<PanelSettingsModel> held = weak.lock()) {
                    held->move(id, step);
                }
            });
        }
    }
    return content;
}

}  // namespace ombrix
