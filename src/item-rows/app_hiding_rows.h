// AppHidingRows: the rules of the Menu Bar Items tab's app rows: which apps pass the search, where each
// sorts, whether its switch ("shown in the menu bar") is on and may be flipped, and the notice that says
// why it cannot simply be flipped. The panel's add-app picker shares the rules on which apps may hide.
//
// The rules differ by macOS version; `flag` is true below macOS 27, where the divider hides any app's
// icons, and false from 27 on, where macOS hides icons from an allowlist of apps in /Applications and
// /System, and hides some of its own items while any icon is hidden.
//
// Pure functions of their arguments; any thread that may read the string catalog. The program's own
// bundle identifier is read once by the application (`ownBundleIdentifier`); the sets of macOS owner ids
// (`OwnerIDs`) are made once by each model that applies the rules and kept for its life. Callers hand
// both in.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/app_hiding_rows_input.h"
#include "platform/bundle.h"

namespace ombrix::AppHidingRows {

// The program's own bundle identifier when its main bundle names none.
inline constexpr const char* kDefaultOwnBundleID = "com.velmorn.ombrix";

// The program's own bundle identifier: the main bundle's, else `kDefaultOwnBundleID`. The bundle does not
// change while the program runs, so the application reads it once, as it starts, and hands it on.
std::string ownBundleIdentifier(const Bundles& bundles);

// The processes of macOS that own menu bar items, each set lower-cased and looked up with a lower-cased
// key. Read only once made.
struct OwnerIDs {
    OwnerIDs();

    // The twelve processes of macOS whose icons the program never hides.
    const std::set<std::string> macOSOwnerIDs;
    // Of those, the ones of which macOS 27 hides some items while icons are hidden.
    const std::set<std::string> partlyHiddenOwnerIDs;
    // Of those, the ones whose items macOS 27 keeps in the menu bar.
    const std::set<std::string> staysShownOwnerIDs;
};

// Why a switch cannot simply be flipped, or what flipping it does besides.
struct Notice {
    enum class Kind {
        // macOS 27: macOS cannot allowlist the app because of where it is installed.
        outsideApplications,
        // A process of macOS whose icons always stay.
        partOfMacOS,
        // macOS 27: a process of macOS whose item macOS removes while icons are hidden.
        partOfMacOSHiddenByMacOS,
        // macOS 27: a process of macOS of which macOS hides some items while icons are hidden.
        partOfMacOSPartlyHiddenByMacOS,
        // The program cannot hide this app's icons.
        cannotHide,
        // The app runs but its items are not in the menu bar now.
        notDrawn,
    };

    Kind kind = Kind::cannotHide;
    // `outsideApplications` only: the app's switch is on, and it runs from ~/Applications with a bundle
    // identifier. False for every other kind, so that notices compare by kind alone.
    bool isShownInMenuBar = false;
    bool inHomeApplications = false;

    // The localized text; the English text is the catalog key.
    std::string text() const;

    bool operator==(const Notice&) const = default;
};

struct Row {
    Input app;
    // The switch is on: the app's icons stay in the menu bar.
    bool isShownInMenuBar = true;
    // The switch is enabled.
    bool canChange = true;
    std::optional<Notice> notice;

    bool operator==(const Row&) const = default;
};

// The inputs that pass `searchText`, sorted, one row each. `hiddenIDs` are the owner ids the person
// hides.
std::vector<Row> rows(const std::vector<Input>& inputs, const std::set<std::string>& hiddenIDs,
                      std::string_view searchText, std::string_view ownBundleID, bool flag,
                      const OwnerIDs& owners);

// A text as the search compares it: case, diacritics and width folded away without a locale, and the
// dotless "ı" read as "i", so that a query typed on a Turkish keyboard still finds "Siri".
std::string searchForm(std::string_view text);

// The keys an app is known by: its id lower-cased, then its bundle identifier lower-cased when it has one
// (also an empty one, and also when both are the same).
std::vector<std::string> ownerKeys(const Input& input);

// Whether any key of the app is a process of macOS.
bool isPartOfMacOS(const Input& input, const OwnerIDs& owners);

// The notice of a process of macOS: below 27 its icons always stay; from 27 on it depends on which of
// its items macOS hides. Never none.
Notice macOSNotice(const Input& input, bool flag, const OwnerIDs& owners);

// Whether the person may hide the app: it has an id, known by neither path nor system unit, and it is
// neither the program itself nor a process of macOS.
bool isChangeable(const Input& input, std::string_view ownBundleID, const OwnerIDs& owners);

// The row's second line: the process name when it differs from the name (case counts), and the bundle
// identifier, joined with " · "; empty when neither applies.
std::string detail(const Input& input);

// The facts of a catalog app as its row reads them: the curated name, else the enclosing app's, else its
// own; on macOS 27 (`flag` false) allowlistable only from /Applications (or a folder in it) and /System.
// Without the person's label: only the list that shows labels adds it.
Input input(const MenuBarCatalog::CatalogApp& app, bool flag);

// Whether `a`'s row comes before `b`'s: running apps first, then by name as the Finder orders names, then
// by id.
bool sortsBefore(const Input& a, const Input& b);

}  // namespace ombrix::AppHidingRows
