/*
 * Reads and writes the model's shared pasteboard, each call inside a model transaction for its
 * whole body.
 */
#include "sim/sim_pasteboard.h"

#include "sim/sim_model.h"

namespace ombrix {

int64_t SimPasteboard::clearContents() {
    SimModel::Transaction tx(*model_);
    model_->pasteboard.string.reset();
    // Only clearing advances the count; setString leaves it alone, so readers see a new count once
    // per clear.
    return ++model_->pasteboard.changeCount;
}

void SimPasteboard::setString(std::string text) {
    SimModel::Transaction tx(*model_);
    model_->pasteboard.string = std::move(text);
}

std::optional<std::string> SimPasteboard::string() const {
    SimModel::Transaction tx(*model_);
    return model_->pasteboard.string;
}

int64_t SimPasteboard::changeCount() const {
    SimModel::Transaction tx(*model_);
    return model_->pasteboard.changeCount;
}

}  // namespace ombrix
