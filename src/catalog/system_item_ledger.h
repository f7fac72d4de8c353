// SystemItemLedger: what is remembered of each macOS system item seen in the menu bar: its learned
// left-to-right order, whether the latest trustworthy reading missed it, the days on which such readings
// missed it, and when it was last found missing. From macOS 27 a system item cannot be observed while
// hiding is engaged, so the ledger keeps what was learned while the whole bar showed.
//
// A plain value with pure operations; any thread. Keys are system item unit identifiers
// ("system:wifi"); the ledger does not check their form. Its JSON form is the document kept under
// "ox.systemItems.seen" (`SystemItemLedgerStore`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/json.h"

namespace ombrix {

struct SystemItemLedger {
    struct Entry {
        int64_t order = 0;  // smaller is further left; neither dense nor unique
        bool isStale = false;
        std::vector<int64_t> absentDays;  // UTC day numbers, in the order added, without repeats
        std::optional<Date> notThereAt;

        bool operator==(const Entry&) const = default;
    };

    // One observation of the bar.
    struct Reading {
        std::vector<std::string> seen;  // left to right, without repeats
        // True when the reading can be trusted to hold every system item that exists: only such a
        // reading reorders entries and counts absences.
        bool isFree = false;
        std::set<std::string> offInSettings;  // switched off in System Settings
        std::set<std::string> withSetting;    // macOS has a visibility setting for them
        Date at;

        bool operator==(const Reading&) const = default;
    };

    // An entry seen less than this long after it was found missing still counts as missing.
    static constexpr Duration kNotThereGrace = seconds(60);
    // Free readings that missed an item without a visibility setting on this many days forget it.
    static constexpr std::size_t kAbsentDaysToForget = 2;

    std::map<std::string, Entry> entries;

    bool operator==(const SystemItemLedger&) const = default;

    // Folds one reading into the ledger.
    void updateLedger(const Reading& reading);
    // Whether the item counts as present at `at`: always for an item the ledger does not know.
    bool isPresent(const std::string& key, bool skippingStale, Date at) const;
    // Every key, by `order` and then by key.
    std::vector<std::string> orderedKeys() const;
    // A visibility value as text: none for no text or "(missing)", true for "8" (switched off), else
    // false.
    static std::optional<bool> settingState(const std::optional<std::string>& preferenceValue);

    // The document: {"entries": {key: {"order", "isStale", "absentDays", "notThereAt"?}}}.
    Json toJson() const;
    // None for a document that lacks a required member or holds one of the wrong type anywhere.
    static std::optional<SystemItemLedger> fromJson(const Json& json);
};

}  // namespace ombrix
