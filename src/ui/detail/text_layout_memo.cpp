#include "ui/detail/text_layout_memo.h"

namespace ombrix::ui::detail {

const TextLayout& TextLayoutMemo::layout(std::string_view text, const TextLayoutOptions& options,
                                         ProposedSize proposal, const render::TextMeasurer& measurer) {
    for (const Entry& entry : entries_) {
        if (entry.proposal == proposal && entry.options == options && entry.text == text) {
            return entry.layout;
        }
    }
    Entry entry{std::string(text), options, proposal, layoutText(text, options, proposal, measurer)};
    if (entries_.size() < kEntries) {
        // Room for all of them at once, so that growing never moves a layout just handed out.
        entries_.reserve(kEntries);
        entries_.push_back(std::move(entry));
        return entries_.back().layout;
    }
    Entry& replaced = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    replaced = std::move(entry);
    return replaced.layout;
}

}  // namespace ombrix::ui::detail
