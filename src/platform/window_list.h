// The window server's window list.
//
// Thread-safe; the scanner reads it off the main thread. `copyWindowInfoList` hands the list over as
// the window server does (CGWindowListCopyWindowInfo): none when the call fails, else a value that
// ought to be an array of dictionaries, one per window, front to back, keyed as `WindowInfoKey` lists.
// CoreFoundation values carry their kind at run time, so the value may be no array at all, an entry
// may be no dictionary, and any key may be missing or hold a value of another kind than documented.
// `copyWindowInfo` reads the list as the system uses it: none unless the value is an array of
// dictionaries; in each entry a key that is missing or of another kind reads as none, and readers
// skip what they cannot use.
#pragma once

#include <sys/types.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"
#include "runtime/property_list.h"

namespace ombrix {

using WindowNumber = uint32_t;

// The keys of one entry of the window list.
namespace WindowInfoKey {
inline constexpr const char* number = "kCGWindowNumber";          // number
inline constexpr const char* ownerPID = "kCGWindowOwnerPID";      // number
inline constexpr const char* ownerName = "kCGWindowOwnerName";    // string
inline constexpr const char* layer = "kCGWindowLayer";            // number
inline constexpr const char* bounds = "kCGWindowBounds";          // rectangle dictionary
inline constexpr const char* alpha = "kCGWindowAlpha";            // number
inline constexpr const char* isOnScreen = "kCGWindowIsOnscreen";  // Boolean; left out when off screen
inline constexpr const char* name = "kCGWindowName";              // string
inline constexpr std::array<const char*, 8> all{number, ownerPID, ownerName,  layer,
                                                bounds, alpha,    isOnScreen, name};
}  // namespace WindowInfoKey

// A rectangle as CoreGraphics writes it into a dictionary: "X", "Y", "Width" and "Height", numbers.
PropertyListDictionary dictionaryFromRect(const Rect& rect);
// The rectangle of such a dictionary; none when the value is no dictionary or lacks a number.
std::optional<Rect> rectFromDictionary(const PropertyListValue& value);

struct WindowInfo {
    std::optional<WindowNumber> number;  // "kCGWindowNumber", stable per window
    std::optional<pid_t> ownerPID;       // "kCGWindowOwnerPID"
    std::optional<std::string> ownerName;
    std::optional<int> layer;
    std::optional<Rect> bounds;  // window-server coordinates
    std::optional<double> alpha;
    std::optional<bool> isOnScreen;  // "kCGWindowIsOnscreen"; left out for windows not on screen
    std::optional<std::string> name;

    // One entry read as the system reads it: a key missing or of another kind gives none. A number may
    // be an integer or a real; it is cut to the width of its field as NSNumber's conversions cut it (a
    // real loses its fraction; a real beyond any integer gives none). "kCGWindowIsOnscreen" may be a
    // Boolean or a number (true when not zero).
    static WindowInfo read(const PropertyListDictionary& entry);
    // The entry as the window server hands it over; absent fields are left out.
    PropertyListDictionary dictionary() const;

    bool operator==(const WindowInfo&) const = default;
};

enum class WindowListOption : uint32_t {
    all = 0,
    onScreenOnly = 1,
    onScreenAboveWindow = 2,
    onScreenExcludingDesktop = 17,
};

enum class WindowLevelKey {
    desktop = 2,
    mainMenu = 8,
    status = 9,
    popUpMenu = 11,
    cursor = 19,
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The window list as the window server hands it over; none when it cannot be read. `relativeTo` is
    // the window for `onScreenAboveWindow` (0 otherwise).
    virtual std::optional<PropertyListValue> copyWindowInfoList(WindowListOption option,
                                                                WindowNumber relativeTo = 0) const = 0;
    virtual int windowLevel(WindowLevelKey key) const = 0;

    // The window list read entry by entry; none when it cannot be read or is not an array of
    // dictionaries (one entry of another kind spoils the whole list, as a cast of the list does).
    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option,
                                                          WindowNumber relativeTo = 0) const;
};

}  // namespace ombrix
