/*
 * Builds the panel's filter band: a search-styled text field whose text is the search model's
 * query, whose edits go back through `setQuery`, and which is wrapped in a ring view, padded at
 * the sides and given zero height while not shown. When the platform control is made, `connect`
 * wraps it in a `SearchFieldConnection`, stores that on the control and hands it to the search
 * model through `setField`, so the model can focus, release or ask about marked text later. The
 * view and every closure hold the panel only weakly, and nothing is drawn without a panel or with
 * filtering while typing off.
 */
#include "panel/panel_search_field.h"

#include <string>

#include "panel/panel_search_model.h"
#include "panel/panel_view_model.h"
#include "panel/views/panel_text_field.h"
#include "runtime/string_catalog.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

// The search model's way to the field; both held weakly, so it does nothing once either is gone.
class SearchFieldConnection final : public PanelSearchModel::Field {
public:
    SearchFieldConnection(std::weak_ptr<PanelFieldControl> field, std::weak_ptr<PanelViewModel> panel)
        : field_(std::move(field)), panel_(std::move(panel)) {}

    // Focus requests go through `ready()`, so they do nothing while a rename has the search
    // suspended.
    void focus() override {
        if (auto field = ready()) {
            field->focusField();
        }
    }
    void focusAtEnd() override {
        if (auto field = ready()) {
            field->focusFieldAtEnd();
        }
    }
    // Release skips `ready()`: the field gives up the keyboard even while the search is suspended
    // or the panel is gone.
    void release() override {
        if (auto field = field_.lock()) {
            field->releaseField();
        }
    }
    bool hasMarkedText() const override {
        auto field = field_.lock();
        return field && field->hasMarkedText();
    }

private:
    // The field, enabled, unless the search is suspended (a rename holds it).
    std::shared_ptr<PanelFieldControl> ready() const {
        auto field = field_.lock();
        if (!field) {
            return nullptr;
        }
        auto panel = panel_.lock();
        // A missing panel does not block focusing; only a panel whose search is suspended does.
        if (panel && panel->search().isSuspended()) {
            return nullptr;
        }
        // `body` renders the field disabled while suspended, so it is enabled again here before it
        // is handed out for focusing.
        field->setEnabled(true);
        return field;
    }

    std::weak_ptr<PanelFieldControl> field_;
    std::weak_ptr<PanelViewModel> panel_;
};

}  // namespace

ui::View PanelSearchField::body() const {
    const std::shared_ptr<PanelViewModel> held = panel.lock();
    // An empty view, not a collapsed band.
    if (!held || !held->search().filtersWhileTyping()) {
        return ui::View();
    }
    const PanelSearchModel& search = held->search();
    const bool shown = search.isFieldVisible() && !isCovered;
    const std::string label = localized("Filter hidden items");
    std::weak_ptr<PanelViewModel> weak = panel;

    PanelTextField field;
    field.style = PanelTextField::Style::search;
    field.text = search.query();
    field.placeholder = label;
    field.accessibilityLabel = label;
    field.isShown = shown;
    field.isEnabled = !search.isSuspended();
    // Evaluated when the control attaches, reading the model again instead of the state captured
    // at render time.
    field.takesFocusWhenAttached = [weak] {
        auto model = weak.lock();
        return model && model->search().filtersWhileTyping() && !model->search().isSuspended();
    };
    field.connect = [weak](std::shared_ptr<PanelFieldControl> control) {
        auto connection = std::make_shared<SearchFieldConnection>(control, weak);
        control->connection = connection;
        if (auto model = weak.lock()) {
            model->search().setField(connection);
        }
    };
    field.onEdit = [weak](const std::string& text) {
        if (auto model = weak.lock()) {
            model->search().setQuery(text);
        }
    };
    // No command is handled here; returning false lets it go on.
    field.onCommand = [](std::string_view) { return false; };
    field.onLimit = [] {};

    PanelFieldRinged ringed{
        .field = PanelFieldRinged::Field::search, .isShown = shown, .osVersion = osVersion};
    // Each build copies the field and installs the ring's `report` callback as its keyboard-change
    // handler.
    ringed.content = [field, label](std::function<void(bool)> report) {
        PanelTextField reporting = field;
        reporting.onKeyboardChange = std::move(report);
        const std::string value = reporting.text;
        return ui::representable(std::move(reporting))
            .accessibilityElement()
            .accessibilityRole("AXSearchField")
            .accessibilityLabel(label)
            .accessibilityValue(value);
    };
    return ui::View(ringed)
        .padding(ui::Edges::horizontal, kSidePadding)
        .frame(std::nullopt, shown ? kBandHeight : 0.0);
}

}  // namespace ombrix
