// The simulated Mac's log store of the program's process: it holds what the program logged under the
// current runtime (the runtime's bounded store) and answers for one subsystem from an instant on. Its
// switch makes every opening fail with a description, as a store the system will not open for the
// process does. Thread-safe.
#pragma once

#include <memory>

#include "platform/process_log.h"

namespace ombrix {

class SimModel;

class SimProcessLog final : public ProcessLog {
public:
    explicit SimProcessLog(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::variant<std::vector<LogEntry>, std::string> entriesSince(
        Instant since, const std::string& subsystem) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
