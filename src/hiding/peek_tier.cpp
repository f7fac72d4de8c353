/*
 * Maps each PeekTier to the raw text it is stored and logged under, through one table searched
 * linearly in both directions; logText hands back the same text as rawValue.
 */
#include "hiding/peek_tier.h"

#include <array>
#include <utility>

namespace ombrix {

namespace {

constexpr std::array<std::pair<PeekTier, std::string_view>, 4> kRawValues{{
    {PeekTier::narrowing, "narrowing"},
    {PeekTier::direct, "direct move"},
    {PeekTier::collapse, "brief collapse"},
    {PeekTier::alreadyShown, "already beside the chevron"},
}};

}  // namespace

std::string_view rawValue(PeekTier tier) {
    for (const auto& [candidate, raw] : kRawValues) {
        if (candidate == tier)
            return raw;
    }
    // A value missing from the table, such as one cast from an integer, gets an empty view.
    return {};
}

std::optional<PeekTier> parsePeekTier(std::string_view raw) {
    for (const auto& [tier, candidate] : kRawValues) {
        if (candidate == raw)
            return tier;
    }
    // Matching is exact, so "Direct move" or "direct" names no tier.
    return std::nullopt;
}

std::string_view logText(PeekTier tier) {
    return rawValue(tier);
}

}  // namespace ombrix
