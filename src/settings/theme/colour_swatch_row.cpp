/*
 * Draws Custom's colour wells and the "+" tile from the model's colours on each render. Every tap,
 * key, menu item and VoiceOver action goes to Wells, which reaches the model through a weak
 * pointer and the colour panel through the row's FreeformColorLink state, and records in editing
 * the well it opened last. editing and keyboard focus together decide which wells wear the ring,
 * and going off screen detaches the link.
 */
#include "settings/theme/colour_swatch_row.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/menu.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/theme_plus_tile.h"
#include "settings/theme/theme_text.h"
#include "settings/theme/theme_tile_ring.h"
#include "settings/theme/tile_keys.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kWellBorder = 0.5;
constexpr const char* kMenuEllipsis = "…";

// What the row's wells and "+" do; each holds the model weakly and shares the row's state.
struct Wells {
    // The model is held weakly, so a closure that outlives the model changes nothing in it.
    std::weak_ptr<ThemeSettingsModel> model;
    ui::State<std::shared_ptr<FreeformColorLink>> colorLink;
    ui::State<std::optional<std::size_t>> editing;
    SharedColorPanel panel;

    void open(std::size_t index) const {
        const std::shared_ptr<ThemeSettingsModel> held = model.lock();
        if (!held) {
            return;
        }
        // Colours are read afresh here, so an index past the current end, as after a removal since
        // the row was drawn, opens nothing.
        const std::vector<RGBAColor> colours = held->custom().colors;
        if (index >= colours.size()) {
            return;
        }
        if (editing.get() != index) {
            editing.set(index);
        }
        // The panel starts on the well's colour, and each pick is written back at this index
        // through a weak model, so picks arriving after the model is gone are dropped.
        colorLink.get()->attach(panel, colours[index], [weak = model, index](const RGBAColor& colour) {
            if (const std::shared_ptr<ThemeSettingsModel> target = weak.lock()) {
                target->setColor(colour, index);
            }
        });
    }

    void add() const {
        const std::shared_ptr<ThemeSettingsModel> held = model.lock();
        if (!held) {
            return;
        }
        // The colour is committed first, so afterwards the last index is the new well, which open
        // puts on the panel; the count check keeps count - 1 from wrapping.
        held->commit(held->custom().addingColour());
        const std::size_t count = held->custom().colors.size();
        if (count > 0) {
            open(count - 1);
        }
    }

    void remove(std::size_t index) const {
        // The link and the ring are cleared even when the model is gone; only the removal itself
        // needs the model.
        colorLink.get()->detach();
        editing.set(std::nullopt);
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            held->removeColor(index);
        }
    }
};

}  // namespace

