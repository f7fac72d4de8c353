/*
 * Builds what a hidden icon's grid cell and list row share: the fill and picture opacity worked
 * out from drag, hover and press state, the picture, the collateral badge, the mouse area whose
 * callbacks forward clicks, drags and menu events to the panel model, and the accessibility
 * element with its named actions. Every closure captures the model as a weak pointer and locks it
 * when it runs, so a closure that outlives the model does nothing. Hover, press, VoiceOver focus
 * and the mouse anchor live in a ViewState that the cell view and these closures share. Whether a
 * cell may be reordered, renamed or dropped is asked of the model's sub-models, not decided here.
 */
#include "panel/panel_cell_interaction.h"

#include <utility>

#include "item-rows/system_item_tile_view.h"
#include "panel/item_context_menu_plan.h"
#include "panel/panel_cell_text.h"
#include "panel/panel_view_model.h"
#include "panel/views/add_symbol.h"
#include "panel/views/glyph_backing.h"
#include "platform/application.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/font.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/view_representable.h"

namespace ombrix::PanelCellInteraction {

namespace {

// System items' owner ids begin with this prefix; accessibilityValue uses it to keep the "outside
// the Applications folder" reason off system items, which never get that text.
constexpr const char* kSystemOwnerPrefix = "system:";
constexpr const char* kBadgeSymbol = "exclamationmark.circle.fill";

using Step = PanelReorderModel::Step;

// A named action that runs on the model while it lives.
ui::View withModelAction(ui::View view, const std::string& name, const std::weak_ptr<PanelViewModel>& weak,
                         std::function<void(PanelViewModel&)> act) {
    // The action captures the weak pointer, not the model, so a VoiceOver action fired after the
    // panel model is gone runs nothing.
    return view.accessibilityAction(name, [weak, act = std::move(act)] {
        if (auto model = weak.lock()) {
            act(*model);
        }
    });
}

}  // namespace

bool isDragSource(const PanelCell& cell, const PanelViewModel& model) {
    // drag() is empty while no drag runs, so then no cell is a source; the comparison is by owner
    // id, not by cell id.
    const std::optional<PanelDrag>& drag = model.reorder().drag();
    return drag && drag->ownerID == cell.ownerID;
}

ui::ShapeStyle fill(bool isDragSource, bool isOverMenuBar, bool isPressed, bool isHovered) {
    // The order of the checks sets precedence. For example, a pressed and hovered drag source away
    // from a menu bar is clear, and over a menu bar it gets the accent at 0.28; press and hover
    // count only for cells that are not dragged.
    if (isDragSource) {
        return isOverMenuBar ? ui::ShapeStyle::accent().opacity(kOverMenuBarOpacity)
                             : ui::ShapeStyle::clear();
    }
    if (isPressed) {
        return ui::ShapeStyle::primary().opacity(kPressedOpacity);
    }
    if (isHovered) {
        return ui::ShapeStyle::primary().opacity(kHoveredOpacity);
    }
    return ui::ShapeStyle::clear();
}

double pictureOpacity(const PanelCell& cell, bool isDragSource, double collateralOpacity) {
    // Drag state outranks collateral dimming: a collateral cell being dragged gets 0.35, not the
    // theme's collateral opacity, and a collateral cell that keeps full strength gets 1.
    if (isDragSource) {
        return kDragSourceOpacity;
    }
    if (cell.isCollateral && !cell.keepsFullStrengthWhenDimmed) {
        return collateralOpacity;
    }
    return 1;
}

ui::View picture(const PanelCell& cell, double tileSide) {
    // A tile wins even when the cell also carries an image; tileSide sizes only the tile, while
    // the image fills whatever frame the caller gives it.
    if (cell.tile) {
        return ui::View(SystemItemTileView{.tile = *cell.tile, .side = tileSide});
    }
    return imagePicture(cell);
}

ui::View imagePicture(const PanelCell& cell) {
    // Resizable, so the caller's frame decides the drawn size; high interpolation smooths a bitmap
    // scaled to that size.
    ui::ImageView image = ui::image(cell.image).resizable().interpolation(ui::ImageInterpolation::high);
    // Template images are recoloured in the primary style; all other images keep their own colours
    // and are drawn on a glyph backing chosen by the bar tone they were captured on.
    if (cell.isTemplateImage) {
        return image.renderingMode(ui::ImageRenderingMode::asTemplate)
            .aspectRatio(ui::ContentMode::fit)
            .foregroundStyle(ui::ShapeStyle::primary());
    }
    return glyphBacked(image.aspectRatio(ui::ContentMode::fit), cell.glyphBarTone);
}

ui::View collateralBadge(ui::View content, double dx) {
    // The badge is hidden from accessibility; accessibilityValue already states its meaning in
    // words for app cells.
    return content.overlay(ui::symbol(kBadgeSymbol)
                               .font(ui::Font::system(kBadgeFontSize).bold())
                               .symbolRenderingMode(ui::SymbolRenderingMode::hierarchical)
                               .foregroundStyle(ui::ShapeStyle::secondary())
                               .offset(dx, kBadgeDrop)
                               .accessibilityHidden(),
                           ui::Alignment::bottomTrailing());
}

ui::View forgettingHighlightOnShow(ui::View content, int64_t showCount, ui::State<bool> isHovered,
                                   ui::State<bool> isPressed) {
    // Old and new values are ignored: any change of showCount, whatever its value, clears both
    // flags.
    return content.onChange(showCount, std::function<void(const int64_t&, const int64_t&)>(
                                           [isHovered, isPressed](const int64_t&, const int64_t&) {
                                               isHovered.set(false);
                                               isPressed.set(false);
                                           }));
}

std::string accessibilityValue(const PanelCell& cell) {
    // Example: a collateral app cell with notifications gives "Has notifications, Hidden by macOS
    // because…"; a collateral system cell without notifications gives the empty string.
    std::vector<std::string> parts;
    if (cell.hasNotification) {
        parts.push_back(localized("Has notifications"));
    }
    if (cell.isCollateral && !cell.ownerID.starts_with(kSystemOwnerPrefix)) {
        parts.push_back(localized("Hidden by macOS because it runs outside the Applications folder"));
    }
    std::string value;
    for (const std::string& part : parts) {
        // The separator goes only before the second and later parts, so a single part has no
        // leading ", ".
        value += value.empty() ? part : ", " + part;
    }
    return value;
}

void open(const std::weak_ptr<PanelViewModel>& model, const PanelCell& cell, bool secondary) {
    if (auto held = model.lock()) {
        // The model decides what primary and secondary mean for the item; this function only picks
        // between them.
        held->openItem(cell.item, secondary ? PanelViewModel::OpenAction::secondary
                                            : PanelViewModel::OpenAction::primary);
    }
}

CellMouseArea mouseArea(const PanelCell& cell, const std::shared_ptr<PanelViewModel>& model,
                        const ViewState& state, Size pictureSize) {
    const ui::EnvironmentValues& environment = ui::environment();
    const std::weak_ptr<PanelViewModel> weak = model;
    CellMouseArea area;
    const PanelRenaming* rename = model->rename();
    // The tooltip is left empty while any rename is in progress, whichever cell that rename is
    // for.
    if (!(rename && rename->isRenaming())) {
        area.toolTip = PanelCellText::tooltip(cell.textInput());
    }
    area.toolTipAppearance = environment[panelTooltipAppearance];
    area.anchor = state.anchor;
    area.makeMenu = [weak, cell]() -> std::shared_ptr<Menu> {
        auto held = weak.lock();
        return held ? ItemContextMenuPlan::makeMenu(cell, held) : nullptr;
    };
    area.onHover = [hovered = state.isHovered](bool on) { hovered.set(on); };
    area.onPress = [pressed = state.isPressed](bool on) { pressed.set(on); };
    // Only the Option bit decides. Other modifiers are ignored, so a Command-click opens the
    // primary action.
    area.onClick = [weak, cell](uint64_t flags) { open(weak, cell, (flags & ModifierFlag::option) != 0); };
    area.onDrag = [weak, cell, pictureSize](const CellMouseArea::DragPhase& phase) {
        auto held = weak.lock();
        if (!held) {
            return;
        }
        if (const auto* began = std::get_if<CellMouseArea::Began>(&phase)) {
            // A drag starts in the reorder model with the cell's image and the size it is drawn
            // at; phases other than Began and Ended are ignored here.
            held->reorder().handleDrag(cell, cell.image, began->point, pictureSize);
        } else if (std::holds_alternative<CellMouseArea::Ended>(phase)) {
            // The drag session ends a drop itself; a drag it never took over is called off here.
            const std::optional<PanelDrag>& drag = held->reorder().drag();
            // Cancels only when the running drag started from this very cell (matched by cell id),
            // so another cell's ending phase leaves an unrelated drag alone.
            if (drag && drag->cellID == cell.id) {
                held->reorder().cancelDrag();
            }
        }
    };
    area.onMenu = [weak](bool open) {
        auto held = weak.lock();
        if (!held) {
            return;
        }
        // A close is always reported, but an open only for a writable model, so in a read-only
        // panel a menu neither cancels a drag nor marks the menu active. Before an open is
        // reported, any drag is cancelled.
        if (!open) {
            held->contextMenuDidClose();
        } else if (!held->isReadOnly()) {
            held->reorder().cancelDrag();
            held->contextMenuDidOpen();
        }
    };
    area.isInMenuBar = [weak](Point point) {
        auto held = weak.lock();
        // False once the model is gone; otherwise it asks the model's drop location for the point.
        return held && held->dropLocation(point).kind == PanelDropLocation::Kind::overMenuBar;
    };
    return area;
}

ui::View accessibleAndReacting(ui::View content, const PanelCell& cell, int64_t index,
                               const std::shared_ptr<PanelViewModel>& model, const ViewState& state) {
    const std::weak_ptr<PanelViewModel> weak = model;
    using ContextMenuRequest = PanelViewModel::ContextMenuRequest;
    using FocusRequest = PanelViewModel::AccessibilityFocusRequest;

    // Three reactions to values the model publishes; each closure is handed the old and the new
    // value and uses only the new one.
    ui::View view =
        content
            .onChange(model->showCount(), std::function<void(const int64_t&, const int64_t&)>(
                                              [hovered = state.isHovered, pressed = state.isPressed](
                                                  const int64_t&, const int64_t&) {
                                                  hovered.set(false);
                                                  pressed.set(false);
                                              }))
            .onChange(
                model->contextMenuRequest(),
                std::function<void(const std::optional<ContextMenuRequest>&,
                                   const std::optional<ContextMenuRequest>&)>(
                    [weak, index, anchor = state.anchor](const std::optional<ContextMenuRequest>&,
                                                         const std::optional<ContextMenuRequest>& request) {
                        auto held = weak.lock();
                        // Every cell sees each request; only the cell whose index equals the
                        // requested index consumes it.
                        if (!held || !request || request->index != index) {
                            return;
                        }
                        held->consumeContextMenuRequest(*request);
                        // The menu opens on the next turn, once this change has been laid out.
                        Runtime::current().mainLoop().post([anchor] {
                            if (auto view = anchor->view.lock()) {
                                view->showMenuBelowCell();
                            }
                        });
                    }))
            .onChange(
                model->accessibilityFocusRequest(),
                std::function<void(const std::optional<FocusRequest>&, const std::optional<FocusRequest>&)>(
                    [focus = state.hasAccessibilityFocus, id = cell.id](
                        const std::optional<FocusRequest>&, const std::optional<FocusRequest>& request) {
                        // Matched by cell id, unlike the context menu request, which is matched by
                        // index.
                        if (request && request->cellID == id) {
                            focus.set(true);
                        }
                    }));

    view =
        view.accessibilityElement()
            .accessibilityLabel(PanelCellText::label(cell.textInput()))
            .accessibilityValue(accessibilityValue(cell))
            .accessibilityAddTraits(ui::AccessibilityTrait::button)
            .accessibilityAction([weak, cell] { open(weak, cell, false); })
            .accessibilityFocused(state.hasAccessibilityFocus.binding())
            .accessibilityAction(localized("Open menu"), [weak, cell] { open(weak, cell, false); })
            .accessibilityAction(localized("Open secondary menu"), [weak, cell] { open(weak, cell, true); });
    // Collateral cells get no "Always show in menu bar" action: the person did not hide their app.
    if (!cell.isCollateral) {
        view = withModelAction(view, localized("Always show in menu bar"), weak,
                               [owner = cell.ownerID](PanelViewModel& held) { held.alwaysShow(owner); });
    }
    // The four move actions exist only when the reorder model lets this cell move. Each passes the
    // owner id and a step, so the move applies to the owner's place.
    if (model->reorder().canReorder(cell)) {
        const std::pair<const char*, Step> moves[] = {
            {"Move earlier", Step::earlier},
            {"Move later", Step::later},
            {"Move to start", Step::toStart},
            {"Move to end", Step::toEnd},
        };
        for (const auto& move : moves) {
            view = withModelAction(view, localized(move.first), weak,
                                   [owner = cell.ownerID, step = move.second](PanelViewModel& held) {
                                       held.reorder().move(owner, step);
                                   });
        }
    }
    // rename() may be null, and then neither rename nor change-icon is offered; change-icon also
    // needs the model to allow choosing apps.
    const PanelRenaming* rename = model->rename();
    if (rename && rename->canRename(cell)) {
        view =
            withModelAction(view, localized("names.a11y.action.rename"), weak, [cell](PanelViewModel& held) {
                // The rename sub-model is looked up again when the action runs rather than
                // captured, so the closure holds only the weak model.
                if (PanelRenaming* renaming = held.rename()) {
                    renaming->begin(cell);
                }
            });
        if (model->canChooseApps()) {
            view = withModelAction(view, localized("names.a11y.action.changeIcon"), weak,
                                   [cell](PanelViewModel& held) { held.changeIcon(cell); });
        }
    }
    return view;
}

}  // namespace ombrix::PanelCellInteraction
