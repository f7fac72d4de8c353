// The general pasteboard on the simulated Mac (see platform/pasteboard.h). Main thread.
#pragma once

#include <memory>

#include "platform/pasteboard.h"

namespace ombrix {

class SimModel;

class SimPasteboard final : public Pasteboard {
public:
    explicit SimPasteboard(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    int64_t clearContents() override;
    void setString(std::string text) override;
    std::optional<std::string> string() const override;
    int64_t changeCount() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
