/*
 * Decides the rows of an app-hiding list: which apps match a search, their order, whether each
 * switch is on and enabled, and which notice explains it. `rows` trims the query, filters the
 * inputs with `passesSearch`, sorts them with `sortsBefore`, and turns each one into a row through
 * `decide`. `decide` combines the person's hidden ids with `isChangeable` and the macOS owner sets
 * held in `OwnerIDs`. `input` builds the `Input` that a row starts from out of a catalog app.
 * Lookups in the owner sets lower-case their key, while the hidden-id lookup compares the id
 * exactly.
 */
#include "item-rows/app_hiding_rows.h"

#include <algorithm>
#include <initializer_list>

#include "menubar/curated_owners.h"
#include "menubar/system_owner_bundle_ids.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix::AppHidingRows {

namespace {

// Id prefixes that mark an app known by a file path or by a system unit rather than by a bundle
// identifier; `isChangeable` refuses both.
constexpr std::string_view kPathPrefix = "path:";
constexpr std::string_view kSystemPrefix = "system:";
constexpr std::string_view kDotlessI = "\u0131";
// Between the parts of a row's second line: space, middle dot, space.
constexpr std::string_view kDetailSeparator = " \u00B7 ";

// Each id is lower-cased as the set is built, so every lookup must lower-case its key too. Ids
// that lower-case alike collapse into one entry.
std::set<std::string> lowercasedSet(std::initializer_list<std::string_view> ids) {
    std::set<std::string> lowered;
    for (std::string_view id : ids) {
        lowered.insert(unicode::lowercased(id));
    }
    return lowered;
}

// True as soon as one key is in the set; an empty key list gives false.
bool anyKeyIn(const std::vector<std::string>& keys, const std::set<std::string>& ids) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return ids.contains(key); });
}

// The query's search form is made once by `rows` and passed in, not remade per candidate. A
// candidate matches by the locale-aware contains test or by its folded form containing the folded
// query, and the second test is the one that lets the dotless-i spelling match.
bool passesSearch(const Input& input, std::string_view query, const std::string& querySearchForm) {
    std::vector<std::string_view> candidates{input.name, input.processName};
    if (input.bundleID) {
        candidates.emplace_back(*input.bundleID);
    }
    if (input.customName) {
        candidates.emplace_back(*input.customName);
    }
    // A "path:" id is a file path, which the person never sees as the app's name.
    if (!input.id.starts_with(kPathPrefix)) {
        candidates.emplace_back(input.id);
    }
    return std::any_of(candidates.begin(), candidates.end(), [&](std::string_view candidate) {
        return unicode::localizedStandardContains(candidate, query) ||
               searchForm(candidate).find(querySearchForm) != std::string::npos;
    });
}

// Inputs the switch protects: it stays on and cannot be flipped unless the app is already hidden.
bool isProtected(const Input& input, std::string_view ownBundleID, const OwnerIDs& owners) {
    return !isChangeable(input, ownBundleID, owners);
}

// Example: a hidden app with a "path:" id is protected, yet gets its switch off and enabled. The
// same app when shown gets its switch on and disabled.
Row decide(const Input& input, const std::set<std::string>& hiddenIDs, std::string_view ownBundleID,
           bool flag, const OwnerIDs& owners) {
    Row row;
    row.app = input;
    const bool hidden = hiddenIDs.contains(input.id);
    const bool protectedInput = isProtected(input, ownBundleID, owners);
    // A hidden app can always be shown again, whatever kind of id it has.
    row.isShownInMenuBar = !hidden;
    row.canChange = hidden || !protectedInput;
    if (!input.isAllowlistable) {
        // The home-folder flag needs a non-empty bundle identifier as well as the ~/Applications
        // location. The notice also records whether the switch is on, which picks its text.
        const bool home = input.isInHomeApplications && input.bundleID && !input.bundleID->empty();
        row.notice = Notice{Notice::Kind::outsideApplications, row.isShownInMenuBar, home};
    } else if (protectedInput) {
        // Any other protected app gets cannotHide, for example the program itself or an app with
        // an empty, path or system id.
        row.notice = isPartOfMacOS(input, owners) ? macOSNotice(input, flag, owners)
                                                  : Notice{Notice::Kind::cannotHide};
    } else if (!hidden && input.isRunning && input.isNotDrawn) {
        row.notice = Notice{Notice::Kind::notDrawn};
    }
    return row;
}

}  // namespace

