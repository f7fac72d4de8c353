/*
 * Builds the rename views the panel shows: the band (the cell's picture, the name field and the
 * limit caption), the field itself and the caption. `PanelRenameField` wraps a `PanelTextField`
 * whose callbacks talk to `PanelRenameModel` through a weak pointer. When the control attaches, it
 * gets a `RenameFieldConnection`, which the model then drives as its `Field`. The connection holds
 * the control weakly, so every query on it answers nothing once the control is gone.
 */
#include "personalise/panel_rename_band.h"

#include <algorithm>
#include <vector>

#include "config/personalise_name_rules.h"
#include "panel/panel_cell_interaction.h"
#include "panel/panel_list_view.h"
#include "panel/panel_view_model.h"
#include "panel/views/panel_text_field.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"
#include "ui/view.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

// The rename model's way to the name field; the field held weakly, so it answers nothing once gone.
class RenameFieldConnection final : public PanelRenameModel::Field {
public:
    // Holds the control weakly; the control itself keeps this connection alive through its
    // `connection` member.
    explicit RenameFieldConnection(std::weak_ptr<PanelFieldControl> field) : field_(std::move(field)) {}

    void focus() override {
        if (auto field = field_.lock()) {
            field->focusField();
        }
    }
    // No rectangle once the control is gone.
    std::optional<Rect> frameInWindow() const override {
        auto field = field_.lock();
        return field ? field->frameInWindow() : std::nullopt;
    }
    // "Has the keyboard" is read as the control's `isEditing`; a gone control answers false.
    bool hasKeyboard() const override {
        auto field = field_.lock();
        return field && field->isEditing();
    }
    bool hasMarkedText() const override {
        auto field = field_.lock();
        return field && field->hasMarkedText();
    }

private:
    std::weak_ptr<PanelFieldControl> field_;
};

}  // namespace

// Kept to a single line at its ideal size, so the caption stays whole and the field gives up the
// room instead.
ui::View PanelRenameLimitText::body() const {
    return ui::text(text)
        .font(ui::Font::system(kFontSize))
        .foregroundStyle(PanelSecondaryText::in(ui::environment()))
        .lineLimit(1)
        .fixedSize();
}

ui::View PanelRenameField::body() const {
    // Without a rename model the field draws nothing.
    if (!rename) {
        return ui::View();
    }
    const std::weak_ptr<PanelRenameModel> weak = rename;
    PanelTextField field;
    field.style = PanelTextField::Style::name;
    field.text = rename->text();
    // The app's real name is the placeholder, so an empty field shows the name it goes back to.
    field.placeholder = session.realName;
    field.accessibilityLabel = rename->fieldAccessibilityLabel();
    field.hint = localized("names.panel.field.hint");
    field.isShown = true;
    field.isEnabled = true;
    field.limitsName = true;
    // The field takes the keyboard on attaching only while a rename is running.
    field.takesFocusWhenAttached = [weak] {
        auto held = weak.lock();
        return held && held->isRenaming();
    };
    // The connection is made per control and handed to the model, which keeps only a weak pointer
    // through `setField`.
    field.connect = [weak](std::shared_ptr<PanelFieldControl> control) {
        auto connection = std::make_shared<RenameFieldConnection>(control);
        control->connection = connection;
        if (auto held = weak.lock()) {
            held->setField(connection);
        }
    };
    // Edits that arrive after the session has ended are dropped, and unchanged text writes
    // nothing.
    field.onEdit = [weak](const std::string& text) {
        auto held = weak.lock();
        if (held && held->isRenaming() && text != held->text()) {
            held->setText(text);
        }
    };
    // True tells the field the selector was handled (Return and Tab variants commit, Escape
    // cancels); false, or a gone model, leaves the field to handle it itself.
    field.onCommand = [weak](std::string_view selector) {
        auto held = weak.lock();
        return held && held->handleFieldCommand(std::string(selector));
    };
    // Typing past the limit: the model beeps and announces the limit.
    field.onLimit = [weak] {
        if (auto held = weak.lock()) {
            held->noteLimitReached();
        }
    };

    PanelFieldRinged ringed{.field = PanelFieldRinged::Field::name, .isShown = true, .osVersion = osVersion};
    // Each call copies the configured field and gives the copy the keyboard-change callback the
    // ring hands in, so the captured `field` stays unchanged.
    ringed.content = [field](std::function<void(bool)> report) {
        PanelTextField reporting = field;
        reporting.onKeyboardChange = std::move(report);
        // Label and value are read before `reporting` is moved into the representable.
        const std::string label = reporting.accessibilityLabel;
        const std::string value = reporting.text;
        // An editable field, so VoiceOver offers to type into it rather than reading it as text.
        return ui::representable(std::move(reporting))
            .accessibilityElement()
            .accessibilityRole("AXTextField")
            .accessibilityLabel(label)
            .accessibilityValue(value);
    };
    return ui::View(ringed);
}

ui::View PanelRenamePicture::body() const {
    // `glyphSize` fits the image's point size to the band's 16-point side.
    const Size size = PanelListRow::glyphSize(Size{cell.image.pointWidth(), cell.image.pointHeight()}, side);
    return PanelCellInteraction::imagePicture(cell).frame(size.width, size.height).accessibilityHidden();
}

ui::View renameFieldWithCaption(const std::shared_ptr<PanelRenameModel>& rename,
                                const PanelRenameModel::Session& session, const OSVersionFlags& osVersion) {
    // The field takes the room the picture and the caption leave, so a band as narrow as the narrowest
    // panel keeps its caption whole and stays inside the panel.
    std::vector<ui::View> items{
        ui::View(PanelRenameField{.rename = rename, .session = session, .osVersion = osVersion})
            .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})};
    // The caption appears once the count reaches `kLimit`: 39 characters shows only the field, 40
    // adds the caption.
    if (PersonaliseNameRules::characterCount(rename->text()) >=
        static_cast<std::size_t>(PanelRenameModel::kLimit)) {
        items.push_back(ui::View(PanelRenameLimitText{PanelRenameModel::limitBandText()}));
    }
    return ui::hstack(ui::VerticalAlignment::center, PanelRenameBand::kSpacing, std::move(items));
}

ui::View PanelRenameBand::body() const {
    // With no rename model or no running session, the band is empty.
    if (!rename || !rename->session()) {
        return ui::View();
    }
    const PanelRenameModel::Session session = *rename->session();
    std::vector<ui::View> items;
    if (model) {
        // The picture is shown only when the session's cell is still among the ordered cells;
        // otherwise the band holds just the field.
        const std::vector<PanelCell>& ordered = model->orderedCells();
        const auto found = std::find_if(ordered.begin(), ordered.end(),
                                        [&](const PanelCell& cell) { return cell.id == session.cellID; });
        if (found != ordered.end()) {
            items.push_back(ui::View(PanelRenamePicture{.cell = *found, .side = kPictureSide}));
        }
    }
    items.push_back(renameFieldWithCaption(rename, session, osVersion));
    // 8 points of padding on each side and a fixed 32-point height.
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(items))
        .padding(ui::Edges::horizontal, kSidePadding)
        .frame(std::nullopt, kHeight);
}

}  // namespace ombrix
