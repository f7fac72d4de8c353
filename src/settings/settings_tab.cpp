/*
 * Maps each SettingsTab to its raw value, English title and symbol name through one table indexed
 * by the tab's enum value, so the rows must stay in the order of Value.
 */
#include "settings/settings_tab.h"

#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

struct TabTexts {
    const char* rawValue;
    const char* title;
    const char* symbolName;
};

// Row i belongs to the tab whose index() is i, so moving a row without moving its enumerator gives
// that tab another tab's identifier, stored value, title and symbol.
constexpr std::array<TabTexts, SettingsTab::kCount> kTexts{{
    {"general", "General", "gearshape"},
    {"menuBarItems", "Menu Bar Items", "menubar.rectangle"},
    {"panel", "Panel", "square.grid.3x3"},
    {"notifications", "Notifications", "app.badge"},
    {"shortcuts", "Shortcuts", "keyboard"},
    {"safety", "Safety", "lock.shield"},
    {"about", "About", "info.circle"},
}};

}  // namespace

const std::array<SettingsTab, SettingsTab::kCount>& SettingsTab::allCases() {
    static constexpr std::array<SettingsTab, kCount> kAll{general,   menuBarItems, panel, notifications,
                                                          shortcuts, safety,       about};
    return kAll;
}

std::optional<SettingsTab> SettingsTab::fromRawValue(std::string_view raw) {
    for (const SettingsTab& tab : allCases()) {
        // The const char* is compared as a string_view, so the match is exact and case-sensitive:
        // "General" finds no tab.
        if (kTexts[tab.index()].rawValue == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

std::string SettingsTab::rawValue() const {
    return kTexts[index()].rawValue;
}

std::string SettingsTab::title() const {
    return localized(kTexts[index()].title);
}

std::string SettingsTab::symbolName() const {
    return kTexts[index()].symbolName;
}

}  // namespace ombrix
