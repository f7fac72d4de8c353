// Hashes consistent with value equality: numbers that compare equal hash equally (0 and -0 included),
// optional fields hash their presence, arrays their order and maps their pairs. A type with its own
// std::hash (geometry, keys) hashes through it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ombrix::ValueHash {

inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::size_t of(const T& value);
std::size_t of(double value);
template <typename T>
std::size_t of(const std::optional<T>& value);
template <typename T>
std::size_t of(const std::vector<T>& values);
template <typename K, typename V>
std::size_t of(const std::map<K, V>& pairs);

template <typename T>
std::size_t of(const T& value) {
    return std::hash<T>{}(value);
}

inline std::size_t of(double value) {
    // -0 equals 0, so both must hash alike; a NaN equals nothing, so any hash will do.
    return std::hash<double>{}(value == 0.0 ? 0.0 : value);
}

template <typename T>
std::size_t of(const std::optional<T>& value) {
    return value ? of(*value) ^ 0x5bd1e995U : 0;
}

template <typename T>
std::size_t of(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const T& value : values) {
        combine(seed, of(value));
    }
    return seed;
}

// A std::map visits its pairs in key order, so equal maps hash alike whatever order they were built in.
template <typename K, typename V>
std::size_t of(const std::map<K, V>& pairs) {
    std::size_t seed = pairs.size();
    for (const auto& [key, value] : pairs) {
        combine(seed, of(key));
        combine(seed, of(value));
    }
    return seed;
}

template <typename... Ts>
std::size_t all(const Ts&... values) {
    std::size_t seed = 0;
    (combine(seed, of(values)), ...);
    return seed;
}

}  // namespace ombrix::ValueHash
