#include "hiding/restriction_error.h"

#include <algorithm>
#include <vector>

#include "hiding/hiding_texts.h"
#include "menubar/system_item_units.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

// A "system:" key becomes the localized name of its system item; any other key stays as it is. The
// results are sorted and joined with ", ".
std::string keyListForPerson(const std::set<std::string>& keys) {
    std::vector<std::string> names;
    for (const std::string& key : keys) {
        const std::optional<SystemItemUnits::Unit> unit =
            key.rfind(SystemItemUnits::kUnitIDPrefix, 0) == 0 ? SystemItemUnits::unit(key) : std::nullopt;
        names.push_back(unit ? localized(unit->nameKey) : key);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += ", ";
        }
        text += name;
    }
    return text;
}

}  // namespace

std::string RestrictionError::logText() const {
    switch (kind) {
        case Kind::unavailable:
            return "unavailable: " + message;
        case Kind::rejected:
            return "rejected: " + message;
        case Kind::exception:
            return "exception: " + message;
        case Kind::misplaced:
            return "not as asked after expanding: still shown " + keyListText(verification.stillShown) +
                   ", not shown " + keyListText(verification.notShown) +
                   (verification.chevronHidden ? ", chevron hidden" : "");
        case Kind::timedOut:
            return "timed out";
        case Kind::stoppedByUser:
            return "stopped by Show All";
    }
    return {};
}

std::string restrictionErrorText(const RestrictionError& error) {
    using Kind = RestrictionError::Kind;
    switch (error.kind) {
        // Detail under "hiding failed". The parenthesis holds an English error message from macOS.
        case Kind::unavailable:
            return localized("The macOS menu bar service is not available (%@).", {error.message});
        case Kind::rejected:
            return localized("macOS refused to hide the icons (%@).", {error.message});
        case Kind::exception:
            return localized("The macOS menu bar service reported an error (%@).", {error.message});
        case Kind::misplaced:
            if (error.verification.chevronHidden) {
                // Detail under "hiding failed" on macOS 15–26: after hiding, Ombrix's chevron was among
                // the hidden icons.
                return localized("Ombrix's own icon ended up on the hidden side, so nothing was hidden.");
            }
            // Detail under "hiding failed" on macOS 15–26. The parenthesis lists app bundle ids, such as
            // com.example.app.
            if (!error.verification.notShown.empty()) {
                return localized("Hiding would also have hidden icons that should stay visible (%@).",
                                 {keyListForPerson(error.verification.notShown)});
            }
            return localized("Some icons could not be hidden (%@).",
                             {keyListForPerson(error.verification.stillShown)});
        case Kind::timedOut:
            return localized("macOS did not answer in time.");
        case Kind::stoppedByUser:
            return localized("Stopped by Show All Icons.");
    }
    return {};
}

}  // namespace ombrix
