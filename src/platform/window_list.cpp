/*
 * Converts between the window server's loosely typed property-list entries and `WindowInfo`.
 * `copyWindowInfo` fetches the raw list through the subclass's `copyWindowInfoList`, checks that
 * it is an array of dictionaries, and hands each dictionary to `WindowInfo::read`. `read` pulls
 * every field through the small lookup helpers below, which turn a missing key or a value of the
 * wrong kind into none. `dictionary` goes the other way and writes only the fields that are set.
 * The rectangle helpers read and write the four-key bounds dictionary that both directions share.
 */
#include "platform/window_list.h"

#include <cmath>

namespace ombrix {

namespace {

// The keys of a rectangle's dictionary.
constexpr const char* kX = "X";
constexpr const char* kY = "Y";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
// 2^63: the first real beyond every 64-bit integer.
constexpr double kBeyondInt64 = 9223372036854775808.0;

// Null when the key is absent, so the result chains straight into the readers below, which take
// null as none.
const PropertyListValue* find(const PropertyListDictionary& dictionary, const char* key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// A number's integer value: an integer as it is, a real without its fraction.
std::optional<int64_t> wholeNumber(const PropertyListValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* integer = std::get_if<int64_t>(&value->storage())) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value->storage())) {
        // The range test keeps the cast defined, since converting a real outside int64's range is
        // undefined. -2^63 fits exactly, so the lower bound is inclusive; 2^63 does not, so the
        // upper bound is exclusive. The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
        if (std::isfinite(*real) && *real >= -kBeyondInt64 && *real < kBeyondInt64) {
            return static_cast<int64_t>(*real);
        }
    }
    return std::nullopt;
}

// Which kinds count as a real is `asReal`'s rule; a null pointer reads as none.
std::optional<double> realNumber(const PropertyListValue* value) {
    return value == nullptr ? std::nullopt : value->asReal();
}

std::optional<std::string> text(const PropertyListValue* value) {
    return value == nullptr ? std::nullopt : value->asString();
}

}  // namespace

PropertyListDictionary dictionaryFromRect(const Rect& rect) {
    return PropertyListDictionary{
        {kX, rect.minX()}, {kY, rect.minY()}, {kWidth, rect.width()}, {kHeight, rect.height()}};
}

std::optional<Rect> rectFromDictionary(const PropertyListValue& value) {
    const auto* dictionary = std::get_if<PropertyListDictionary>(&value.storage());
    if (dictionary == nullptr) {
        return std::nullopt;
    }
    // One missing or non-numeric key makes the whole rectangle none, rather than a rectangle with
    // a zero side.
    std::optional<double> x = realNumber(find(*dictionary, kX));
    std::optional<double> y = realNumber(find(*dictionary, kY));
    std::optional<double> width = realNumber(find(*dictionary, kWidth));
    std::optional<double> height = realNumber(find(*dictionary, kHeight));
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return Rect(*x, *y, *width, *height);
}

WindowInfo WindowInfo::read(const PropertyListDictionary& entry) {
    WindowInfo info;
    // NSNumber's 32-bit conversions keep the low 32 bits.
    if (auto n = wholeNumber(find(entry, WindowInfoKey::number))) {
        // Going through uint64_t first keeps the low bits of a negative value: -1 reads as
        // 4294967295.
        info.number = static_cast<WindowNumber>(static_cast<uint64_t>(*n));
    }
    if (auto n = wholeNumber(find(entry, WindowInfoKey::ownerPID))) {
        // For example 4294967297 (2^32 + 1) reads as pid 1.
        info.ownerPID = static_cast<pid_t>(static_cast<int32_t>(*n));
    }
    if (auto n = wholeNumber(find(entry, WindowInfoKey::layer))) {
        info.layer = static_cast<int>(static_cast<int32_t>(*n));
    }
    info.ownerName = text(find(entry, WindowInfoKey::ownerName));
    info.name = text(find(entry, WindowInfoKey::name));
    info.alpha = realNumber(find(entry, WindowInfoKey::alpha));
    if (const PropertyListValue* bounds = find(entry, WindowInfoKey::bounds)) {
        info.bounds = rectFromDictionary(*bounds);
    }
    // A Boolean is tried first and a number is accepted in its place, so 0 reads false while 1 or
    // 0.5 read true. A value of any other kind leaves the field none, as a missing key does.
    if (const PropertyListValue* onScreen = find(entry, WindowInfoKey::isOnScreen)) {
        if (auto flag = onScreen->asBool()) {
            info.isOnScreen = *flag;
        } else if (auto n = onScreen->asReal()) {
            info.isOnScreen = *n != 0;
        }
    }
    return info;
}

// Integers are written as 64-bit values whatever their field's width, and `read` cuts them back to
// the same value.
PropertyListDictionary WindowInfo::dictionary() const {
    PropertyListDictionary entry;
    if (number) {
        entry.emplace(WindowInfoKey::number, static_cast<int64_t>(*number));
    }
    if (ownerPID) {
        entry.emplace(WindowInfoKey::ownerPID, static_cast<int64_t>(*ownerPID));
    }
    if (ownerName) {
        entry.emplace(WindowInfoKey::ownerName, *ownerName);
    }
    if (layer) {
        entry.emplace(WindowInfoKey::layer, static_cast<int64_t>(*layer));
    }
    if (bounds) {
        entry.emplace(WindowInfoKey::bounds, dictionaryFromRect(*bounds));
    }
    if (alpha) {
        entry.emplace(WindowInfoKey::alpha, *alpha);
    }
    if (isOnScreen) {
        entry.emplace(WindowInfoKey::isOnScreen, *isOnScreen);
    }
    if (name) {
        entry.emplace(WindowInfoKey::name, *name);
    }
    return entry;
}

std::optional<std::vector<WindowInfo>> WindowList::copyWindowInfo(WindowListOption option,
                                                                  WindowNumber relativeTo) const {
    std::optional<PropertyListValue> list = copyWindowInfoList(option, relativeTo);
    // A failed call and a value that is no array both end as null here and give none.
    const auto* entries = list ? std::get_if<PropertyListArray>(&list->storage()) : nullptr;
    if (entries == nullptr) {
        return std::nullopt;
    }
    std::vector<WindowInfo> infos;
    infos.reserve(entries->size());
    for (const PropertyListValue& entry : *entries) {
        const auto* dictionary = std::get_if<PropertyListDictionary>(&entry.storage());
        if (dictionary == nullptr) {
            // One entry that is no dictionary discards every entry read so far, not just itself.
            return std::nullopt;
        }
        infos.push_back(WindowInfo::read(*dictionary));
    }
    return infos;
}

}  // namespace ombrix
