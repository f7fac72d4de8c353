// SymbolPickerView: the sub-editor under the icon tiles while Symbol is chosen. A search field over
// the curated symbols and a grid of the rows it lets through, eight to a line, four lines in view; a
// press stores that symbol at once as the app's picture. The stored symbol's cell is ringed in the
// accent colour with a checkmark at its corner. When nothing matches, two lines say so, the second
// pointing to the Emoji tile for letters and digits, in the grid's own height so the editor keeps its
// size.
//
// A value rebuilt from the observed model on every render; main thread. The query is the model's, so
// it lasts while the editor is open; the only state here is each cell's hover.
#pragma once

#include <memory>
#include <string>

#include "custom-icons/curated_symbol.h"
#include "personalise/app_editor_model.h"
#include "ui/view.h"

namespace ombrix {

struct SymbolPickerView {
    static constexpr double kSpacing = 8;
    // Four lines of cells: 4 × 34 + 3 × 9.
    static constexpr double kGridHeight = 163;
    static constexpr int kColumns = 8;
    static constexpr double kCellSide = 34;
    static constexpr double kCellSpacing = 9;
    static constexpr double kCellCornerRadius = 7;
    static constexpr double kSymbolFontSize = 16;
    static constexpr double kRingWidth = 2;
    static constexpr double kCheckFontSize = 10;
    // The checkmark stands this far right of and above the cell's top-trailing corner.
    static constexpr double kCheckOffset = 4;
    static constexpr const char* kCheckSymbol = "checkmark.circle.fill";
    static constexpr double kHoverOpacity = 0.1;
    static constexpr double kRestOpacity = 0.045;
    static constexpr double kNoMatchFontSize = 11;
    static constexpr double kNoMatchSpacing = 2;

    std::shared_ptr<AppEditorModel> model;

    // The app's stored picture is this symbol.
    static bool isChosen(const CuratedSymbol& row, const AppEditorModel& model);
    // "No symbols match “…”." with the query exactly as typed.
    static std::string noMatchText(const std::string& query);

    ui::View body() const;
};

}  // namespace ombrix
