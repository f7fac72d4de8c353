// Accessibility: other processes' user interface as elements with attributes and actions.
//
// Threads. Every call is thread-safe and may block the calling thread until the target process answers
// or the element's messaging timeout passes; that is why readers call it off the main thread. A call
// to an app slower than the timeout fails with `AXError::cannotComplete` once the timeout has passed; a
// hung app costs the full timeout on every message.
//
// Timeouts. `setMessagingTimeout` on the system-wide element sets the default for every element
// without a timeout of its own; a timeout set on one element governs only calls on that element. A
// timeout of 0 removes an element's own timeout.
//
// Observers deliver their notifications on the main thread (their source sits on the main run loop),
// never inline in the call that changed the interface, while the observer object lives.
//
// Trust. Every call answers `apiDisabled` while the process is not trusted.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

enum class AXError : int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// A reference to one interface element. Two references to the same element are equal, however they
// were obtained.
struct AXUIElement {
    uint64_t id = 0;  // 0: no element
    pid_t pid = 0;

    explicit operator bool() const { return id != 0; }
    bool operator==(const AXUIElement& other) const { return id == other.id; }
};

struct AXUIElementHash {
    size_t operator()(const AXUIElement& e) const { return std::hash<uint64_t>{}(e.id); }
};

// An Accessibility value: a point, a size, a rectangle, a range or an error code.
struct AXValue {
    enum class Type : int { cgPoint = 1, cgSize = 2, cgRect = 3, cfRange = 4, axError = 5 };
    struct Range {
        int64_t location = 0;
        int64_t length = 0;
        bool operator==(const Range&) const = default;
    };

    std::variant<Point, Size, Rect, Range, AXError> storage;

    Type type() const { return static_cast<Type>(storage.index() + 1); }
    std::optional<Point> point() const;
    std::optional<Size> size() const;
    std::optional<Rect> rect() const;
    std::optional<AXError> error() const;

    bool operator==(const AXValue&) const = default;
};

class AXObject;
using AXArray = std::vector<AXObject>;

// What an attribute holds: a string, a Boolean, a number, an element, a value, a URL or an array of any
// of these.
class AXObject {
public:
    struct URL {
        std::string string;
        bool operator==(const URL&) const = default;
    };
    using Storage = std::variant<std::string, bool, int64_t, double, AXUIElement, AXValue, URL, AXArray>;

    AXObject() : storage_(std::string()) {}
    AXObject(std::string v) : storage_(std::move(v)) {}
    AXObject(const char* v) : storage_(std::string(v)) {}
    AXObject(bool v) : storage_(v) {}
    AXObject(int64_t v) : storage_(v) {}
    AXObject(int v) : storage_(static_cast<int64_t>(v)) {}
    AXObject(double v) : storage_(v) {}
    AXObject(AXUIElement v) : storage_(v) {}
    AXObject(AXValue v) : storage_(std::move(v)) {}
    AXObject(URL v) : storage_(std::move(v)) {}
    AXObject(AXArray v) : storage_(std::move(v)) {}

    const Storage& storage() const { return storage_; }
    std::optional<std::string> asString() const;
    std::optional<bool> asBool() const;
    // Integers and reals alike.
    std::optional<double> asNumber() const;
    std::optional<AXUIElement> asElement() const;
    std::optional<AXValue> asValue() const;
    std::optional<AXArray> asArray() const;
    std::optional<std::string> asURL() const;

    bool operator==(const AXObject& other) const;

private:
    Storage storage_;
};

// The outcome of one call that copies a value: an error, and the value on success (a success may still
// come without a value).
struct AXCopyResult {
    AXError error = AXError::success;
    std::optional<AXObject> value;
};

namespace AXAttribute {
inline constexpr const char* children = "AXChildren";
inline constexpr const char* role = "AXRole";
inline constexpr const char* subrole = "AXSubrole";
inline constexpr const char* identifier = "AXIdentifier";
inline constexpr const char* title = "AXTitle";
inline constexpr const char* description = "AXDescription";
inline constexpr const char* help = "AXHelp";
inline constexpr const char* position = "AXPosition";
inline constexpr const char* size = "AXSize";
inline constexpr const char* extrasMenuBar = "AXExtrasMenuBar";
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* windows = "AXWindows";
inline constexpr const char* parent = "AXParent";
inline constexpr const char* enabled = "AXEnabled";
}  // namespace AXAttribute

namespace AXRole {
inline constexpr const char* application = "AXApplication";
inline constexpr const char* systemWide = "AXSystemWide";
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* menuBarItem = "AXMenuBarItem";
inline constexpr const char* group = "AXGroup";
inline constexpr const char* window = "AXWindow";
inline constexpr const char* button = "AXButton";
}  // namespace AXRole

namespace AXAction {
inline constexpr const char* press = "AXPress";
inline constexpr const char* showMenu = "AXShowMenu";
inline constexpr const char* cancel = "AXCancel";
}  // namespace AXAction

namespace AXNotification {
inline constexpr const char* created = "AXCreated";
inline constexpr const char* destroyed = "AXUIElementDestroyed";
inline constexpr const char* moved = "AXMoved";
inline constexpr const char* resized = "AXResized";
inline constexpr const char* layoutChanged = "AXLayoutChanged";
inline constexpr const char* windowCreated = "AXWindowCreated";
inline constexpr const char* menuOpened = "AXMenuOpened";
inline constexpr const char* menuClosed = "AXMenuClosed";
}  // namespace AXNotification

// Notifications of one process's interface, delivered on the main thread while the observer lives.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    virtual pid_t pid() const = 0;
    // success, notificationAlreadyRegistered, cannotComplete or another refusal.
    virtual AXError addNotification(AXUIElement element, const std::string& notification) = 0;
    virtual AXError removeNotification(AXUIElement element, const std::string& notification) = 0;
};

using AXObserverCallback = std::function<void(AXUIElement element, const std::string& notification)>;

class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual bool isProcessTrusted() const = 0;
    // With `prompt`, the system asks the person to grant trust (only the first time it is asked).
    virtual bool isProcessTrustedWithOptions(bool prompt) = 0;

    virtual AXUIElement createApplication(pid_t pid) = 0;
    virtual AXUIElement createSystemWide() = 0;
    virtual std::optional<pid_t> pid(AXUIElement element) const = 0;

    virtual AXError setMessagingTimeout(AXUIElement element, float seconds) = 0;

    virtual AXCopyResult copyAttributeValue(AXUIElement element, const std::string& attribute) = 0;
    // One call for several attributes. With `stopOnError` false a failed attribute comes back as an
    // `AXValue` carrying its error and the read goes on; the array has one entry per name.
    virtual AXCopyResult copyMultipleAttributeValues(AXUIElement element,
                                                     const std::vector<std::string>& attributes,
                                                     bool stopOnError = false) = 0;
    virtual AXCopyResult copyActionNames(AXUIElement element) = 0;
    virtual AXError performAction(AXUIElement element, const std::string& action) = 0;

    // An observer of one process; an error when it cannot be made.
    virtual std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(
        pid_t pid, AXObserverCallback callback) = 0;
};

}  // namespace ombrix
