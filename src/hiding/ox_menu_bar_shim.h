// OXMenuBarShim: the thin layer between the restriction service and the private menu bar restriction
// framework of macOS 27. It finds out once whether the framework and the four methods the program needs
// are there with the expected type encodings, and makes the errors every part of the shim reports.
//
// One shim exists per process (the restriction service's); the availability problem is computed on the
// first question, once, whatever thread asks, and never changes afterwards. Thread-safe. Nothing here
// ever lets a framework exception through: every call into the framework is wrapped, and an exception
// becomes an error of code 2, logged at error level.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/restriction_framework.h"
#include "runtime/log.h"

namespace ombrix {

class OXMenuBarShim {
public:
    // The domain of every error the shim makes.
    static constexpr const char* kErrorDomain = "Ombrix.MenuBarShim";
    enum ErrorCode : int64_t {
        unavailableCode = 1,      // the framework cannot be used, or the handle was invalidated
        exceptionCode = 2,        // the framework raised an exception
        nilInitializerCode = 3,   // an initializer returned nothing
        alreadyActivatedCode = 4  // a second activation request
    };

    explicit OXMenuBarShim(std::shared_ptr<RestrictionFramework> framework);
    OXMenuBarShim(const OXMenuBarShim&) = delete;
    OXMenuBarShim& operator=(const OXMenuBarShim&) = delete;

    // None when the framework is usable; otherwise why not, in English.
    std::optional<std::string> availabilityProblem() const;
    RestrictionFramework& framework() const { return *framework_; }

    static FrameworkError error(int64_t code, std::string text);
    // The error of code 2 for an exception the framework raised; logs it.
    FrameworkError exceptionError(const FrameworkException& exception) const;
    // For calls whose exception is only logged (invalidations).
    void logSwallowed(const std::optional<FrameworkException>& exception) const;
    const Logger& log() const { return log_; }

private:
    std::optional<std::string> computeProblem() const;

    std::shared_ptr<RestrictionFramework> framework_;
    Logger log_;
    mutable std::once_flag once_;
    mutable std::optional<std::string> problem_;
};

}  // namespace ombrix
