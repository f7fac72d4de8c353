// Child processes on the simulated Mac (see platform/child_processes.h and sim_child_processes_model.h).
#pragma once

#include <memory>

#include "platform/child_processes.h"

namespace ombrix {

class SimModel;

class SimChildProcesses final : public ChildProcesses {
public:
    explicit SimChildProcesses(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::optional<std::string> launch(const ChildProcessSpec& spec) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
