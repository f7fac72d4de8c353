/*
 * Builds the app list views from an AppHidingListModel. AppHidingList wraps one
 * AppHidingListSection in a form. The section adds an optional search field, then either one
 * AppHidingRowView per model row or a line explaining why there are none. Each row's closures hold
 * the model and editor by shared or weak pointer, so a later flip or edit reaches the model
 * through setApp, editorContext and the popover rather than through the view. The compact flag
 * drops the search field, the detail line and the editor at every level.
 */
#include "settings/menubar-items/app_hiding_list_views.h"

#include <utility>
#include <vector>

#include "panel/views/glyph_backing.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "settings/menubar-items/app_editor_pencil.h"
#include "settings/menubar-items/app_editor_row_menu.h"
#include "settings/menubar-items/panel_name_caption.h"
#include "settings/menubar-items/tab_view_parts.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/selectable_text.h"
#include "ui/shape.h"
#include "ui/text_field.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

using TabViewParts::captionLabel;
using TabViewParts::secondary;

// The system green of the running dot.
constexpr render::Color kRunningGreen = render::Color::fromRgb8(52, 199, 89);

// Puts the given left title, a 12-point spacer and the "Show in menu bar" title in one row, so the
// right title sits above the switch column.
ui::View columnHeader(std::string left) {
    return ui::hstack(ui::VerticalAlignment::center, AppHidingListSection::kHeaderSpacing,
                      {ui::text(std::move(left)), ui::spacer(12), ui::text(localized("Show in menu bar"))});
}

}  // namespace

// ---- glyphs

ui::View GlyphImage::body() const {
    // Resizable so the frame below sizes the picture to the glyph's own width and height.
    ui::ImageView picture = ui::image(glyph.image).resizable().interpolation(ui::ImageInterpolation::high);
    // A template glyph becomes a mask filled with the primary style, so it follows the text colour
    // and needs no backing.
    if (glyph.isTemplate) {
        return ui::View(picture.renderingMode(ui::ImageRenderingMode::asTemplate))
            .foregroundStyle(ui::ShapeStyle::primary())
            .frame(glyph.size.width, glyph.size.height);
    }
    // A coloured glyph keeps its own pixels and sits on whatever backing glyphBacked chooses for
    // its barTone.
    return glyphBacked(ui::View(picture).frame(glyph.size.width, glyph.size.height), glyph.barTone);
}

// ---- an app row

const char* AppHidingRowView::noticeSymbol(AppHidingRows::Notice::Kind kind) {
    using Kind = AppHidingRows::Notice::Kind;
    // The macOS-owned kinds and cannotHide share the lock, while outsideApplications is only
    // informational.
    switch (kind) {
        case Kind::outsideApplications:
            return "info.circle";
        case Kind::partOfMacOS:
        case Kind::partOfMacOSHiddenByMacOS:
        case Kind::partOfMacOSPartlyHiddenByMacOS:
        case Kind::cannotHide:
            return "lock.fill";
        // notDrawn leaves the switch and falls to the eye.slash default below, as does any kind
        // not listed here.
        case Kind::notDrawn:
            break;
    }
    return "eye.slash";
}

// A locked switch with a notice shows that notice. Any other switch describes what a flip does
// from its current state, e.g. a shown app tells of moving to the panel.
std::string AppHidingRowView::tooltip(const AppHidingListModel::Row& row) {
    if (!row.canChange && row.notice) {
        return *row.notice;
    }
    return row.isShownInMenuBar ? localized("Turn off to move this app's icons to the Ombrix panel.")
                                : localized("Turn on to show this app's icons in the menu bar again.");
}

// A custom name wins. With only a custom icon, the panel still labels the app by its own name.
// With neither, nothing is personalised and no caption is shown.
std::optional<std::string> AppHidingRowView::panelName(const AppHidingListModel::Row& row) {
    if (row.customName) {
        return row.customName;
    }
    if (row.customIcon) {
        return row.name;
    }
    return std::nullopt;
}

