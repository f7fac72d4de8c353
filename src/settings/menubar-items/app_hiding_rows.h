// AppHidingRows: the rules of the Menu Bar Items tab's app rows that other subsystems share: the keys
// an app is known by and the processes of macOS itself, which the program never hides.
//
// Pure; any thread.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "config/app_hiding_rows_input.h"

namespace ombrix::AppHidingRows {

// The lower-cased owner ids of macOS's own menu bar processes ("com.apple.controlcenter", ...).
const std::set<std::string>& macOSOwnerIDs();

// The keys an app is known by: its id lower-cased, then its bundle identifier lower-cased when it has one
// (also an empty one, and also when both are the same).
std::vector<std::string> ownerKeys(const Input& input);

}  // namespace ombrix::AppHidingRows
