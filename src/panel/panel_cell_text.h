// PanelCellText: a panel cell's tooltip and VoiceOver label, from a few facts about the cell.
//
// Pure; may run on any thread that may read the string catalog (the cell views ask on the main thread).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "panel/panel_hidden_by.h"

namespace ombrix::PanelCellText {

struct Input {
    // The app's display name; for a system item, its name.
    std::string name;
    // What the icon calls itself: its Accessibility title, description or help, else the app's name.
    std::string itemLabel;
    // The owning process's name; neither text shows it.
    std::string processName;
    bool isSystemItem = false;
    // The second tooltip line of an icon that macOS was proven not to draw.
    std::optional<std::string> undrawnNote;
    PanelHiddenBy hiddenBy = PanelHiddenBy::person;
    // The name the person gave the app.
    std::optional<std::string> customName;

    bool operator==(const Input&) const = default;
};

// Lines joined by a line feed. A system item: its name, and a line saying that macOS hides it when it
// does. Any other cell: the person's name for the app or else the icon's label; with a person's name,
// a line with what the icon and the app are really called; then the undrawn note, or else a line on why
// an app outside the Applications folder stays hidden.
std::string tooltip(const Input& input);

// A system item: its name. Any other cell: the icon's label and the shown name (the person's name for
// the app, else its name) when the label says something else, else the shown name alone.
std::string label(const Input& input);

}  // namespace ombrix::PanelCellText

template <>
struct std::hash<ombrix::PanelCellText::Input> {
    std::size_t operator()(const ombrix::PanelCellText::Input& input) const noexcept;
};
