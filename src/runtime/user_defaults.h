// User defaults: one domain of property-list values, kept as one JSON file.
//
// A domain ("com.velmorn.ombrix", "com.apple.controlcenter", ...) lives in `<folder>/<domain>.json`
// (the folder is the home's `Library/Preferences`). Every write saves the whole domain atomically
// (temporary file, then rename). All members are thread-safe.
//
// A typed read of a value of another kind gives none, as if the key were absent. A domain file that
// cannot be parsed is moved aside to `<domain>.json.corrupt-<n>` (never overwritten) with an error
// logged, and the domain starts empty: the person's settings are never silently destroyed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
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

    // Called after every change of a key, on the writing thread, outside the lock.
    using ChangeObserver = std::function<void(const std::string& key)>;
    int addObserver(ChangeObserver observer);
    void removeObserver(int token);

private:
    void loadLocked();
    void saveLocked() const;

    std::string domain_;
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    PropertyListDictionary values_;
    std::map<int, ChangeObserver> observers_;
    int nextToken_ = 1;
};

}  // namespace ombrix