ui::View ColourSwatchRow::body() const {
    const std::vector<RGBAColor> colours = model->custom().colors;
    const std::size_t count = colours.size();
    // With one colour left, Delete, the menu item and the VoiceOver remove action are all absent,
    // so the last well cannot be removed.
    const bool removable = count >= 2;
    const std::optional<ColourSwatchRow::Slot> focus = focused.get();
    const std::optional<std::size_t> edited = editing.get();
    // The colour panel comes from the environment under sharedColorPanelKey; each closure below
    // keeps its own copy of wells.
    const Wells wells{model, colorLink, editing, ui::environment()[sharedColorPanelKey]};
    const ui::Shape shape =
        ui::Shape::roundedRectangle(kWellCornerRadius, ui::RoundedCornerStyle::continuous);

    // A spacer with no minimum length leads the line and takes the free width, pushing the wells
    // to the trailing edge.
    std::vector<ui::View> line{ui::spacer(0)};
    for (std::size_t i = 0; i < count; ++i) {
        const RGBAColor& c = colours[i];
        ui::View well =
            ui::zstack({shape.fill(ui::ShapeStyle::color(render::Color{c.red, c.green, c.blue, c.alpha})),
                        shape.strokeBorder(ui::ShapeStyle::separator(), {.lineWidth = kWellBorder})})
                .frame(kWellSide, kWellSide)
                .contentShape(shape);
        // Focus and editing ring wells independently: keyboard focus on well 0 while the panel
        // edits well 2 rings both.
        if (focus == ColourSwatchRow::Slot::colour(i) || edited == i) {
            well = std::move(well).overlay(ThemeTileRing{.side = kWellSide, .hasHairline = false});
        }
        const std::string change = localized("theme.freeform.change.a11y");
        const std::string remove = localized("theme.freeform.remove.a11y");
        ui::View control =
            std::move(well)
                .onTapGesture([wells, i] { wells.open(i); })
                .focused(focused.binding(), ColourSwatchRow::Slot::colour(i))
                .focusEffectDisabled()
                .onKeyPress([wells, i, removable](const ui::KeyPress& press) {
                    // Return or Space opens the well and Delete removes it only while removable;
                    // any other key returns ignored.
                    if (TileKeys::isReturnOrSpace(press)) {
                        wells.open(i);
                        return ui::KeyPressResult::handled;
                    }
                    if (TileKeys::isDelete(press) && removable) {
                        wells.remove(i);
                        return ui::KeyPressResult::handled;
                    }
                    return ui::KeyPressResult::ignored;
                })
                .contextMenu([wells, i, removable, change, remove] {
                    // The menu is built each time it is asked for: "Change" with an ellipsis
                    // always, "Remove" only while removable.
                    std::shared_ptr<Menu> menu = Menu::make();
                    menu->addItem(MenuItem::make(change + kMenuEllipsis, [wells, i] { wells.open(i); }));
                    if (removable) {
                        menu->addItem(MenuItem::make(remove, [wells, i] { wells.remove(i); }));
                    }
                    return menu;
                })
                .accessibilityElement()
                .accessibilityLabel(ThemeText::wellLabel(i, count))
                .accessibilityValue(ColourNames::spokenName(c))
                .accessibilityAddTraits(ui::AccessibilityTraits(ui::AccessibilityTrait::button))
                .accessibilityAction(change, [wells, i] { wells.open(i); });
        if (removable) {
            control = std::move(control).accessibilityAction(remove, [wells, i] { wells.remove(i); });
        }
        // Ids follow position, so removing a well shifts the ids of the wells after it down by
        // one.
        line.push_back(std::move(control).id(static_cast<int64_t>(i)));
    }
    // The "+" tile appears only below kMaxColours: with three colours the line holds just the
    // wells.
    if (count < kMaxColours) {
        const std::string help = localized("theme.tint.add.help");
        line.push_back(ui::View(ThemePlusTile{.side = kWellSide,
                                              .style = ThemePlusTile::Style::colours,
                                              .isFocused = focus == ColourSwatchRow::Slot::add()})
                           .onTapGesture([wells] { wells.add(); })
                           .focused(focused.binding(), ColourSwatchRow::Slot::add())
                           .focusEffectDisabled()
                           .onKeyPress([wells](const ui::KeyPress& press) {
                               // Only Return or Space adds; the tile has no Delete handling, and
                               // its id is the string "add", apart from the wells' integer ids.
                               if (!TileKeys::isReturnOrSpace(press)) {
                                   return ui::KeyPressResult::ignored;
                               }
                               wells.add();
                               return ui::KeyPressResult::handled;
                           })
                           .help(help)
                           .accessibilityElement()
                           .accessibilityLabel(localized("theme.tint.add.a11y"))
                           .accessibilityHint(help)
                           .accessibilityAddTraits(ui::AccessibilityTraits(ui::AccessibilityTrait::button))
                           .accessibilityAction([wells] { wells.add(); })
                           .id("add"));
    }
    // The link is read when the body is built and captured for onDisappear, which detaches it when
    // the row goes off screen.
    const std::shared_ptr<FreeformColorLink> link = colorLink.get();
    return ui::hstack(ui::VerticalAlignment::center, kGap, std::move(line)).onDisappear([link] {
        link->detach();
    });
}

}  // namespace ombrix
