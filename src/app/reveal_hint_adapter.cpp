/*
 * Forwards the opener's caption calls to the reveal hint, locking the weak pointer each time, so a
 * hint that is gone by then is simply skipped.
 */
#include "app/reveal_hint_adapter.h"

#include <utility>

#include "panel/views/reveal_hint.h"

namespace ombrix {

RevealHintAdapter::RevealHintAdapter(std::weak_ptr<RevealHint> hint) : hint_(std::move(hint)) {}

void RevealHintAdapter::show(const std::string& text, Duration duration, const Rect& under) {
    if (const std::shared_ptr<RevealHint> hint = hint_.lock()) {
        hint->show(text, duration, under);
    }
}

void RevealHintAdapter::dismiss() {
    if (const std::shared_ptr<RevealHint> hint = hint_.lock()) {
        hint->dismiss();
    }
}

}  // namespace ombrix
