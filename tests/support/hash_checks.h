// Checks that a value type's hash agrees with its equality: a copy is equal and hashes alike, and
// changing any one field makes the value unequal and changes its hash, so no field is left out of
// either.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ombrix::testing {

template <typename T>
using FieldChange = std::pair<std::string, std::function<void(T&)>>;

// `changes` names each field and changes it in a copy of `value`.
template <typename T>
void expectEveryFieldTakesPart(const T& value, const std::vector<FieldChange<T>>& changes) {
    const std::hash<T> hash;
    const T copy = value;
    EXPECT_EQ(copy, value);
    EXPECT_EQ(hash(copy), hash(value));
    for (const auto& [field, change] : changes) {
        T changed = value;
        change(changed);
        EXPECT_NE(changed, value) << field;
        EXPECT_NE(hash(changed), hash(value)) << field;
    }
}

}  // namespace ombrix::testing
