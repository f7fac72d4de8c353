// SettingsTab: the seven tabs of the Settings window, in toolbar order. A tab's raw value is at once its
// toolbar item's identifier and what "ox.settings.lastTab" stores; its title is localised and its symbol
// is an SF Symbols name. A plain value; any thread (the title reads the string catalog).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

class SettingsTab {
public:
    enum Value { general, menuBarItems, panel, notifications, shortcuts, safety, about };
    static constexpr std::size_t kCount = 7;

    constexpr SettingsTab(Value value) : value_(value) {}

    // Every tab in declaration order, which is the toolbar's.
    static const std::array<SettingsTab, kCount>& allCases();
    // The tab whose raw value is `raw`, exactly; none for any other text.
    static std::optional<SettingsTab> fromRawValue(std::string_view raw);

    constexpr Value value() const { return value_; }
    constexpr std::size_t index() const { return static_cast<std::size_t>(value_); }
    std::string rawValue() const;
    std::string title() const;
    std::string symbolName() const;

    constexpr bool operator==(const SettingsTab&) const = default;

private:
    Value value_;
};

}  // namespace ombrix
