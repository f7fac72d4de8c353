// ObservedPanelCell: what one cell view of the panel draws, observed on its own.
//
// The panel model keeps one live `ObservedPanelCell` per visible cell, found again by the cell's key at
// each rebuild: a change to one cell's content (its picture, its names, its notification dot) is written
// into that cell's own observable value, so only the views that read that cell re-render, while the
// model's list of cells changes only when cells come, go or change places. Live cells compare by
// identity, so a parent that re-renders hands its cell views the same cells and their bodies are skipped.
//
// A cell made from a plain `PanelCell` (a test, a preview) is fixed: nothing writes it, and it compares by
// value.
//
// A value: copies share the one observed cell. Main thread only, as every observable value.
#pragma once

#include <memory>

#include "panel/panel_cell.h"
#include "runtime/observation.h"

namespace ombrix {

class ObservedPanelCell {
public:
    // An empty fixed cell.
    ObservedPanelCell();
    // A fixed cell showing `cell`; implicit, so that a plain cell stands wherever a cell view takes one.
    ObservedPanelCell(PanelCell cell);
    // A live cell, starting with `cell`.
    static ObservedPanelCell live(PanelCell cell);

    // The cell's content; registers the read with the open tracking scope.
    const PanelCell& get() const { return shared_->value.get(); }
    // The content, without registering the read.
    const PanelCell& peek() const { return shared_->value.peek(); }
    // Stores new content into a live cell, notifying its readers only when it changed; whether it did.
    bool update(PanelCell cell) const;

    bool operator==(const ObservedPanelCell& other) const;

private:
    struct Shared {
        explicit Shared(PanelCell cell) : value(std::move(cell)) {}
        Observable<PanelCell> value;
    };
    ObservedPanelCell(PanelCell cell, bool live);

    std::shared_ptr<Shared> shared_;
    bool live_ = false;
};

}  // namespace ombrix
