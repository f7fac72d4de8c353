// The private menu bar restriction framework of macOS 27 ("MenuBarClientCore"), as the program's object
// runtime sees it: an image loaded by path, classes looked up by name, instance methods with their type
// encodings, objects that an initializer may leave nil, and exceptions, which arrive here as values.
//
// Nothing here checks anything on the caller's behalf: the shim in hiding/ decides whether the framework
// is usable and wraps every call. Every call may be made from any thread. An assertion's completion is
// called at most once, later, on a thread of the framework's choosing, never inside `activate`; it may
// also never be called. An exception raised by a call means that call did nothing further (no completion
// follows a failed `activate`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ombrix {

// Where the framework lives and what it calls its classes and the methods the program uses.
namespace MenuBarClientCore {
inline constexpr const char* kPath =
    "/System/Library/PrivateFrameworks/MenuBarClientCore.framework/Versions/A/MenuBarClientCore";
inline constexpr const char* kConfigurationClass = "MBAssessmentModeConfiguration";
inline constexpr const char* kAssertionClass = "MBAssessmentModeAssertion";
inline constexpr const char* kInitConfiguration = "initWithAllowedSystemItems:allowedBundleIdentifiers:";
inline constexpr const char* kInit = "init";
inline constexpr const char* kActivate = "activateWithConfiguration:completionHandler:";
inline constexpr const char* kInvalidate = "invalidate";
}  // namespace MenuBarClientCore

// An error as the platform reports it: a domain, a code and the text under its localized-description key.
struct FrameworkError {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;

    bool operator==(const FrameworkError&) const = default;
};

// An exception the framework raised, caught at the call: its name and its reason, when it gave one.
struct FrameworkException {
    std::string name;
    std::optional<std::string> reason;

    bool operator==(const FrameworkException&) const = default;
};

// A configuration object of the framework: what an assertion keeps visible.
class RestrictionConfiguration {
public:
    virtual ~RestrictionConfiguration() = default;
};

// An assertion object of the framework.
class RestrictionAssertion {
public:
    using Completion = std::function<void(std::optional<FrameworkError>)>;

    virtual ~RestrictionAssertion() = default;
    // -activateWithConfiguration:completionHandler:. Without an exception, `completion` is called once
    // later (no error on success), or never.
    virtual std::optional<FrameworkException> activate(
        const std::shared_ptr<RestrictionConfiguration>& configuration, Completion completion) = 0;
    // -invalidate: ends the restriction this assertion holds.
    virtual std::optional<FrameworkException> invalidate() = 0;
};

class RestrictionFramework {
public:
    // What loading the image gave: loaded, or the loader's error text (which it may not give).
    struct LoadResult {
        bool loaded = false;
        std::optional<std::string> loaderError;
    };

    // An object, none for an initializer that returned nil, or the exception it raised.
    template <class T>
    using Made = std::variant<std::shared_ptr<T>, FrameworkException>;

    virtual ~RestrictionFramework() = default;

    // Loads the image at `path` with lazy binding and local symbols.
    virtual LoadResult load(const std::string& path) = 0;
    // Whether the loaded images define a class of this name.
    virtual bool hasClass(const std::string& className) const = 0;
    // The type encoding of the class's instance method `selector`; none when it has no such method.
    virtual std::optional<std::string> instanceMethodTypeEncoding(const std::string& className,
                                                                  const std::string& selector) const = 0;
    // -[MBAssessmentModeConfiguration initWithAllowedSystemItems:allowedBundleIdentifiers:].
    virtual Made<RestrictionConfiguration> makeConfiguration(
        const std::vector<int64_t>& systemItems, const std::vector<std::string>& bundleIdentifiers) = 0;
    // -[MBAssessmentModeAssertion init].
    virtual Made<RestrictionAssertion> makeAssertion() = 0;
};

}  // namespace ombrix
