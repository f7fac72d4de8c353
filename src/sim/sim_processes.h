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
    Subscription observeSignalOn(int signal, Executor executor,
                                 std::function<void(int signal)> handler) override;
    void atExit(std::function<void()> hook) override;
    void exit(int status) override;
    void exitImmediately(int status) override;

    // Ends the program's process with `status`, running its exit hooks first when `runHooks`.
    static void exitOwnProcess(SimModel& model, int status, bool runHooks);

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
