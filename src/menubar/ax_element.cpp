/*
 * Wraps one Accessibility element so each read makes a single call through the shared
 * Accessibility object and turns its error and value into optionals, empty lists or per-attribute
 * outcomes. read is the multi-attribute base that values narrows to objects. frame is static and
 * combines two objects already read, typically from values, into a rectangle.
 */
#include "menubar/ax_element.h"

namespace ombrix {

std::vector<std::string> AXElement::actionNames() const {
    AXCopyResult result = accessibility_->copyActionNames(raw_);
    // Any error or absent value gives an empty list, so failure looks the same as having no
    // actions.
    if (result.error != AXError::success || !result.value) {
        return {};
    }
    std::optional<AXArray> array = result.value->asArray();
    if (!array) {
        return {};
    }
    std::vector<std::string> names;
    names.reserve(array->size());
    for (const AXObject& object : *array) {
        std::optional<std::string> name = object.asString();
        // One non-string entry discards the whole list rather than returning a partial one.
        if (!name) {
            return {};
        }
        names.push_back(std::move(*name));
    }
    return names;
}

AXCopyResult AXElement::copy(const std::string& attribute) const {
    return accessibility_->copyAttributeValue(raw_, attribute);
}

std::optional<std::string> AXElement::string(const std::string& attribute) const {
    AXCopyResult result = accessibility_->copyAttributeValue(raw_, attribute);
    if (result.error != AXError::success || !result.value) {
        return std::nullopt;
    }
    return result.value->asString();
}

std::optional<AXUIElement> AXElement::element(const std::string& attribute) const {
    AXCopyResult result = accessibility_->copyAttributeValue(raw_, attribute);
    if (result.error != AXError::success || !result.value) {
        return std::nullopt;
    }
    return result.value->asElement();
}

std::pair<std::optional<std::vector<AXUIElement>>, AXError> AXElement::elements(
    const std::string& attribute) const {
    AXCopyResult result = accessibility_->copyAttributeValue(raw_, attribute);
    switch (result.error) {
        case AXError::noValue:
        case AXError::attributeUnsupported:
            // A missing list is an empty list.
            return {std::vector<AXUIElement>{}, AXError::success};
        // Only this case can yield none with success: a value is present but is not an array, or
        // no value came back at all.
        case AXError::success:
            if (result.value) {
                if (std::optional<AXArray> array = result.value->asArray()) {
                    return {axUIElements(*array), AXError::success};
                }
            }
            return {std::nullopt, AXError::success};
        default:
            return {std::nullopt, result.error};
    }
}

std::pair<std::optional<std::vector<AXRead>>, AXError> AXElement::read(
    const std::vector<std::string>& attributes) const {
    // Errors for single attributes come back inside the array as error values, not as a failure of
    // the whole call.
    AXCopyResult result = accessibility_->copyMultipleAttributeValues(raw_, attributes, false);
    if (result.error != AXError::success) {
        return {std::nullopt, result.error};
    }
    std::optional<AXArray> array = result.value ? result.value->asArray() : std::nullopt;
    // Outcomes are matched to names by position, so a count mismatch (three names, two entries) is
    // none with failure.
    if (!array || array->size() != attributes.size()) {
        return {std::nullopt, AXError::failure};
    }
    std::vector<AXRead> reads;
    reads.reserve(array->size());
    for (const AXObject& object : *array) {
        // An entry counts as failed only when it is a value that carries an error; any other
        // object, of whatever type, is kept as a real value.
        std::optional<AXValue> value = object.asValue();
        std::optional<AXError> error = value ? value->error() : std::nullopt;
        if (!error) {
            reads.push_back(AXRead{AXRead::Value{object}});
        } else if (*error == AXError::noValue || *error == AXError::attributeUnsupported) {
            reads.push_back(AXRead{AXRead::NoValue{}});
        } else {
            reads.push_back(AXRead{AXRead::Failed{*error}});
        }
    }
    return {std::move(reads), AXError::success};
}

std::vector<std::optional<AXObject>> AXElement::values(const std::vector<std::string>& attributes) const {
    // Sized first so there is always one slot per name, even when the read fails and every slot
    // stays none.
    std::vector<std::optional<AXObject>> out(attributes.size());
    auto [reads, error] = read(attributes);
    if (!reads) {
        return out;
    }
    // reads has one entry per name here, so index i lines up with out[i].
    for (std::size_t i = 0; i < reads->size(); ++i) {
        if (const auto* value = std::get_if<AXRead::Value>(&(*reads)[i].outcome)) {
            out[i] = value->object;
        }
    }
    return out;
}

// Position must hold a point and size must hold a size; for example (10,0) with 22 by 24 gives the
// rectangle at (10,0), 22 wide and 24 high.
std::optional<Rect> AXElement::frame(const std::optional<AXObject>& position,
                                     const std::optional<AXObject>& size) {
    if (!position || !size) {
        return std::nullopt;
    }
    std::optional<AXValue> p = position->asValue();
    std::optional<AXValue> s = size->asValue();
    std::optional<Point> origin = p ? p->point() : std::nullopt;
    std::optional<Size> extent = s ? s->size() : std::nullopt;
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Rect(*origin, *extent);
}

// Objects that are not elements are skipped, so the result can be shorter than the array.
std::vector<AXUIElement> axUIElements(const AXArray& objects) {
    std::vector<AXUIElement> out;
    for (const AXObject& object : objects) {
        if (std::optional<AXUIElement> element = object.asElement()) {
            out.push_back(*element);
        }
    }
    return out;
}

}  // namespace ombrix
