/*
 * Builds the System Items section from the shared AppHidingListModel: an optional removal warning,
 * an empty-state line, one SystemItemRowView per model row, and a footer with the settings button.
 * Rows read their state from the model's row values. They send changes back through the model's
 * operations, captured in each row's closures. reason feeds both tooltip and hint, so a locked,
 * removal-held or macOS-hidden switch explains itself the same way in both. Without links, the
 * settings buttons are left out and the show-all key is named from the ANSI key names.
 */
#include "settings/menubar-items/system_items_section.h"

#include <utility>
#include <vector>

#include "item-rows/menu_bar_items_settings_view.h"
#include "item-rows/system_item_tile.h"
#include "item-rows/system_item_tile_view.h"
#include "runtime/string_catalog.h"
#include "settings/menubar-items/tab_view_parts.h"
#include "shortcuts/key_names.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

using TabViewParts::captionLabel;
using TabViewParts::kWarningOrange;
using TabViewParts::link;
using TabViewParts::secondary;

using Caption = SystemItemRows::Caption;

// No caption counts as ID-backed too, so reason treats uncaptioned rows like the ID-backed ones.
bool isIDBacked(const std::optional<Caption>& caption) {
    return !caption || *caption == Caption::idBackedOn || *caption == Caption::idBackedOff ||
           *caption == Caption::spotlight;
}

}  // namespace

ui::View MenuBarItemsLinks::settingsButton(const OSVersionFlags& flags) const {
    // Weak copies keep the button's closure from holding the workspace and application alive; a
    // tap after either is gone does nothing.
    const std::weak_ptr<Workspace> workspace = this->workspace;
    const std::weak_ptr<Application> application = this->application;
    return ui::button(MenuBarItemsSettingsView::openMenuBarSettingsTitle(flags), [workspace, application] {
        const std::shared_ptr<Workspace> heldWorkspace = workspace.lock();
        const std::shared_ptr<Application> heldApplication = application.lock();
        if (heldWorkspace && heldApplication) {
            MenuBarItemsSettingsView::openMenuBarSettings(*heldWorkspace, *heldApplication);
        }
    });
}

// ---- the removal row

std::string SystemItemRemovalRow::message(const std::string& name, const OSVersionFlags& flags) {
    // The removal message names Control Center or the menu bar settings, depending on the OS flag.
    return flags.namesMenuBarSettingsControlCenter() ? localized("system.removed.controlCenter", {name})
                                                     : localized("system.removed.menuBar", {name});
}

ui::View SystemItemRemovalRow::body() const {
    // The message may wrap vertically while the triangle stays on its first line's baseline.
    std::vector<ui::View> children{ui::hstack(ui::VerticalAlignment::firstTextBaseline, 6,
                                              {ui::symbol("exclamationmark.triangle.fill")
                                                   .foregroundStyle(ui::ShapeStyle::color(kWarningOrange)),
                                               ui::text(message(name, flags)).fixedSize(false, true)}),
                                   ui::spacer(12)};
    if (links) {
        children.push_back(links->settingsButton(flags));
    }
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(children))
        .padding(ui::Edges::vertical, 2);
}

// ---- a system row

std::optional<std::string> SystemItemRowView::reason(const SystemItemRows::Row& row,
                                                     const std::optional<std::string>& removedName) {
    // Locked wins over every other reason.
    if (row.isLocked) {
        return localized("system.row.caption.locked");
    }
    if (isIDBacked(row.caption)) {
        // An ID-backed switch explains itself only when a removal holds it and the removed item's
        // name is known; otherwise it has no reason.
        if (row.isHeldByRemoval && removedName) {
            return localized("system.removed.switch.help", {*removedName});
        }
        return std::nullopt;
    }
    // isIDBacked returned false, so the caption holds a value here.
    if (*row.caption == Caption::notVerified) {
        return SystemItemRows::text(Caption::notVerified);
    }
    // The remaining captions, macOSHides and carriedOver, both get the macOS-hides help.
    return localized("system.row.switch.help.macOSHides");
}

std::string SystemItemRowView::tooltip(const SystemItemRows::Row& row,
                                       const std::optional<std::string>& removedName) {
    if (std::optional<std::string> why = reason(row, removedName)) {
        return *why;
    }
    // With no reason, the tooltip describes the switch's current state, with a distinct "on" text
    // for captioned rows.
    if (!row.isShownInMenuBar) {
        return localized("system.row.switch.help.off");
    }
    return row.caption ? localized("system.row.switch.help.on.27idBacked")
                       : localized("system.row.switch.help.on");
}

std::string SystemItemRowView::hint(const SystemItemRows::Row& row,
                                    const std::optional<std::string>& removedName) {
    // A caption's own text takes precedence for VoiceOver; otherwise the hint is the reason, or
    // empty.
    if (row.caption) {
        return SystemItemRows::text(*row.caption);
    }
    return reason(row, removedName).value_or("");
}

const char* SystemItemRowView::captionSymbol(Caption caption) {
    switch (caption) {
        case Caption::idBackedOn:
        case Caption::idBackedOff:
        case Caption::spotlight:
            return "info.circle";
        case Caption::macOSHides:
        case Caption::carriedOver:
            return "eye.slash";
        case Caption::notVerified:
            break;
    }
    // notVerified shares the locked symbol.
    return "lock.fill";
}