// Lays the row out left to right: icon, optional glyph strip, text column, spacer, optional pencil
// and switch. It then wraps the row in its context menu and tags it with the row id.
ui::View AppHidingRowView::body() const {
    // The editor is offered only in the full list, for an app that may be personalised.
    const bool offersEditor = !compact && editor && row.canPersonalise;
    std::vector<ui::View> children;
    // A missing icon becomes an empty Image, so the 20-point slot still holds its place and names
    // stay aligned across rows.
    children.push_back(
        ui::View(
            ui::image(row.icon ? *row.icon : Image()).resizable().interpolation(ui::ImageInterpolation::high))
            .frame(kIconSide, kIconSide)
            .accessibilityHidden());
    // The strip appears only for apps with glyphs and is hidden from accessibility.
    if (!row.glyphs.empty()) {
        std::vector<ui::View> glyphs;
        for (const AppHidingListModel::Glyph& glyph : row.glyphs) {
            glyphs.push_back(GlyphImage{glyph});
        }
        children.push_back(ui::hstack(ui::VerticalAlignment::center, kGlyphSpacing, std::move(glyphs))
                               .frame(std::nullopt, kGlyphHeight)
                               .help(localized("How this app's icons look in the menu bar"))
                               .accessibilityHidden());
    }

    // The dot is green and fully opaque when running, and the secondary style at 0.4 opacity when
    // not. Its tooltip names the state for pointer users.
    ui::View dot = ui::View(ui::Shape::circle())
                       .foregroundStyle(row.isRunning ? ui::ShapeStyle::color(kRunningGreen)
                                                      : ui::ShapeStyle::secondary())
                       .opacity(row.isRunning ? 1 : kNotDotOpacity)
                       .frame(kDotSide, kDotSide)
                       .help(row.isRunning ? localized("Running") : localized("Not running"));
    std::vector<ui::View> lines;
    // Name and dot merge into one accessibility element whose label states the running state,
    // since the dot carries no text.
    lines.push_back(
        ui::hstack(ui::VerticalAlignment::center, kNameSpacing,
                   {ui::text(row.name).lineLimit(1).truncationMode(ui::TruncationMode::tail), std::move(dot)})
            .accessibilityElement()
            .accessibilityLabel(localized(row.isRunning ? "%@, running" : "%@, not running", {row.name})));
    // The caption needs the editor, so it shows only in the full list for a personalisable app
    // that has a custom name or icon.
    if (const std::optional<std::string> inPanel = panelName(row); offersEditor && inPanel) {
        lines.push_back(PanelNameCaption{*inPanel, row.captionPicture});
    }
    // The detail line truncates in the middle, keeping both its start and its end visible.
    if (!compact && !row.detail.empty()) {
        lines.push_back(ui::selectableText(row.detail)
                            .foregroundStyle(ui::ShapeStyle::secondary())
                            .font(ui::TextStyle::caption)
                            .lineLimit(1)
                            .truncationMode(ui::TruncationMode::middle));
    }
    // A notice with no kind falls back to the eye.slash symbol.
    if (row.notice) {
        lines.push_back(
            captionLabel(row.noticeKind ? noticeSymbol(row.noticeKind->kind) : "eye.slash", *row.notice));
    }
    // The text column takes the row's room before the spacer does, so a caption wraps across the row.
    children.push_back(
        ui::vstack(ui::HorizontalAlignment::leading, kLineSpacing, std::move(lines)).layoutPriority(1));
    children.push_back(ui::spacer(12));

    // Values are copied out of the row before the closures are built, so each closure owns what it
    // needs instead of this view. The switch holds the model strongly. The editor actions hold it
    // weakly and use a default AppEditorContext once it is gone.
    const std::shared_ptr<AppHidingListModel> held = model;
    const std::string id = row.id;
    const std::string name = row.name;
    const bool shown = row.isShownInMenuBar;
    const std::weak_ptr<AppHidingListModel> weakModel = model;
    const std::shared_ptr<AppEditorPopover> popover = editor;
    const std::shared_ptr<AppEditorPopover::Outside> outside = editorOutside;
    // The context is looked up when the pencil is tapped, not at render time.
    if (offersEditor) {
        children.push_back(AppEditorPencil{
            .popover = popover,
            .ownerID = id,
            .realName = name,
            .toggle = [weakModel, popover, outside, id, name] {
                const auto list = weakModel.lock();
                const std::optional<AppEditorContext> context = list ? list->editorContext(id) : std::nullopt;
                popover->toggle(id, name, context.value_or(AppEditorContext{}), outside);
            }});
    }
    // The getter returns the value captured at this render. A flip goes to setApp, and the new
    // state shows once the row is built again.
    children.push_back(ui::toggle(ui::View(), ui::Binding<bool>([shown] { return shown; },
                                                                [held, id](bool on) {
                                                                    if (held) {
                                                                        held->setApp(id, on);
                                                                    }
                                                                }))
                           .environment(ui::toggleStyleKey, ui::ToggleStyle::switchStyle)
                           .disabled(!row.canChange)
                           .help(tooltip(row))
                           .accessibilityLabel(localized("%@, show in menu bar", {row.name}))
                           .accessibilityHint(row.notice.value_or("")));
    // The rectangle content shape makes the whole row, gaps included, the hit area.
    ui::View content = ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(children))
                           .padding(ui::Edges::vertical, 1)
                           .contentShape(ui::Shape::rectangle());
    // The menu is always built but is marked shown only when the editor is offered. Its open
    // action passes the chosen focus on to the popover.
    const AppEditorRowMenu menu{
        .isShown = offersEditor,
        .open = [weakModel, popover, outside, id, name](SettingsHandoff::Focus focus) {
            const auto list = weakModel.lock();
            const std::optional<AppEditorContext> context = list ? list->editorContext(id) : std::nullopt;
            popover->open(id, name, context.value_or(AppEditorContext{}), focus, outside);
        }};
    // The row id lets a scroll by ViewId find this app's row.
    return menu.apply(std::move(content)).id(ui::ViewId(row.id));
}

