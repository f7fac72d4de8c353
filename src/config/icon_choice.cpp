#include "config/icon_choice.h"

#include "runtime/value_hash.h"

// Combines kind and value, the two fields that equality compares.
std::size_t std::hash<ombrix::IconChoice>::operator()(const ombrix::IconChoice& choice) const noexcept {
    return ombrix::ValueHash::all(choice.kind, choice.value);
}
