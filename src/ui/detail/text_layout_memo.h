// Internal to the view layer: the last few ways one text view was laid out.
//
// A text is laid out several times for one layout pass (a stack asks for its smallest, largest and
// shared sizes, then places it, and a baseline alignment asks again at the size placed), and again at
// every pass its container is laid out, although neither its text, its font nor the room it is offered
// changed. The memo answers those from the layouts it keeps, keyed by the text, the layout options and
// the proposal; it keeps `kEntries` of them and forgets the oldest first. Its answers are
// `layoutText`'s, unchanged, for the one measurer of the graph the view is in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/text_measurer.h"
#include "ui/proposed_size.h"
#include "ui/text_layout.h"

namespace ombrix::ui::detail {

class TextLayoutMemo {
public:
    static constexpr std::size_t kEntries = 4;

    const TextLayout& layout(std::string_view text, const TextLayoutOptions& options, ProposedSize proposal,
                             const render::TextMeasurer& measurer);

private:
    struct Entry {
        std::string text;
        TextLayoutOptions options;
        ProposedSize proposal;
        TextLayout layout;
    };

    std::vector<Entry> entries_;
    // Where the next new layout goes once the memo is full.
    std::size_t next_ = 0;
};

}  // namespace ombrix::ui::detail
