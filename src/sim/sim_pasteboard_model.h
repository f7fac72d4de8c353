// The general pasteboard of the simulated Mac, shared by the program and every other app: one part of
// `SimModel`, guarded by the model's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix {

struct SimPasteboardModel {
    std::optional<std::string> string;
    // macOS starts counting at a value of its own; any start serves, as readers only compare counts.
    int64_t changeCount = 0;
};

}  // namespace ombrix
