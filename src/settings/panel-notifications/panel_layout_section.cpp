/*
 * Builds the Layout section of the Panel tab from the layout in force, read once per render into a
 * value the bindings capture. The Size picker shows the stored fixed grid as a `SizeChoice`
 * through `sizeChoice`. `applySizeChoice` writes a picked choice back and sets
 * `isEditingCustomSize`, and the column and row steppers appear only under the custom choice. Each
 * other picker writes through one model setter. Size and overflow rows appear only for the grid
 * style, and the page-direction row only when overflow shows pages.
 */
#include "settings/panel-notifications/panel_layout_section.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/locale_format.h"
#include "runtime/string_catalog.h"
#include "settings/panel-notifications/grid_size_preview.h"
#include "settings/panel-notifications/settings_row.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/stepper.h"

namespace ombrix {

namespace {

// A picker that shows its title to accessibility only, at its ideal size, in a labelled row.
ui::View pickerRow(const std::string& title, ui::View picker,
                   ui::PickerStyle style = ui::PickerStyle::automatic) {
    // The style is set through the environment before the picker is sized, so segmented and menu
    // pickers both keep their ideal width.
    return settingsRow(title, picker.environment(ui::pickerStyleKey, style).fixedSize());
}

}  // namespace

PanelLayoutSection::SizeChoice PanelLayoutSection::sizeChoice(const LayoutChoice& layout,
                                                              bool isEditingCustomSize) {
    // No fixed grid means automatic, whatever the editing flag says.
    if (!layout.fixedGrid) {
        return SizeChoice::automatic();
    }
    // The flag wins over the presets. For example, stepping 3 × 4 to 3 × 5 keeps "Custom…" chosen
    // instead of jumping to the preset.
    if (isEditingCustomSize) {
        return SizeChoice::custom();
    }
    const GridShape fixed = *layout.fixedGrid;
    // For example, a stored 4 × 4 shows as that preset and a stored 4 × 5 shows as "Custom…".
    if (std::find(sizePresets.begin(), sizePresets.end(), fixed) != sizePresets.end()) {
        return SizeChoice::preset(fixed);
    }
    return SizeChoice::custom();
}

void PanelLayoutSection::applySizeChoice(const SizeChoice& choice) const {
    switch (choice.kind) {
        case SizeChoice::Kind::automatic:
            isEditingCustomSize.set(false);
            model->setFixedGrid(std::nullopt);
            break;
        case SizeChoice::Kind::custom:
            isEditingCustomSize.set(true);
            // The steppers start from the size the panel has now.
            if (!model->layoutInForce().fixedGrid) {
                model->setFixedGrid(model->automaticShape());
            }
            break;
        case SizeChoice::Kind::preset:
            isEditingCustomSize.set(false);
            model->setFixedGrid(choice.shape);
            break;
    }
}

ui::View PanelLayoutSection::stepperRow(const std::string& title, int64_t value,
                                        std::function<void(int64_t)> set) const {
    const std::string shown = formatInteger(value);
    // The number shows beside the arrows; VoiceOver reads it as the stepper's value instead.
    ui::Stepper stepper{ui::View(), [set, value] { set(std::min(value + 1, GridShape::kMaximum)); },
                        [set, value] { set(std::max(value - 1, GridShape::kMinimum)); },
                        value<GridShape::kMaximum, value> GridShape::kMinimum};
    return settingsRow(
        title,
        ui::hstack(
            ui::VerticalAlignment::center, kStepperSpacing,
            {ui::text(shown).font(ui::Font(ui::TextStyle::body).monospacedDigit()).accessibilityHidden(),
             ui::View(std::move(stepper))
                 .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                 .accessibilityLabel(title)
                 .accessibilityValue(shown)}));
}

std::vector<ui::View> PanelLayoutSection::sizeRows(const LayoutChoice& layout) const {
    // The order is Automatic, the seven presets, then "Custom…".
    std::vector<std::pair<SizeChoice, std::string>> options{
        {SizeChoice::automatic(), localized("Automatic")}};
    for (const GridShape& shape : sizePresets) {
        options.emplace_back(SizeChoice::preset(shape),
                             localized("%lld × %lld", {shape.columns, shape.rows}));
    }
    options.emplace_back(SizeChoice::custom(), localized("Custom…"));
    const bool editing = isEditingCustomSize.get();
    // A copy of the section goes into the setter, giving it the model and the editing state after
    // this render returns.
    const PanelLayoutSection section = *this;
    ui::Picker size = ui::makePicker<SizeChoice>(
        localized("Size"),
        ui::Binding<SizeChoice>([layout, editing] { return sizeChoice(layout, editing); },
                                [section](SizeChoice choice) { section.applySizeChoice(choice); }),
        std::move(options));
    // Dividers around the presets.
    size.dividersBefore = {1, 1 + sizePresets.size()};
    std::vector<ui::View> rows{pickerRow(localized("Size"), ui::View(std::move(size)))};

    // `sizeChoice` returns custom only when a fixed grid exists, and the explicit check also
    // guards the dereference below.
    if (sizeChoice(layout, editing).kind == SizeChoice::Kind::custom && layout.fixedGrid) {
        const GridShape fixed = *layout.fixedGrid;
        rows.push_back(stepperRow(localized("Columns"), fixed.columns, [section, fixed](int64_t columns) {
            // Stepping turns the flag on first, so a step that lands on a preset still reads as
            // custom. It then writes one new side, keeping the other from the captured shape.
            section.isEditingCustomSize.set(true);
            section.model->setFixedGrid(GridShape{columns, fixed.rows});
        }));
        rows.push_back(stepperRow(localized("Rows"), fixed.rows, [section, fixed](int64_t rows) {
            section.isEditingCustomSize.set(true);
            section.model->setFixedGrid(GridShape{fixed.columns, rows});
        }));
    }
    const std::shared_ptr<PanelSettingsModel> held = model;
    rows.push_back(pickerRow(
        localized("When icons don't fit"),
        ui::picker<PanelOverflow>(
            localized("When icons don't fit"),
            ui::Binding<PanelOverflow>([layout] { return layout.overflow; },
                                       [held](PanelOverflow overflow) { held->setOverflow(overflow); }),
            {{PanelOverflow::scrollVertical, localized("Scroll down")},
             {PanelOverflow::scrollHorizontal, localized("Scroll sideways")},
             {PanelOverflow::pages, localized("Show pages")}})));
    // The page direction matters only for pages, so scrolling overflow hides the row.
    if (layout.overflow == PanelOverflow::pages) {
        rows.push_back(pickerRow(
            localized("Page direction"),
            ui::picker<PanelAxis>(localized("Page direction"),
                                  ui::Binding<PanelAxis>([layout] { return layout.pageAxis; },
                                                         [held](PanelAxis axis) { held->setPageAxis(axis); }),
                                  {{PanelAxis::horizontal, localized("Sideways")},
                                   {PanelAxis::vertical, localized("Up and down")}}),
            ui::PickerStyle::segmented));
    }
    return rows;
}

ui::View PanelLayoutSection::body() const {
    if (!model) {
        return ui::View();
    }
    // One snapshot per render; every getter below returns a field of it.
    const LayoutChoice layout = model->layoutInForce();
    const std::shared_ptr<PanelSettingsModel> held = model;
    std::vector<ui::View> rows{
        pickerRow(localized("Show as"),
                  ui::picker<PanelStyle>(
                      localized("Show as"),
                      ui::Binding<PanelStyle>([layout] { return layout.style; },
                                              [held](PanelStyle style) { held->setStyle(style); }),
                      {{PanelStyle::grid, localized("Grid")}, {PanelStyle::list, localized("List")}}),
                  ui::PickerStyle::segmented)};
    // A list has no size or overflow rows; they are added only for a grid.
    if (layout.style == PanelStyle::grid) {
        for (ui::View& row : sizeRows(layout)) {
            rows.push_back(std::move(row));
        }
    }
    rows.push_back(
        pickerRow(localized("Icon size"),
                  ui::picker<PanelCellSize>(
                      localized("Icon size"),
                      ui::Binding<PanelCellSize>([layout] { return layout.cellSize; },
                                                 [held](PanelCellSize size) { held->setCellSize(size); }),
                      {{PanelCellSize::small, localized("Small")},
                       {PanelCellSize::medium, localized("Medium")},
                       {PanelCellSize::large, localized("Large")}}),
                  ui::PickerStyle::segmented));
    // The scaled drawing takes its plan from the model, so it follows the same writes as the
    // controls above.
    rows.push_back(GridSizePreview{model->previewPlan()});
    return ui::section(localized("Layout"), std::move(rows));
}

}  // namespace ombrix
