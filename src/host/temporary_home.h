// Where one run of the program keeps the files of the simulated Mac's home.
//
// Each run starts a Mac of its own: the files of its home (preferences, ...) live in a fresh temporary
// folder (see `TemporaryFolder` in runtime/files.h) named after this prefix, removed when the run ends, so
// no run sees what an earlier one left. The Mac itself knows its home by one fixed path
// (`SimScenario::kHomeFolder`), never by this folder's.
#pragma once

#include <string_view>

namespace ombrix {

inline constexpr std::string_view kTemporaryHomePrefix = "ombrix-home";

}  // namespace ombrix
