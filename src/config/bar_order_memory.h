// BarOrderMemory: the left-to-right order in which the menu bar last showed its icons, kept across
// launches, so the panel can sort hidden icons in menu bar order even for icons hidden now and so no
// longer read from the bar.
//
// Ownership and thread. The application's environment builds one on the standard defaults at launch and
// keeps it for the life of the process; the bar order recorder hands it each new stable reading. Main
// thread only; no lock.
//
// Guarantees. `order()` never holds a string twice and holds at most `kCapacity` strings. A reading is
// merged into what is remembered (`mergedOrder`), so icons it lacks keep their places behind what
// preceded them. The order is stored under "ox.menuBar.order" as an array of strings, written only by
// `record` and only when the order changed. A stored value of the wrong kind reads as an empty memory;
// repeats and strings beyond the capacity are dropped when read, and the store is corrected at the next
// change. The strings are opaque here. `order()` is observable; a change fires once, an equal value not.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/observation.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class BarOrderMemory {
public:
    static constexpr const char* kOrderKey = "ox.menuBar.order";
    // Keeps the stored array and each merge small.
    static constexpr std::size_t kCapacity = 500;

    explicit BarOrderMemory(std::shared_ptr<UserDefaults> defaults);
    BarOrderMemory(const BarOrderMemory&) = delete;
    BarOrderMemory& operator=(const BarOrderMemory&) = delete;

    const std::vector<std::string>& order() const { return order_.get(); }
    // Replaces the order in memory only; notifies when it differs.
    void setOrder(std::vector<std::string> order);
    // Merges a new reading, left to right, and stores the result when it differs. An empty reading
    // changes nothing.
    void record(const std::vector<std::string>& reading);

    UserDefaults& defaults() const { return *defaults_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    Observable<std::vector<std::string>> order_;
};

}  // namespace ombrix
