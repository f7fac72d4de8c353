// PanelLayoutSection: the Panel tab's "Layout" section. It sets how the main panel lays out its cells:
// list or grid, an automatic size, one of seven presets or the person's own columns and rows, what
// happens when the icons do not fit, the page direction and the icon size; a scaled drawing of the
// resulting panel closes it. Every choice is written at once through the tab's model; the section reads
// the layout in force (the main record's own, else the document's) at every render.
//
// It keeps one state of its own, `isEditingCustomSize`: on after the person chooses "Custom…" or steps a
// side, so that "Custom…" stays chosen even when the steps land on a preset, and off again after
// "Automatic" or a preset. Main thread.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/layout_choice.h"
#include "settings/panel-notifications/panel_settings_model.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct PanelLayoutSection {
    static constexpr double kStepperSpacing = 8;
    // The grid sizes offered by name, columns × rows.
    static constexpr std::array<GridShape, 7> sizePresets{
        {{3, 3}, {3, 4}, {3, 5}, {3, 6}, {4, 4}, {5, 5}, {6, 6}}};

    struct SizeChoice {
        enum class Kind { automatic, preset, custom };
        Kind kind = Kind::automatic;
        // The preset's shape; unused by the other kinds.
        GridShape shape;

        static SizeChoice automatic() { return {Kind::automatic, {}}; }
        static SizeChoice preset(GridShape shape) { return {Kind::preset, shape}; }
        static SizeChoice custom() { return {Kind::custom, {}}; }
        bool operator==(const SizeChoice& other) const {
            return kind == other.kind && (kind != Kind::preset || shape == other.shape);
        }
    };

    std::shared_ptr<PanelSettingsModel> model;
    ui::State<bool> isEditingCustomSize{false};

    // What the Size menu shows for a layout while the person is (or is not) editing a custom size.
    static SizeChoice sizeChoice(const LayoutChoice& layout, bool isEditingCustomSize);
    // Writes what a choice of the Size menu asks for.
    void applySizeChoice(const SizeChoice& choice) const;

    ui::View body() const;

private:
    // The Size row, the custom rows while they apply, and the overflow rows of a grid.
    std::vector<ui::View> sizeRows(const LayoutChoice& layout) const;
    ui::View stepperRow(const std::string& title, int64_t value, std::function<void(int64_t)> set) const;
};

}  // namespace ombrix