std::string searchForm(std::string_view text) {
    std::string result = unicode::folded(text);
    // The search resumes one byte after each replacement because "i" is shorter than the sequence
    // it replaces, so the scan never revisits it.
    for (std::size_t at = result.find(kDotlessI); at != std::string::npos;
         at = result.find(kDotlessI, at + 1)) {
        result.replace(at, kDotlessI.size(), "i");
    }
    return result;
}

std::string ownBundleIdentifier(const Bundles& bundles) {
    const std::optional<std::string> main = bundles.mainBundle().identifier();
    // An absent identifier and an empty one both fall back to the default.
    return main && !main->empty() ? *main : kDefaultOwnBundleID;
}

// The listed ids are lower-cased here, so their mixed-case spellings still match lower-cased keys.
OwnerIDs::OwnerIDs()
    : macOSOwnerIDs(systemOwnerBundleIDs()),
      partlyHiddenOwnerIDs(lowercasedSet({"com.apple.controlcenter", "com.apple.MenuBarAgent"})),
      staysShownOwnerIDs(lowercasedSet(
          {"com.apple.TextInputMenuAgent", "com.apple.wifi.WiFiAgent", "com.apple.AirPlayUIAgent"})) {}

// Each English string is passed to `localized` as its catalog key. For outsideApplications, the
// switch state and the home-folder flag together choose one of four texts.
std::string Notice::text() const {
    switch (kind) {
        case Kind::outsideApplications:
            if (isShownInMenuBar) {
                return inHomeApplications
                           ? localized(
                                 "macOS hides it while Ombrix hides icons, because it runs from the "
                                 "Applications folder in your home folder. To keep it in the menu bar, move "
                                 "it to the main Applications folder, then open it from there.")
                           : localized(
                                 "macOS hides it while Ombrix hides icons, because it runs outside the "
                                 "Applications folder. It shows in the panel instead.");
            }
            return inHomeApplications
                       ? localized(
                             "It shows in the panel. It runs from the Applications folder in your home "
                             "folder, so hiding it also hides the other apps outside the main Applications "
                             "folder.")
                       : localized(
                             "It shows in the panel. It runs outside the Applications folder, so hiding it "
                             "also hides the other apps outside that folder.");
        case Kind::partOfMacOS:
            return localized("Part of macOS, so its icons always stay in the menu bar.");
        case Kind::partOfMacOSHiddenByMacOS:
            return localized(
                "Part of macOS. Ombrix never hides it, but macOS hides it while Ombrix hides icons.");
        case Kind::partOfMacOSPartlyHiddenByMacOS:
            return localized(
                "Part of macOS. Ombrix never hides it, but macOS hides some of its items while Ombrix hides "
                "icons.");
        case Kind::cannotHide:
            return localized("Ombrix cannot hide this app's icons.");
        case Kind::notDrawn:
            return localized(
                "Not shown in the menu bar right now (turned off in System Settings, or no room).");
    }
    return {};
}

std::vector<Row> rows(const std::vector<Input>& inputs, const std::set<std::string>& hiddenIDs,
                      std::string_view searchText, std::string_view ownBundleID, bool flag,
                      const OwnerIDs& owners) {
    // Search text made only of whitespace counts as no search and keeps every input.
    const std::string_view query = unicode::trimmingWhitespace(searchText);
    std::vector<Input> passing;
    if (query.empty()) {
        passing = inputs;
    } else {
        const std::string querySearchForm = searchForm(query);
        std::copy_if(inputs.begin(), inputs.end(), std::back_inserter(passing),
                     [&](const Input& input) { return passesSearch(input, query, querySearchForm); });
    }
    // Sorting happens after filtering, on copies of the inputs, and the rows follow this order.
    std::sort(passing.begin(), passing.end(), sortsBefore);
    std::vector<Row> result;
    result.reserve(passing.size());
    for (const Input& input : passing) {
        result.push_back(decide(input, hiddenIDs, ownBundleID, flag, owners));
    }
    return result;
}

