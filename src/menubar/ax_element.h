// AXElement: one Accessibility element with typed reads that turn errors and missing values into plain
// results, so callers never handle raw objects. AXRead: the outcome of one attribute of a multi-attribute
// read.
//
// No operation raises or logs; each makes at most one Accessibility call, holds no state and takes no
// lock, so any thread may use them. A call blocks until the target answers or the element's messaging
// timeout passes (the wrapper sets none: readers set it on the elements they read), which is why the menu
// bar readers call them off the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/accessibility.h"
#include "runtime/geometry.h"

namespace ombrix {

// One attribute of a multi-attribute read.
struct AXRead {
    struct Value {
        AXObject object;
        bool operator==(const Value&) const = default;
    };
    struct Failed {
        AXError error = AXError::failure;
        bool operator==(const Failed&) const = default;
    };
    // The element has no value for the attribute, or does not support it.
    struct NoValue {
        bool operator==(const NoValue&) const = default;
    };

    std::variant<Value, Failed, NoValue> outcome;

    bool operator==(const AXRead&) const = default;
};

class AXElement {
public:
    AXElement(std::shared_ptr<Accessibility> accessibility, AXUIElement raw)
        : accessibility_(std::move(accessibility)), raw_(raw) {}

    AXUIElement raw() const { return raw_; }
    const std::shared_ptr<Accessibility>& accessibility() const { return accessibility_; }

    // The attribute's raw outcome, for readers that sort Accessibility errors into classes of their own.
    AXCopyResult copy(const std::string& attribute) const;

    // The action names in the order given; empty on any error or a result that is not a list of strings.
    std::vector<std::string> actionNames() const;
    // The attribute when it is a string (an empty one counts); none on error, no value or another type.
    std::optional<std::string> string(const std::string& attribute) const;
    // The attribute when it is an element; none otherwise.
    std::optional<AXUIElement> element(const std::string& attribute) const;
    // A list of elements: no value or an unsupported attribute is an empty list with success; a value that
    // is not a list is none with success; any other error is none with that error.
    std::pair<std::optional<std::vector<AXUIElement>>, AXError> elements(const std::string& attribute) const;
    // One read of several attributes that does not stop at the first error: one outcome per name, in
    // order; none with the error when the call fails, none with `failure` when the answer does not have
    // one entry per name.
    std::pair<std::optional<std::vector<AXRead>>, AXError> read(
        const std::vector<std::string>& attributes) const;
    // `read`, with every failure or missing value as none; as many nones as names when the read failed.
    std::vector<std::optional<AXObject>> values(const std::vector<std::string>& attributes) const;

    // The rectangle of a position value and a size value ("AXPosition" and "AXSize"), top-left
    // coordinates; none unless both are present and of those value types.
    static std::optional<Rect> frame(const std::optional<AXObject>& position,
                                     const std::optional<AXObject>& size);

    // Equal when both refer to the same interface element, however they were obtained.
    bool operator==(const AXElement& other) const { return raw_ == other.raw_; }

private:
    std::shared_ptr<Accessibility> accessibility_;
    AXUIElement raw_;
};

// The objects that are elements, in order; others dropped.
std::vector<AXUIElement> axUIElements(const AXArray& objects);

}  // namespace ombrix

template <>
struct std::hash<ombrix::AXElement> {
    std::size_t operator()(const ombrix::AXElement& element) const noexcept {
        return ombrix::AXUIElementHash{}(element.raw());
    }
};
