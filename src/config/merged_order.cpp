#include "config/merged_order.h"

#include <cstddef>
#include <unordered_set>

namespace ombrix {

std::vector<std::string> mergedOrder(const std::vector<std::string>& oldOrder,
                                     const std::vector<std::string>& newOrder) {
    const std::unordered_set<std::string> inNew(newOrder.begin(), newOrder.end());
    std::unordered_set<std::string> emitted;
    std::vector<std::string> result;
    result.reserve(oldOrder.size() + newOrder.size());
    std::size_t next = 0;  // position in the new order

    auto emitNext = [&] {
        const std::string& key = newOrder[next++];
        if (emitted.insert(key).second) {
            result.push_back(key);
        }
    };

    for (const std::string& key : oldOrder) {
        if (!inNew.contains(key)) {
            result.push_back(key);
            continue;
        }
        // Emit the new order up to and including this key, unless it came out already.
        while (!emitted.contains(key) && next < newOrder.size()) {
            emitNext();
        }
    }
    while (next < newOrder.size()) {
        emitNext();
    }
    return result;
}

}  // namespace ombrix
