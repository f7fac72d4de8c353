// SystemItemRows: what the person sees of the hideable macOS system items: their localized names, the
// rows of the System Items list and the captions under them.
//
// Pure; may run on any thread that may read the string catalog.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"

namespace ombrix::SystemItemRows {

// The localized name of a system item unit ("system:wifi" gives "Wi‑Fi"), or none for any other id,
// including the clock and Control Center, which have no entry; callers choose their own fallback.
std::optional<std::string> name(std::string_view unitID);

// The line under a row on macOS 27, which says when macOS hides the item.
enum class Caption { idBackedOn, idBackedOff, spotlight, macOSHides, carriedOver, notVerified };

// The localized text of a caption.
std::string text(Caption caption);

struct Row {
    // "system:" followed by the unit name.
    std::string id;
    // The entry of `names`, else the id.
    std::string name;
    // Below macOS 27: the item cannot be moved on this version; its switch stays on and disabled.
    bool isLocked = false;
    // The switch: on keeps the item in the menu bar.
    bool isShownInMenuBar = true;
    bool canChange = false;
    // Below macOS 27: held on while macOS's removal of a moved system item is unresolved.
    bool isHeldByRemoval = false;
    // Found in the menu bar (always on macOS 27).
    bool isSeen = true;
    // macOS 27 only.
    std::optional<Caption> caption;
    // macOS 27 only: the person left this item, which macOS hides, out of the panel.
    bool isLeftOutOfPanel = false;

    bool operator==(const Row&) const = default;
};

// One system item cell of the panel on macOS 27: an item the program hides by choice, or one macOS hides
// on its own while icons are hidden. The panel builds these cells; the Panel tab builds the same to count
// them.
struct PanelCell27 {
    // The unit id.
    std::string id;
    bool isHiddenByMacOS = false;

    bool operator==(const PanelCell27&) const = default;
};

// The system item cells of the panel on macOS 27 while hiding holds, in ledger order: a hideable item
// the person hid (the held target leaves it out of the allowlist, `omittedUnitIDs`), and an item macOS
// hides on its own while the panel shows such items (`showsHidden`) and the person did not leave it out
// (`excludedIDs`). Keys with no unit and every other gate make none. The panel and the Panel tab's count
// both walk this one list, so the two cannot disagree about which items are cells.
std::vector<PanelCell27> panelCells27(const std::vector<std::string>& ledgerKeys, const OSVersionFlags& flags,
                                      const std::set<std::string>& omittedUnitIDs, bool showsHidden,
                                      const std::set<std::string>& excludedIDs);

// The System Items rows, in the order of the system item table. Below macOS 27 from the current
// reading's `records` (and the unit of an unresolved removal, unseen); from macOS 27 from the ledger's
// keys. `names` gives each unit's shown name (else its id); `searchText` filters by name.
std::vector<Row> rows(const std::vector<SystemItemUnits::Record>& records,
                      const std::vector<std::string>& ledgerKeys, const OSVersionFlags& flags,
                      const std::set<std::string>& hiddenIDs, const std::optional<std::string>& removalUnitID,
                      const std::set<std::string>& panelExcludedIDs,
                      const std::map<std::string, std::string>& names, std::string_view searchText);

}  // namespace ombrix::SystemItemRows
