/*
 * Derives a cell's tooltip and VoiceOver label from PanelCellText::Input, joining lines with a
 * line feed and pairs of names through one localized "%@, %@" text. The hash covers all seven
 * fields of Input, the same fields its defaulted equality compares.
 */
#include "panel/panel_cell_text.h"

#include "runtime/string_catalog.h"
#include "runtime/value_hash.h"

namespace ombrix::PanelCellText {

namespace {

// "<first>, <second>": one catalog text, so that a language can order or join the two its own way.
std::string joinedNames(const std::string& first, const std::string& second) {
    return localized("%@, %@", {first, second});
}

std::string appended(std::string text, const std::string& line) {
    return text + "\n" + line;
}

}  // namespace

std::string tooltip(const Input& input) {
    if (input.isSystemItem) {
        if (input.hiddenBy == PanelHiddenBy::macOSSystemItem) {
            return appended(input.name, localized("system.cell.tooltip"));
        }
        return input.name;
    }
    // Example: custom name "Post", itemLabel "Mail", name "Mail" gives "Post\nMail"; with
    // itemLabel "Inbox" it gives "Post\nInbox, Mail" in English.
    std::string text = input.customName ? *input.customName : input.itemLabel;
    if (input.customName) {
        text = appended(
            text, input.itemLabel == input.name ? input.name : joinedNames(input.itemLabel, input.name));
    }
    // The undrawn note takes the place of any "outside the Applications folder" line, so the two
    // never both appear.
    if (input.undrawnNote) {
        return appended(text, *input.undrawnNote);
    }
    switch (input.hiddenBy) {
        case PanelHiddenBy::personOutsideApplications:
            return appended(text,
                            localized("It runs outside the Applications folder, so it stays hidden while "
                                      "Ombrix hides icons."));
        case PanelHiddenBy::macOSOutsideApplications:
            return appended(text,
                            localized("macOS hides it while Ombrix hides icons, because it runs outside "
                                      "the Applications folder."));
        // These cases add no line for a cell that is not a system item.
        case PanelHiddenBy::person:
        case PanelHiddenBy::macOSSystemItem:
            break;
    }
    return text;
}

std::string label(const Input& input) {
    if (input.isSystemItem) {
        return input.name;
    }
    const std::string& shown = input.customName ? *input.customName : input.name;
    // The label is compared with the app's name, not the custom name. Label "Inbox", name "Mail"
    // gives "Inbox, Mail", or "Inbox, Post" with custom name "Post"; label "Mail" with custom name
    // "Post" gives just "Post".
    return input.itemLabel != input.name ? joinedNames(input.itemLabel, shown) : shown;
}

}  // namespace ombrix::PanelCellText

std::size_t std::hash<ombrix::PanelCellText::Input>::operator()(
    const ombrix::PanelCellText::Input& input) const noexcept {
    return ombrix::ValueHash::all(input.name, input.itemLabel, input.processName, input.isSystemItem,
                                  input.undrawnNote, input.hiddenBy, input.customName);
}