ui::View SystemItemRowView::body() const {
    std::vector<ui::View> children;
    // An id with no tile leaves the row without one, so it starts at the name column.
    if (const std::optional<SystemItemTile> tile = SystemItemTile::tile(row.id)) {
        children.push_back(SystemItemTileView{*tile, kTileSide});
    }
    // The closures below capture a shared copy of the model and the id by value, so they do not
    // refer back to this view value.
    const std::shared_ptr<AppHidingListModel> held = model;
    const std::string id = row.id;
    std::vector<ui::View> lines{ui::text(row.name).lineLimit(1).truncationMode(ui::TruncationMode::tail)};
    if (row.isLocked) {
        lines.push_back(captionLabel("lock.fill", localized("system.row.caption.locked")));
    }
    if (row.caption) {
        lines.push_back(captionLabel(captionSymbol(*row.caption), SystemItemRows::text(*row.caption)));
        // Only a carried-over choice offers a link to forget it.
        if (*row.caption == Caption::carriedOver) {
            lines.push_back(link(localized("system.row.forgetChoice"), [held, id] {
                                if (held) {
                                    held->forgetSystemItemChoice(id);
                                }
                            }).font(ui::TextStyle::caption));
        }
    }
    if (row.isLeftOutOfPanel) {
        lines.push_back(ui::hstack(ui::VerticalAlignment::center, kPanelLineSpacing,
                                   {secondary(localized("system.row.notInPanel")),
                                    link(localized("system.row.showInPanel"),
                                         [held, id] {
                                             if (held) {
                                                 held->showSystemItemInPanel(id);
                                             }
                                         })})
                            .font(ui::TextStyle::caption));
    }
    // The text column takes the row's room before the spacer does, so a caption wraps across the row.
    children.push_back(
        ui::vstack(ui::HorizontalAlignment::leading, kLineSpacing, std::move(lines)).layoutPriority(1));
    children.push_back(ui::spacer(12));
    // The toggle's getter returns the row's state as of this render; the setter writes through the
    // model, and the next render reflects the change.
    const bool shown = row.isShownInMenuBar;
    children.push_back(ui::toggle(ui::View(), ui::Binding<bool>([shown] { return shown; },
                                                                [held, id](bool on) {
                                                                    if (held) {
                                                                        held->setSystemItem(id, on);
                                                                    }
                                                                }))
                           .environment(ui::toggleStyleKey, ui::ToggleStyle::switchStyle)
                           .disabled(!row.canChange)
                           .help(tooltip(row, removedName))
                           .accessibilityLabel(localized("%@, show in menu bar", {row.name}))
                           .accessibilityHint(hint(row, removedName)));
    // Tagging the row with its id keeps its identity stable across rebuilds.
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(children))
        .padding(ui::Edges::vertical, 1)
        .id(ui::ViewId(row.id));
}

// ---- the section

std::string SystemItemsSection::emptyText(const OSVersionFlags& flags, const std::string& keyName) {
    std::string text = localized("system.empty");
    if (flags.usesRestrictionService()) {
        // Only with the restriction service does the line add the show-all shortcut: the modifiers
        // followed by the layout's name for the key.
        text += " " + localized("system.empty.showAll", {std::string(kShowAllModifiers) + keyName});
    }
    return text;
}

std::string SystemItemsSection::footerText(const OSVersionFlags& flags) {
    std::string second;
    // The footer always opens with the always-stay sentence; the second sentence depends on the OS
    // flags, with the restriction service taking precedence.
    if (flags.usesRestrictionService()) {
        second = localized("system.footer.27");
    } else if (flags.namesMenuBarSettingsControlCenter()) {
        second = localized("system.manage.controlCenter");
    } else {
        second = localized("system.manage.menuBar");
    }
    return localized("system.footer.alwaysStay") + " " + second;
}

bool SystemItemsSection::isShown(const AppHidingListModel& model) {
    // Hidden when system items do not apply; while searching, it is also hidden when no row
    // matches and no removal warning is pending.
    if (!model.systemItemsApply()) {
        return false;
    }
    return !(model.isSearching() && model.systemRows().empty() && !model.removedSystemItemName());
}

ui::View SystemItemsSection::body() const {
    // Without a model, or when hidden, the section renders as an empty view.
    if (!model || !isShown(*model)) {
        return ui::View();
    }
    const OSVersionFlags& flags = model->flags();
    std::vector<ui::View> rows;
    const std::optional<std::string>& removed = model->removedSystemItemName();
    // The removal warning comes first, above the empty line and the rows.
    if (removed) {
        rows.push_back(SystemItemRemovalRow{*removed, flags, links});
    }
    // Searching suppresses the empty line; isShown already hides the section for an empty search
    // with no removal warning.
    if (!model->hasSystemItems() && !model->isSearching()) {
        // The key's name comes from the current keyboard layout when links provide one, else from
        // the ANSI key-name table.
        const std::string keyName = links && links->keyboardLayouts
                                        ? keyDisplayName(kShowAllKeyCode, *links->keyboardLayouts)
                                        : ansiKeyNames().at(kShowAllKeyCode);
        rows.push_back(secondary(emptyText(flags, keyName))
                           .fixedSize(false, true)
                           .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
                           .padding(ui::Edges::vertical, kEmptyPadding));
    }
    // Each row gets the removed name so its reason can mention it when the removal holds the row.
    for (const SystemItemRows::Row& row : model->systemRows()) {
        rows.push_back(SystemItemRowView{model, row, removed});
    }
    // The header's trailing label sits over the column of switches.
    ui::View header = ui::hstack(ui::VerticalAlignment::center, kSpacing,
                                 {ui::text(localized("system.section.header")), ui::spacer(12),
                                  ui::text(localized("Show in menu bar"))});
    // The footer text may wrap; the settings button is appended only when links exist.
    std::vector<ui::View> footer{secondary(footerText(flags)).fixedSize(false, true), ui::spacer(12)};
    if (links) {
        footer.push_back(links->settingsButton(flags));
    }
    return ui::section(std::move(header), std::move(rows),
                       ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(footer)));
}

}  // namespace ombrix
