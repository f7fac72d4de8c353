#include "ui/detail/cached_text_measurer.h"

namespace ombrix::ui::detail {

std::size_t CachedTextMeasurer::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::string>()(key.text);
    // Mixes the size's hash into the text's hash with shifts, then folds in weight and the
    // monospaced-digits flag, so one text in different fonts spreads across buckets.
    hash ^= std::hash<double>()(key.font.size) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    hash ^= static_cast<std::size_t>(key.font.weight) * 31 + (key.font.monospacedDigits ? 7 : 0);
    return hash;
}

render::TextMetrics CachedTextMeasurer::measure(std::string_view text, const render::Font& font) const {
    Key key{std::string(text), font};
    // A hit returns the stored metrics without asking the wrapped measurer.
    if (auto found = answers_.find(key); found != answers_.end()) {
        return found->second;
    }
    const render::TextMetrics metrics = measurer_.measure(text, font);
    // When full, the whole table is dropped before the new answer goes in, so the first miss after
    // 4096 distinct keys leaves size() at 1.
    if (answers_.size() >= kCapacity) {
        answers_.clear();
    }
    answers_.emplace(std::move(key), metrics);
    return metrics;
}

std::size_t CachedTextMeasurer::size() const {
    return answers_.size();
}

}  // namespace ombrix::ui::detail
