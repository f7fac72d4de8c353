/*
 * Formats a pid set for log lines: a fixed phrase for the whole app, else comma-joined decimal
 * pids.
 */
#include "opening/describe_pids.h"

namespace ombrix {

std::string describePIDs(const std::set<pid_t>& pids, bool wholeApp) {
    if (wholeApp) {
        return "the app";
    }
    std::string text;
    for (const pid_t pid : pids) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(pid);
    }
    return text;
}

}  // namespace ombrix
