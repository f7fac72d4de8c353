/*
 * Builds the opener's short log notes and the person-facing texts. Notes describe an open's
 * evidence, a frame or a time since the collapse, and a terse note leaves out process ids and
 * frames. Hints and failure texts come from the string catalog, with the app names given as
 * arguments.
 */
#include "opening/opener_texts.h"

#include <fmt/format.h>

#include "opening/describe_pids.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/string_catalog.h"

namespace ombrix::OpenerTexts {

std::string frameText(const Rect& frame, bool terse) {
    if (terse) {
        return "(not named)";
    }
    // Each number is printed with no fractional digits, with a multiplication sign between width
    // and height: a frame at (10, 0) sized 22 by 24 gives "(10, 0, 22×24)".
    return fmt::format("({:.0f}, {:.0f}, {:.0f}\u00d7{:.0f})", frame.minX(), frame.minY(), frame.width(),
                       frame.height());
}

std::string evidenceNote(const MenuSessionMonitor::Evidence& evidence, bool terse) {
    // The checks run in order, so a closed window wins over an answering app, and that wins over
    // the window count.
    if (evidence.didClose) {
        return "its open window closed";
    }
    if (evidence.isAppAnswer) {
        return terse ? "no window"
                     : "the app listed to answer for it launched or came to the front (pid " +
                           describePIDs(evidence.ownerPIDs, false) + ")";
    }
    // Evidence with no frame and no other sign is taken as a HIToolbox menu begin.
    if (!evidence.frame) {
        return "HIToolbox begin, no window";
    }
    const std::string count = std::to_string(evidence.windowIDs.size());
    if (terse) {
        return count + " window(s)";
    }
    return count + " window(s) of pid " + describePIDs(evidence.ownerPIDs, false) + ", largest " +
           frameText(*evidence.frame, false);
}

std::string collapseSuffix(Instant since, Instant now) {
    return ", " + std::to_string(roundedMilliseconds(now - since)) + " ms after the collapse";
}

std::string undrawnHint(const std::string& appName) {
    return localized(kUndrawnHintKey, {appName});
}

std::string openedInsteadHint(const std::string& appName, const std::string& substituteName) {
    // The names go in the order of the key's two placeholders: the icon's app first, then the app
    // opened in its place.
    return localized(kOpenedInsteadHintKey, {appName, substituteName});
}

std::string noAccessibilityText() {
    return localized(kNoAccessibilityKey);
}

std::string notRunningText(const std::string& appName) {
    return localized(kNotRunningKey, {appName});
}

std::string didNotOpenText(const std::string& appName) {
    return localized(kDidNotOpenKey, {appName});
}

}  // namespace ombrix::OpenerTexts
