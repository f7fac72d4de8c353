// Code signatures of bundles on disk.
//
// `checkValidity` is the static check the system makes before it trusts an installed copy: make a
// static code object for the bundle, a requirement from its text, and check one against the other
// with the given flags. Thread-safe; no network access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix {

// The status codes of a signature check.
enum class CodeSignatureStatus : int32_t {
    success = 0,
    requirementFailed = -67050,   // signed, but not as the requirement says
    requirementInvalid = -67052,  // the requirement text cannot be parsed
    signatureFailed = -67061,     // the signature is broken
    unsigned_ = -67062,           // no signature at all
    staticCodeNotFound = -67068,  // nothing at the path
};

namespace CodeSignatureFlag {
inline constexpr uint32_t checkAllArchitectures = 1u << 0;
inline constexpr uint32_t doNotValidateExecutable = 1u << 1;
inline constexpr uint32_t doNotValidateResources = 1u << 2;
inline constexpr uint32_t basicValidateOnly = doNotValidateExecutable | doNotValidateResources;
inline constexpr uint32_t noNetworkAccess = 1u << 29;
}  // namespace CodeSignatureFlag

struct CodeSignature {
    std::string identifier;
    std::optional<std::string> teamIdentifier;  // none for Apple's own code

    bool operator==(const CodeSignature&) const = default;
};

class CodeSignatures {
public:
    virtual ~CodeSignatures() = default;
    // The bundle's signature; none when nothing is at the path or it is unsigned.
    virtual std::optional<CodeSignature> signature(const std::string& bundlePath) const = 0;
    // Whether the bundle satisfies a requirement such as
    //   identifier "com.example.app" and anchor apple generic and certificate leaf[subject.OU] = "TEAM"
    virtual CodeSignatureStatus checkValidity(const std::string& bundlePath, const std::string& requirement,
                                              uint32_t flags) const = 0;
};

}  // namespace ombrix
