/*
 * Reads the remembered order once at construction, without repeats and capped at `kCapacity`.
 * Afterwards it merges each non-empty reading into that order, trims the result to the capacity,
 * and writes the array to the defaults only when it changed.
 */
#include "config/bar_order_memory.h"

#include <unordered_set>
#include <utility>

#include "config/merged_order.h"

namespace ombrix {

namespace {

std::vector<std::string> storedOrder(const UserDefaults& defaults) {
    // Keeps each string's first occurrence and stops at `kCapacity` distinct strings: stored a, b,
    // a, c gives a, b, c.
    std::vector<std::string> stored =
        defaults.stringArray(BarOrderMemory::kOrderKey).value_or(std::vector<std::string>{});
    std::unordered_set<std::string> seen;
    std::vector<std::string> order;
    for (std::string& key : stored) {
        if (order.size() == BarOrderMemory::kCapacity) {
            break;
        }
        if (seen.insert(key).second) {
            order.push_back(std::move(key));
        }
    }
    return order;
}

}  // namespace

BarOrderMemory::BarOrderMemory(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)), order_(storedOrder(*defaults_)) {}

void BarOrderMemory::setOrder(std::vector<std::string> order) {
    if (order == order_.peek()) {
        return;
    }
    order_.set(std::move(order));
}

void BarOrderMemory::record(const std::vector<std::string>& reading) {
    if (reading.empty()) {
        return;
    }
    std::vector<std::string> merged = mergedOrder(order_.peek(), reading);
    if (merged.size() > kCapacity) {
        // Trimming drops the rightmost entries of the merge.
        merged.resize(kCapacity);
    }
    if (merged == order_.peek()) {
        return;
    }
    order_.set(merged);
    defaults_->set(kOrderKey, PropertyListValue(PropertyListArray(merged.begin(), merged.end())));
}

}  // namespace ombrix
