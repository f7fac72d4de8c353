// User defaults: one domain of property-list values, kept as one JSON file.
//
// A domain ("com.velmorn.ombrix", "com.apple.controlcenter", ...) lives in `<folder>/<domain>.json`
// (the folder is the home's `Library/Preferences`, created on the first save when missing). The file is
// one JSON object from key to value in the JSON form of property lists (property_list.h), keys sorted.
// Every change saves the whole domain atomically (temporary file, flush, rename); a value is kept in its
// stored form (`storedForm`: a date on its stored microsecond), and setting a value equal to the stored
// one changes nothing and writes nothing. All members are thread-safe; a save happens
// under the domain's lock, so saves reach the disk in the order of the changes.
//
// A typed read of a value of another kind gives none, as if the key were absent. A domain file that
// cannot be read or parsed, or whose top level is not an object, is moved aside to
// `<domain>.json.corrupt-<n>` with the first free n (an earlier copy is never overwritten), an error is
// logged, and the domain starts empty; later changes write a fresh file. Should the file not be movable,
// changes stay in memory and are not saved: the person's settings are never silently destroyed. A save
// that fails is logged; the value stays set in memory.
//
// Observers: `addObserver` registers an observer of every change of a key (also of each key a `reload`
// changed) and returns its `Subscription`. The observer is called on the executor it was registered
// with: the main loop unless another is given (code that lives on a serial queue passes that queue's
// `executor()`); never on the writing thread, and always after the change is stored and saved. It reads
// the domain when it runs, so it sees the value as it is then, which a later change may already have
// replaced. Changes made on one thread reach an observer in the order they were made. Once the
// subscription is cancelled or destroyed the observer is never called again, not even for a change made
// before (handler_list.h).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/property_list.h"
#include "runtime/subscription.h"

namespace ombrix {

class UserDefaults {
public:
    UserDefaults(std::string domain, std::filesystem::path folder);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& domain() const { return domain_; }
    std::filesystem::path filePath() const;

    std::optional<PropertyListValue> object(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    std::optional<double> real(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;
    std::optional<PropertyListArray> array(const std::string& key) const;
    std::optional<PropertyListDictionary> dictionary(const std::string& key) const;
    // An array whose every element is a string; otherwise none.
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;

    void set(const std::string& key, PropertyListValue value);
    void remove(const std::string& key);
    std::vector<std::string> keys() const;
    PropertyListDictionary dictionaryRepresentation() const;

    // Re-reads the file (another process may have written it).
    void reload();

    // Observes every change of a key; see the contract above.
    using ChangeObserver = std::function<void(const std::string& key)>;
    [[nodiscard]] Subscription addObserver(ChangeObserver observer, Executor executor = Executor::mainLoop());

private:
    template <typename T>
    std::optional<T> typedRead(const std::string& key,
                               std::optional<T> (PropertyListValue::*accessor)() const) const {
        std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        if (found == values_.end()) {
            return std::nullopt;
        }
        return (found->second.*accessor)();
    }

    void loadLocked();
    void keepAsideLocked(const std::string& why);
    void saveLocked() const;
    void notify(const std::vector<std::string>& keys) const;

    std::string domain_;
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    PropertyListDictionary values_;
    // Set when an unreadable file could not be moved aside: saving would replace it.
    bool protectsUnreadableFile_ = false;
    HandlerList<void(const std::string& key)> observers_;
};

}  // namespace ombrix
