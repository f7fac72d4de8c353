// The simulated Mac's records of what the program asked of it (posted events, screenshots, opened apps
// and URLs, ...), which tests read back. A Mac keeps no such records, so they must not grow with a long
// run: each keeps its latest entries only.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace ombrix {

// How many of its latest entries a record keeps at least: far more than any one test reads back.
inline constexpr std::size_t kSimRecordsKept = 256;

// Appends `value`; once the record holds twice `kept`, the oldest entries go, leaving the last `kept`.
// Constant time on average, and the entries stay oldest first.
template <typename T>
void appendKeepingLatest(std::vector<T>& record, T value, std::size_t kept = kSimRecordsKept) {
    record.push_back(std::move(value));
    if (record.size() >= 2 * kept) {
        record.erase(record.begin(), std::prev(record.end(), static_cast<std::ptrdiff_t>(kept)));
    }
}

}  // namespace ombrix
