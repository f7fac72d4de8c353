// The simulated Mac's process activities: each open one is listed in the world's restriction part, so
// reports and tests can see what the program holds open. Thread-safe.
#pragma once

#include <memory>

#include "platform/process_activities.h"

namespace ombrix {

class SimModel;

class SimProcessActivities final : public ProcessActivities {
public:
    explicit SimProcessActivities(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    ProcessActivityToken beginActivity(uint64_t options, const std::string& reason) override;
    void endActivity(ProcessActivityToken token) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
