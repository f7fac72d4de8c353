// Text the person can select and copy, as a label whose text selection is enabled.
//
// It lays itself out and draws exactly as `text` does (text_layout.h: the environment's font, line
// limit, truncation and alignment). A press puts the selection's anchor where it lands and takes the
// keyboard focus; a drag selects from the anchor to the pointer; ⌘C then copies the selection through
// the pasteboard of the environment (platform_environment.h; none: copying does nothing) and ⌘A selects
// all of it. The text is never edited. Where the text shows cut with an ellipsis, a selection that
// takes in the ellipsis copies the part it stands for, so what is copied is always the whole text's own.
// The selection shows in the accent colour while the text holds the focus and is dropped when it
// loses it. To accessibility it is static text, like `text`.
//
//   ui::selectableText(row.detail).lineLimit(1).truncationMode(ui::TruncationMode::middle)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace ombrix::ui {

View selectableText(std::string content);

// For each byte boundary of `shown` (0 through its size), the offset in `source` it stands for, where
// `shown` is `source` as laid out: lines broken at white space or between characters, and cut with an
// ellipsis at the tail, head or middle. The ellipsis stands for all of `source` it hides.
std::vector<std::size_t> shownToSourceOffsets(std::string_view shown, std::string_view source);

}  // namespace ombrix::ui
