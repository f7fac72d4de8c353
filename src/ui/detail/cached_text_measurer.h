// A text measurer that keeps what it measured. A view graph asks for the same words again and again: a
// stack proposes several sizes to each text, line breaking measures a line's words as it fills it, and
// placing measures once more; a window whose content is built afresh at each showing asks again for the
// texts of the last time. The answers are the wrapped measurer's, unchanged.
//
// Holds at most `kCapacity` answers; when full it forgets them all and starts again, so a graph that
// shows ever new texts keeps no more than that. Main thread, owned by one view graph; the wrapped
// measurer must outlive it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/text_measurer.h"

namespace ombrix::ui::detail {

class CachedTextMeasurer final : public render::TextMeasurer {
public:
    static constexpr std::size_t kCapacity = 4096;

    explicit CachedTextMeasurer(const render::TextMeasurer& measurer) : measurer_(measurer) {}
    CachedTextMeasurer(const CachedTextMeasurer&) = delete;
    CachedTextMeasurer& operator=(const CachedTextMeasurer&) = delete;

    using TextMeasurer::measure;
    render::TextMetrics measure(std::string_view text, const render::Font& font) const override;

    // How many answers it holds now.
    std::size_t size() const;

private:
    struct Key {
        std::string text;
        render::Font font;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    const render::TextMeasurer& measurer_;
    mutable std::unordered_map<Key, render::TextMetrics, KeyHash> answers_;
};

}  // namespace ombrix::ui::detail
