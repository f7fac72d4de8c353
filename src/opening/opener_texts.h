// OpenerTexts: the short lower-case English texts the opener writes to its "open" log lines, and the
// localised hints and failure texts it gives the person.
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

// The hint after an icon macOS never draws opened the app listed for it: the icon's and that app's names.
std::string openedInsteadHint(const std::string& appName, const std::string& substituteName);
// Why an open failed, for the person: no Accessibility; the app is not running; nothing opened.
std::string noAccessibilityText();
std::string notRunningText(const std::string& appName);
std::string didNotOpenText(const std::string& appName);

// The texts' keys, which are also their English texts.
inline constexpr const char* kUndrawnHintKey =
    "The %@ icon did not appear in the menu bar, even with every icon shown, so its menu cannot open.";
inline constexpr const char* kOpenedInsteadHintKey =
    "The %@ icon did not appear in the menu bar, so Ombrix opened %@ instead.";
inline constexpr const char* kNoAccessibilityKey =
    "Ombrix needs Accessibility access to open menu bar items.";
inline constexpr const char* kNotRunningKey = "%@ is not running.";
inline constexpr const char* kDidNotOpenKey = "%@ did not open its menu.";

}  // namespace ombrix::OpenerTexts
