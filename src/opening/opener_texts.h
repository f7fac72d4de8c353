// OpenerTexts: the short lower-case English texts the opener writes to its "open" log lines, and the one
// localised hint it shows the person.
//
// A terse open (one for a notification, or a system item's) names no process ids and no window frames.
// Pure apart from the string catalog's lookup; any thread.
#pragma once

#include <optional>
#include <string>

#include "menubar/menu_session_monitor.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix::OpenerTexts {

// What an open saw: a closed window, an answering app, another app's menu tracking, or its windows.
std::string evidenceNote(const MenuSessionMonitor::Evidence& evidence, bool terse);
// "(x, y, w×h)" without fractions; "(not named)" when terse.
std::string frameText(const Rect& frame, bool terse);
// ", 12 ms after the collapse": how long after the brief collapse `now` is.
std::string collapseSuffix(Instant since, Instant now);
// The hint for an icon macOS never draws, even with every icon shown, localised, with the app's name.
std::string undrawnHint(const std::string& appName);

// The hint's key, which is also its English text.
inline constexpr const char* kUndrawnHintKey =
    "The %@ icon did not appear in the menu bar, even with every icon shown, so its menu cannot open.";

}  // namespace ombrix::OpenerTexts