std::vector<std::string> ownerKeys(const Input& input) {
    std::vector<std::string> keys{unicode::lowercased(input.id)};
    if (input.bundleID) {
        keys.push_back(unicode::lowercased(*input.bundleID));
    }
    return keys;
}

bool isPartOfMacOS(const Input& input, const OwnerIDs& owners) {
    return anyKeyIn(ownerKeys(input), owners.macOSOwnerIDs);
}

Notice macOSNotice(const Input& input, bool flag, const OwnerIDs& owners) {
    // With `flag` true, every macOS process gets partOfMacOS. Otherwise partly hidden wins over
    // stays shown, and a process in neither set is hidden by macOS.
    if (flag) {
        return {Notice::Kind::partOfMacOS};
    }
    // Each set is tried on every key before the next set.
    const std::vector<std::string> keys = ownerKeys(input);
    if (anyKeyIn(keys, owners.partlyHiddenOwnerIDs)) {
        return {Notice::Kind::partOfMacOSPartlyHiddenByMacOS};
    }
    if (anyKeyIn(keys, owners.staysShownOwnerIDs)) {
        return {Notice::Kind::partOfMacOS};
    }
    return {Notice::Kind::partOfMacOSHiddenByMacOS};
}

bool isChangeable(const Input& input, std::string_view ownBundleID, const OwnerIDs& owners) {
    // The prefix checks look at the id as given, so they are case-sensitive.
    if (input.id.empty() || input.id.starts_with(kPathPrefix) || input.id.starts_with(kSystemPrefix)) {
        return false;
    }
    const std::string lowered = unicode::lowercased(input.id);
    // The comparison is lower-cased, so the program's own id in any case counts as itself. Only
    // the id is checked against the macOS set here, while `isPartOfMacOS` checks the bundle
    // identifier as well.
    return lowered != unicode::lowercased(ownBundleID) && !owners.macOSOwnerIDs.contains(lowered);
}

std::string detail(const Input& input) {
    std::vector<std::string_view> parts;
    // Example: name "Player", process "PlayerHelper" and bundle id "org.example.player" give
    // "PlayerHelper · org.example.player". With process "Player" the line is only the bundle id.
    if (!input.processName.empty() && input.processName != input.name) {
        parts.emplace_back(input.processName);
    }
    if (input.bundleID && !input.bundleID->empty()) {
        parts.emplace_back(*input.bundleID);
    }
    std::string line;
    for (std::string_view part : parts) {
        if (!line.empty()) {
            line += kDetailSeparator;
        }
        line += part;
    }
    return line;
}

// A strict weak ordering for std::sort. The canonical id comparison breaks ties between equal
// names, so their order does not depend on the input order.
bool sortsBefore(const Input& a, const Input& b) {
    if (a.isRunning != b.isRunning) {
        return a.isRunning;
    }
    if (const std::weak_ordering byName = unicode::localizedStandardCompare(a.name, b.name); byName != 0) {
        return byName < 0;
    }
    return unicode::canonicalCompare(a.id, b.id) < 0;
}

Input input(const MenuBarCatalog::CatalogApp& app, bool flag) {
    const AppIdentity& identity = app.identity;
    const InstallLocation location = identity.location;
    Input made;
    made.id = app.id;
    made.name = CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
    made.processName = identity.name;
    made.bundleID = identity.bundleID;
    made.isRunning = app.isRunning;
    // itemCount is the number of the catalog app's items at the time this is built.
    made.itemCount = static_cast<int64_t>(app.items.size());
    // With `flag` true every app is allowlistable; otherwise only apps in the listed install
    // locations are.
    made.isAllowlistable = flag || location == InstallLocation::applications ||
                           location == InstallLocation::applicationsSubfolder ||
                           location == InstallLocation::system;
    made.isNotDrawn = app.notDrawnReason == MenuBarCatalog::NotDrawnReason::notDrawn;
    // This is set from the location alone; `decide` also requires a bundle identifier before it
    // names the home folder.
    made.isInHomeApplications = location == InstallLocation::userApplications;
    return made;
}

}  // namespace ombrix::AppHidingRows
