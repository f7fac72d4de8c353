// Settings forms and lists, built from the other views.
//
// A form is a vertical scroll view of sections, padded 20 points. A section shows its header (headline
// font) above a rounded group of its rows, each row padded 10 points sideways and 6 up and down, with a
// divider between rows, and its footer (footnote font, secondary style) below. A labelled row puts its
// label at the leading edge and its content at the trailing edge. A list is a vertical scroll view of
// rows identified by id, each filling the width, so a row keeps its state when the list reorders.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/containers.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix::ui {

View form(std::vector<View> sections);
View section(std::vector<View> rows);
// A section without a header (none, or an empty title) shows its rows from its top and has no heading
// for VoiceOver to stop at.
View section(std::string header, std::vector<View> rows, std::optional<std::string> footer = std::nullopt);
View section(std::optional<View> header, std::vector<View> rows, std::optional<View> footer);
View labeledRow(std::string label, View content);

View list(std::vector<std::pair<ViewId, View>> rows);
template <class Range, class IdOf, class RowOf>
View list(const Range& data, IdOf idOf, RowOf rowOf) {
    return list(identifiedRows(data, std::move(idOf), std::move(rowOf)));
}

}  // namespace ombrix::ui
