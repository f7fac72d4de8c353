// Hashing of the menu bar's value records: one combine step, and hashes for the optional and geometric
// fields they carry. Values that compare equal hash alike (0 and -0 included).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace ombrix::HashCombine {

inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline std::size_t of(double value) {
    return std::hash<double>{}(value == 0.0 ? 0.0 : value);
}

inline std::size_t of(const Rect& r) {
    std::size_t seed = of(r.origin.x);
    combine(seed, of(r.origin.y));
    combine(seed, of(r.size.width));
    combine(seed, of(r.size.height));
    return seed;
}

template <typename T>
std::size_t of(const T& value) {
    return std::hash<T>{}(value);
}

template <typename T>
std::size_t of(const std::optional<T>& value) {
    return value ? of(*value) ^ 0x5bd1e995U : 0;
}

template <typename T>
std::size_t of(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const T& v : values) {
        combine(seed, of(v));
    }
    return seed;
}

}  // namespace ombrix::HashCombine
