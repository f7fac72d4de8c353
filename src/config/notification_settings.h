// How notifications of hidden apps are signalled: on the chevron, on panel cells and by the per-app
// reactions. What each signal looks like belongs to the notification code; this is the stored choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "config/rgba_color.h"
#include "config/stored_enum.h"

namespace ombrix {

// What the chevron shows while hidden apps have notifications.
enum class ChevronIndicator { off, dot, count, countTemplate, appIcon };
// Whether a count counts apps with notifications or notifications.
enum class CountSource { apps, notifications };
// What the chevron does when a new notification arrives.
enum class AttentionEffect { none, breathe, green };

// True for `count` and `countTemplate`.
bool showsCount(ChevronIndicator indicator);
// True for `count`, `countTemplate` and `appIcon`.
bool showsCountOrIcon(ChevronIndicator indicator);

// A default-constructed value holds the default notification settings, which a document never stores.
struct NotificationSettings {
    ChevronIndicator indicator = ChevronIndicator::dot;
    CountSource countSource = CountSource::apps;
    // Absent: the system colour.
    std::optional<RGBAColor> color;
    bool showsCellDots = true;
    bool reactionsPaused = false;
    AttentionEffect attention = AttentionEffect::none;
    // The indicator shows only for a while after a notification.
    bool showsBriefly = false;
    // Absent: the reader's default.
    std::optional<int64_t> briefSeconds;
    bool quietWhileMirroring = true;

    bool operator==(const NotificationSettings&) const = default;
};

template <>
struct StoredEnum<ChevronIndicator> {
    using I = ChevronIndicator;
    static constexpr std::array<std::pair<I, std::string_view>, 5> cases{{
        {I::off, "off"},
        {I::dot, "dot"},
        {I::count, "count"},
        {I::countTemplate, "countTemplate"},
        {I::appIcon, "appIcon"},
    }};
};

template <>
struct StoredEnum<CountSource> {
    static constexpr std::array<std::pair<CountSource, std::string_view>, 2> cases{{
        {CountSource::apps, "apps"},
        {CountSource::notifications, "notifications"},
    }};
};

template <>
struct StoredEnum<AttentionEffect> {
    static constexpr std::array<std::pair<AttentionEffect, std::string_view>, 3> cases{{
        {AttentionEffect::none, "none"},
        {AttentionEffect::breathe, "breathe"},
        {AttentionEffect::green, "green"},
    }};
};

}  // namespace ombrix
