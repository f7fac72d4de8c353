// Pickers: one choice among several titled options, bound to the chosen option.
//
// The look comes from the `pickerStyleKey` environment value:
//   automatic, menu   a pop-up button showing the chosen title; a press opens a menu of the options (the
//                     chosen one ticked) through the environment's menus service, and choosing an item
//                     sets the selection once the menu has closed; a dismissed menu changes nothing
//   segmented         a row of segments; a click on one chooses it, the chosen one filled with the accent;
//                     with Full Keyboard Access the arrow keys move an outline from segment to segment and
//                     Space chooses the outlined one, as an AppKit segmented control does
//   radioGroup        a column of round buttons with their titles; a click on a row chooses it
// Choosing the option already chosen writes nothing (unless `rechoosesChosen`). A selection that is no
// option shows none chosen.
// A pop-up may put dividers between its options and show options disabled; a disabled option cannot be
// chosen in any style.
// Inside a disabled view nothing opens or changes and the picker draws dimmed. To accessibility a pop-up
// is one pop-up button ("AXPopUpButton") labelled with the title and valued with the chosen option,
// whose press opens its menu as a click does; segments and radio buttons are buttons labelled with their
// options, the chosen one with the selected trait.
//
//   ui::picker("Spacing", model->spacing(), {{Spacing::small, "Small"}, {Spacing::large, "Large"}})
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ui/binding.h"
#include "ui/environment_values.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class PickerStyle { automatic, menu, segmented, radioGroup };

inline const EnvironmentKey<PickerStyle> pickerStyleKey{PickerStyle::automatic};

struct Picker {
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    std::string title;
    std::vector<std::string> options;
    // The index of the chosen option; `kNone` for none.
    Binding<std::size_t> selection;
    // Pop-up only: a divider before each option whose index is listed.
    std::vector<std::size_t> dividersBefore{};
    // Options shown dimmed that cannot be chosen.
    std::vector<std::size_t> disabledOptions{};
    // Choosing the option shown as chosen writes it again: for a selection that shows a stand-in for a
    // value the control cannot offer, so that choosing the stand-in still stores it.
    bool rechoosesChosen = false;
    // Segmented, with Full Keyboard Access: whether the picker has the keyboard focus, and the segment the
    // arrow keys moved to, which Space chooses (`kNone`: the chosen one).
    State<bool> isFocused{false};
    State<std::size_t> keySegment{kNone};

    View body() const;
};

// The picker of `options`, bound to `selection`, as a value the caller may give dividers and disabled
// options before it shows it.
template <class T>
Picker makePicker(std::string title, Binding<T> selection, std::vector<std::pair<T, std::string>> options) {
    std::vector<std::string> titles;
    for (const auto& option : options) {
        titles.push_back(option.second);
    }
    Binding<std::size_t> index(
        [selection, options] {
            const T chosen = selection.get();
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i].first == chosen) {
                    return i;
                }
            }
            return Picker::kNone;
        },
        [selection, options](std::size_t i) {
            if (i < options.size()) {
                selection.set(options[i].first);
            }
        });
    return Picker{std::move(title), std::move(titles), std::move(index)};
}

template <class T>
View picker(std::string title, Binding<T> selection, std::vector<std::pair<T, std::string>> options) {
    return makePicker(std::move(title), std::move(selection), std::move(options));
}

}  // namespace ombrix::ui
