#include "sim/sim_process_log.h"

#include <algorithm>

#include "sim/sim_model.h"

namespace ombrix {

std::variant<std::vector<LogEntry>, std::string> SimProcessLog::entriesSince(
    Instant since, const std::string& subsystem) const {
    {
        SimModel::Transaction tx(*model_);
        if (model_->filesUI.logStoreFailure) {
            return *model_->filesUI.logStoreFailure;
        }
    }
    // The store of the process holds every subsystem's lines; the query's predicate keeps one.
    std::vector<LogEntry> entries = LogStore::current().entriesSince(since);
    std::erase_if(entries, [&](const LogEntry& entry) { return entry.subsystem != subsystem; });
    return entries;
}

}  // namespace ombrix
