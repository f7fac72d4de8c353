// User defaults: one domain of property-list values, kept as one JSON file.
//
// A domain ("com.velmorn.ombrix", "com.apple.controlcenter", ...) lives in `<folder>/<domain>.json`
// (the folder is the home's `Library/Preferences`, created on the first save when missing). The file is
// one JSON object from key to value in the JSON form of property lists (property_list.h), keys sorted.
// Every change saves the whole domain atomically (temporary file, flush, rename); setting a value equal
// to the stored one changes nothing and writes nothing. All members are thread-safe; a save happens
// under the domain's lock, so saves reach the disk in the order of the changes.
//
// A typed read of a value of another kind gives none, as if the key were absent. A domain file that
// cannot be read or parsed, or whose top level is not an object, is moved aside to
// `<domain>.json.corrupt-<n>` with the first free n (an earlier copy is never overwritten), an error is
// logged, and the domain starts empty; later changes write a fresh file. Should the file not be movable,
// changes stay in memory and are not saved: the person's settings are never silently destroyed. A save
// that fails is logged; the value stays set in memory.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/property_list.h"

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

    // Called after every change of a key (also for each key a `reload` changed), on the writing thread,
    // outside the lock, so an observer may read and write the domain. An observer removed while a change
    // is being delivered on another thread may still see that one change.
    using ChangeObserver = std::function<void(const std::string& key)>;
    int addObserver(ChangeObserver observer);
    void removeObserver(int token);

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
    std::map<int, std::shared_ptr<ChangeObserver>> observers_;
    int nextToken_ = 1;
};

}  // namespace ombrix
