// The simulated Mac's home folder of one run of the program.
//
// Each run starts a Mac of its own: its preferences and files live in a fresh temporary folder (see
// `TemporaryFolder` in runtime/files.h) named after this prefix, removed when the run ends, so no run
// sees what an earlier one left.
#pragma once

#include <string_view>

namespace ombrix {

inline constexpr std::string_view kTemporaryHomePrefix = "ombrix-home";

}  // namespace ombrix
