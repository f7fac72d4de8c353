/*
 * Builds the symbol picker: a search field bound to the model's `symbolQuery`, over either a
 * scrolling grid of the matching curated symbols or two lines saying nothing matched. Results are
 * recomputed from the query on each render. Each `SymbolCell` is a plain button that calls
 * `chooseSymbol` through a weak model pointer. A cell counts as chosen only when the stored
 * override names its symbol; the chosen cell gets an accent ring, a check badge and the selected
 * trait.
 */
#include "personalise/symbol_picker_view.h"

#include <functional>
#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"
#include "ui/state.h"
#include "ui/text_field.h"

namespace ombrix {

namespace {

// The same shape is used for the tile's fill and for the chosen ring, so the two line up.
ui::Shape cellShape() {
    return ui::Shape::roundedRectangle(SymbolPickerView::kCellCornerRadius,
                                       ui::RoundedCornerStyle::continuous);
}

// A white check on an accent disc.
ui::View checkmark() {
    const ui::View check =
        ui::symbol(SymbolPickerView::kCheckSymbol)
            .font(ui::Font::system(SymbolPickerView::kCheckFontSize, render::FontWeight::bold))
            .foregroundStyle(ui::ShapeStyle::accent());
    // A white disc padded 1 point sits behind the accent check, shifted right and up by
    // `kCheckOffset`. VoiceOver skips it, because the selected trait already says the same.
    return ui::zstack(
               {ui::Shape::circle().fill(ui::ShapeStyle::color(render::Color::white())).padding(1), check})
        .fixedSize()
        .offset(SymbolPickerView::kCheckOffset, -SymbolPickerView::kCheckOffset)
        .accessibilityHidden();
}

// One tile in the grid; `isHovered` is its own state, and it switches the fill opacity.
struct SymbolCell {
    CuratedSymbol symbol;
    bool isChosen = false;
    std::function<void()> choose;
    ui::State<bool> isHovered{false};

    ui::View body() const {
        const double fill =
            isHovered.get() ? SymbolPickerView::kHoverOpacity : SymbolPickerView::kRestOpacity;
        ui::View label = ui::symbol(symbol.symbol)
                             .symbolRenderingMode(ui::SymbolRenderingMode::monochrome)
                             .font(ui::Font::system(SymbolPickerView::kSymbolFontSize))
                             .foregroundStyle(ui::ShapeStyle::primary())
                             .frame(SymbolPickerView::kCellSide, SymbolPickerView::kCellSide)
                             .background(cellShape().fill(ui::ShapeStyle::primary().opacity(fill)))
                             .contentShape(ui::Shape::rectangle());
        if (isChosen) {
            label = label
                        .overlay(cellShape().strokeBorder(
                            ui::ShapeStyle::accent(),
                            render::StrokeStyle{.lineWidth = SymbolPickerView::kRingWidth}))
                        .overlay(checkmark(), ui::Alignment::topTrailing());
        }
        // The plain button style keeps the tile looking as drawn; the symbol's name serves as both
        // the tooltip and the VoiceOver label.
        ui::View cell = ui::button(std::move(label), choose)
                            .environment(ui::buttonStyleKey, ui::ButtonStyle::plain)
                            .onHover([hovered = isHovered](bool over) { hovered.set(over); })
                            .help(symbol.name)
                            .accessibilityLabel(symbol.name);
        return isChosen ? cell.accessibilityAddTraits(ui::AccessibilityTrait::selected) : cell;
    }
};

}  // namespace

// An image icon, no icon or another symbol name leaves the row unchosen; only the stored choice
// counts, never a pending one.
bool SymbolPickerView::isChosen(const CuratedSymbol& row, const AppEditorModel& model) {
    const std::optional<AppOverride> stored = model.storedOverride();
    return stored && stored->icon && stored->icon->kind == IconChoice::Kind::symbol &&
           stored->icon->value == row.symbol;
}

std::string SymbolPickerView::noMatchText(const std::string& query) {
    return localized("names.symbol.noMatch", {query});
}

ui::View SymbolPickerView::body() const {
    if (!model) {
        return ui::View();
    }
    const std::weak_ptr<AppEditorModel> weak = model;
    // The binding reads an empty query and drops writes once the model is gone.
    const ui::Binding<std::string> query(
        [weak] {
            const auto held = weak.lock();
            return held ? held->symbolQuery() : std::string();
        },
        [weak](std::string text) {
            if (const auto held = weak.lock()) {
                held->setSymbolQuery(std::move(text));
            }
        });
    const std::string prompt = localized("names.symbol.searchPrompt");
    ui::View field = ui::View(ui::TextField{.placeholder = prompt, .text = query}).accessibilityLabel(prompt);

    // Read once here, so the rows and the no-match text agree for this render.
    const std::string typed = model->symbolQuery();
    const std::vector<CuratedSymbol> rows = CuratedSymbol::search(typed);
    ui::View results;
    if (rows.empty()) {
        const auto line = [](std::string text) {
            return ui::text(std::move(text))
                .font(ui::Font::system(kNoMatchFontSize))
                .foregroundStyle(ui::ShapeStyle::secondary())
                .lineLimit(std::nullopt)
                .fixedSize(false, true);
        };
        // The minimum height of `kGridHeight` keeps the picker the same height whether it shows
        // results or the no-match lines.
        results = ui::vstack(ui::HorizontalAlignment::leading, kNoMatchSpacing,
                             {line(noMatchText(typed)), line(localized("names.symbol.noMatch.hint"))})
                      .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .minHeight = kGridHeight},
                             ui::Alignment::topLeading());
    } else {
        // `kColumns` fixed columns of `kCellSide`, each followed by `kCellSpacing`; the last gets
        // no spacing, so the grid ends flush with its last cell.
        std::vector<ui::GridColumn> columns(kColumns,
                                            ui::GridColumn{.width = kCellSide, .spacing = kCellSpacing});
        columns.back().spacing = 0;
        const AppEditorModel& shown = *model;
        // Cells are identified by symbol name.
        ui::View cells = ui::forEach(
            rows, [](const CuratedSymbol& row) { return row.symbol; },
            [&shown, weak](const CuratedSymbol& row) {
                // The name is copied into the choose closure, so the closure does not depend on
                // `row`.
                const std::string symbol = row.symbol;
                return SymbolCell{.symbol = row,
                                  .isChosen = SymbolPickerView::isChosen(row, shown),
                                  .choose = [weak, symbol] {
                                      if (const auto held = weak.lock()) {
                                          held->chooseSymbol(symbol);
                                      }
                                  }};
            });
        // A fixed-height vertical scroll view; the contain behaviour groups the cells under one
        // grid label for VoiceOver.
        results = ui::scrollView(
                      ui::Axes::vertical,
                      ui::grid(std::move(columns), kCellSpacing, {std::move(cells)})
                          .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::topLeading()))
                      .scrollIndicators(ui::ScrollIndicatorVisibility::visible)
                      .frame(std::nullopt, kGridHeight)
                      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                      .accessibilityLabel(localized("names.symbol.grid.a11y"));
    }
    return ui::vstack(ui::HorizontalAlignment::leading, kSpacing, {std::move(field), std::move(results)});
}

}  // namespace ombrix
