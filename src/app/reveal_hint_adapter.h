// RevealHintAdapter: the opener's caption, shown by the program's one reveal hint.
//
// Main thread. Holds the hint weakly: once it is gone, nothing is shown and there is nothing to take
// down.
#pragma once

#include <memory>
#include <string>

#include "opening/reveal_hint_presenter.h"

namespace ombrix {

class RevealHint;

class RevealHintAdapter final : public RevealHintPresenter {
public:
    explicit RevealHintAdapter(std::weak_ptr<RevealHint> hint);

    void show(const std::string& text, Duration duration, const Rect& under) override;
    void dismiss() override;

private:
    std::weak_ptr<RevealHint> hint_;
};

}  // namespace ombrix
