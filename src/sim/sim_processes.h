// The simulated process table and signals to the program's own process. Thread-safe.
#pragma once

#include <memory>

#include "platform/processes.h"

namespace ombrix {

class SimModel;

class SimProcesses final : public Processes {
public:
    explicit SimProcesses(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    ProcessProbe probe(pid_t pid) const override;
    pid_t currentPID() const override;
    Subscription observeSignal(int signal, std::function<void(int signal)> handler) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
