/*
 * Keeps one defaults domain in memory under a mutex and mirrors it to a JSON file. The constructor
 * and reload fill the values through loadLocked, which hands an unreadable file to
 * keepAsideLocked. Each set or remove that changes something rewrites the whole file through
 * saveLocked while still holding the lock, then notifies observers after releasing it. The
 * protectsUnreadableFile_ flag is set only by keepAsideLocked and cleared at the start of each
 * load; while it is set, saveLocked refuses to write over a file that could not be moved aside.
 * Typed reads go through typedRead, which gives none for an absent key and otherwise what the
 * accessor gives.
 */
#include "runtime/user_defaults.h"

#include <memory>
#include <set>
#include <utility>

#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/log.h"

namespace ombrix {

namespace {

// A defaults domain holds settings, not documents; anything bigger is damaged and is kept aside.
constexpr std::size_t kMaxDomainFileBytes = 64 * 1024 * 1024;
// Names tried for a file kept aside before giving up.
constexpr int kMaxCorruptCopies = 10'000;

// Built once, on first use, as a function-local static.
const Logger& logger() {
    static const Logger instance(std::string(kLogSubsystem), "app");
    return instance;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
    // loadLocked expects the lock to be held, as it is in reload.
    std::lock_guard lock(mutex_);
    loadLocked();
}

std::filesystem::path UserDefaults::filePath() const {
    return folder_ / (domain_ + ".json");
}

std::optional<PropertyListValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asBool);
}
std::optional<int64_t> UserDefaults::integer(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asInteger);
}
std::optional<double> UserDefaults::real(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asReal);
}
std::optional<std::string> UserDefaults::string(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asString);
}
std::optional<Data> UserDefaults::data(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asData);
}
std::optional<Date> UserDefaults::date(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asDate);
}
std::optional<PropertyListArray> UserDefaults::array(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asArray);
}
std::optional<PropertyListDictionary> UserDefaults::dictionary(const std::string& key) const {
    return typedRead(key, &PropertyListValue::asDictionary);
}

// Walks the array itself rather than going through typedRead. An empty array gives an empty
// vector, but a single element that is not a string makes the whole result none, so ["a", 1] gives
// none.
std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    const auto* array = std::get_if<PropertyListArray>(&found->second.storage());
    if (array == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = std::get_if<std::string>(&element.storage());
        if (text == nullptr) {
            return std::nullopt;
        }
        strings.push_back(*text);
    }
    return strings;
}

void UserDefaults::set(const std::string& key, PropertyListValue value) {
    // Kept as it is stored, so a reload finds the same value and an equal set writes nothing.
    value = storedForm(value);
    {
        std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        // The comparison runs after storedForm, so a date that differs only below the stored
        // microsecond counts as equal and neither saves nor notifies.
        if (found != values_.end() && found->second == value) {
            return;
        }
        values_.insert_or_assign(key, std::move(value));
        // The save runs before the lock is released, so two changes cannot reach the disk in the
        // opposite order. A failed save still leaves the new value in memory.
        saveLocked();
    }
    // Observers are told only after the value is stored and saved, and the lock is no longer held
    // while they are notified.
    notify({key});
}

void UserDefaults::remove(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        // Removing an absent key neither saves nor notifies.
        if (values_.erase(key) == 0) {
            return;
        }
        saveLocked();
    }
    notify({key});
}

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        keys.push_back(key);
    }
    return keys;
}

PropertyListDictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void UserDefaults::reload() {
    std::vector<std::string> changed;
    {
        std::lock_guard lock(mutex_);
        // The old values are moved out so that loadLocked, which only adds entries, starts from an
        // empty map. The clear call leaves the moved-from map in a known empty state.
        PropertyListDictionary before = std::move(values_);
        values_.clear();
        loadLocked();
        // Keys that were removed or now hold a different value are listed first, then keys only
        // the file has, so no key is listed twice. A file that has gone missing reports every old
        // key.
        for (const auto& [key, value] : before) {
            auto now = values_.find(key);
            if (now == values_.end() || !(now->second == value)) {
                changed.push_back(key);
            }
        }
        for (const auto& [key, value] : values_) {
            if (!before.contains(key)) {
                changed.push_back(key);
            }
        }
    }
    notify(changed);
}

Subscription UserDefaults::addObserver(ChangeObserver observer, Executor executor) {
    return observers_.add(std::move(observer), std::move(executor));
}

void UserDefaults::notify(const std::vector<std::string>& keys) const {
    for (const auto& key : keys) {
        observers_.notify(key);
    }
}

void UserDefaults::loadLocked() {
    // Reset on every load, so only the latest failure to move a file aside blocks saving.
    protectsUnreadableFile_ = false;
    auto path = filePath();
    auto read = readFile(path, kMaxDomainFileBytes);
    if (!read) {
        // A missing file is not treated as damage: the domain starts empty and the first save
        // creates the file.
        if (read.error == ReadFileResult::Error::missing) {
            return;
        }
        keepAsideLocked(read.reason);
        return;
    }
    auto parsed = parseJson(*read.bytes);
    if (!parsed) {
        keepAsideLocked("it is not JSON");
        return;
    }
    if (!parsed->is_object()) {
        keepAsideLocked("its top level is not an object");
        return;
    }
    for (const auto& [key, element] : parsed->items()) {
        // Entries that do not convert to a property-list value are skipped, so the next save
        // writes the file without them.
        if (auto value = propertyListFromJson(element)) {
            values_.emplace(key, std::move(*value));
        }
    }
}

void UserDefaults::keepAsideLocked(const std::string& why) {
    auto path = filePath();
    // Tries corrupt-1, corrupt-2 and so on in turn; when corrupt-1 and corrupt-2 exist, the file
    // becomes corrupt-3. A name that is already taken moves on to the next one, while any other
    // failure stops at once.
    for (int n = 1; n <= kMaxCorruptCopies; ++n) {
        auto aside = folder_ / (domain_ + ".json.corrupt-" + std::to_string(n));
        auto moved = renameWithoutReplacing(path, aside);
        if (moved) {
            logger().error(
                "defaults domain {} could not be read ({}); the file is kept as {} and the domain "
                "starts empty",
                domain_, why, aside.filename().string());
            return;
        }
        if (!moved.existed) {
            logger().fault(
                "defaults domain {} could not be read ({}) nor kept aside ({}); changes stay unsaved",
                domain_, why, moved.failure);
            // Saving now would replace the unreadable file, so later saves are refused until a
            // load clears the flag.
            protectsUnreadableFile_ = true;
            return;
        }
    }
    logger().fault(
        "defaults domain {} could not be read ({}) and every name to keep it aside is taken; changes "
        "stay unsaved",
        domain_, why);
    protectsUnreadableFile_ = true;
}

void UserDefaults::saveLocked() const {
    // Values still change in memory; only the write is skipped.
    if (protectsUnreadableFile_) {
        logger().error("defaults domain {} was not saved: its unreadable file could not be kept aside",
                       domain_);
        return;
    }
    if (auto made = makeFolders(folder_); !made) {
        logger().error("defaults domain {} was not saved: {}", domain_, made.failure);
        return;
    }
    // The whole domain is rewritten on every change, not only the changed key.
    Json object = Json::object();
    for (const auto& [key, value] : values_) {
        object[key] = toJson(value);
    }
    // A failed write is only logged; the in-memory values keep the change.
    if (auto written = writeFileAtomically(filePath(), dumpCompactSorted(object)); !written) {
        logger().error("defaults domain {} was not saved: {}", domain_, written.failure);
    }
}

}  // namespace ombrix