// ---- the app section

std::string AppHidingListSection::emptyText(const AppHidingListModel& model) {
    // Called only when rows() is empty. If the model still has apps, the search filtered them all
    // out, so the message quotes the trimmed search text. Otherwise no app is known yet.
    if (model.hasApps()) {
        return localized("No apps match “%@”.",
                         {std::string(unicode::trimmingWhitespace(model.searchText()))});
    }
    return localized("No menu bar apps found yet. Apps appear here after they put an icon in the menu bar.");
}

ui::View AppHidingListSection::body() const {
    // Without a model, the section is an empty view.
    if (!model) {
        return ui::View();
    }
    ui::View header = columnHeader(localized("Apps"));
    std::optional<ui::View> search;
    // Only the full list searches. The binding reads and writes the model's search text, which the
    // model uses to produce rows().
    if (!compact) {
        const std::shared_ptr<AppHidingListModel> held = model;
        // The model stores only a changed text, so the field and the model write each other once.
        ui::TextField field{
            .placeholder = localized("Search"),
            .text = ui::Binding<std::string>([held] { return held->searchText(); },
                                             [held](std::string text) { held->setSearchText(text); }),
            .accessibilityLabel =
                model->systemItemsApply() ? localized("system.search.a11y") : localized("Search apps")};
        search = ui::View(std::move(field))
                     .environment(ui::textFieldStyleKey, ui::TextFieldStyle::search)
                     .frame(ui::FrameLimits{.maxWidth = kSearchMaxWidth});
    }
    std::vector<ui::View> rows;
    const std::vector<AppHidingListModel::Row>& shown = model->rows();
    // The empty line may grow vertically and spans the full width, so it wraps and centres across
    // the section.
    if (shown.empty()) {
        rows.push_back(secondary(emptyText(*model))
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .fixedSize(false, true)
                           .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
                           .padding(ui::Edges::vertical, kEmptyPadding));
    }
    // Every row gets the same model, compact flag and editor pair.
    for (const AppHidingListModel::Row& row : shown) {
        rows.push_back(AppHidingRowView{model, row, compact, editor, editorOutside});
    }
    ui::View section = ui::section(std::move(header), std::move(rows), std::nullopt);
    // Compact lists return the bare section with no search field.
    if (!search) {
        return section;
    }
    // Above the section's header, which assistive apps read as one heading: the field stays a control.
    return ui::vstack(ui::HorizontalAlignment::leading, kSearchSpacing,
                      {std::move(*search), std::move(section)});
}

ui::View AppHidingList::body() const {
    // The standalone list never gets an editor, so its rows offer no pencil, menu or caption.
    // Compact also zeroes the form's content margins.
    ui::View list = ui::form({AppHidingListSection{model, compact, nullptr, nullptr}});
    if (compact) {
        return list.contentMargins(ui::EdgeInsets{0, 0, 0, 0});
    }
    return list;
}

}  // namespace ombrix
