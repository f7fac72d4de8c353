/*
 * Checks once, lazily, whether the private framework can be used. It loads the framework from a
 * fixed path, requires both classes and then four instance methods with exact type encodings, and
 * caches the first problem it finds. It also turns framework exceptions into logged errors of the
 * shim's own domain.
 */
#include "hiding/ox_menu_bar_shim.h"

#include <array>

namespace ombrix {

namespace {

namespace Core = MenuBarClientCore;

struct RequiredMethod {
    const char* className;
    const char* selector;
    const char* encoding;
};

// Checked in this order; the first one missing or different names the problem.
constexpr std::array<RequiredMethod, 4> kRequiredMethods{{
    {Core::kConfigurationClass, Core::kInitConfiguration, "@32@0:8@16@24"},
    {Core::kAssertionClass, Core::kInit, "@16@0:8"},
    {Core::kAssertionClass, Core::kActivate, "v32@0:8@16@?24"},
    {Core::kAssertionClass, Core::kInvalidate, "v16@0:8"},
}};

}  // namespace

OXMenuBarShim::OXMenuBarShim(std::shared_ptr<RestrictionFramework> framework)
    : framework_(std::move(framework)), log_(std::string(kLogSubsystem), "shim") {}

std::optional<std::string> OXMenuBarShim::availabilityProblem() const {
    // `call_once` runs the check a single time even with concurrent callers; the cached result,
    // including "no problem", is returned from then on.
    std::call_once(once_, [this] { problem_ = computeProblem(); });
    return problem_;
}

std::optional<std::string> OXMenuBarShim::computeProblem() const {
    const RestrictionFramework::LoadResult loaded = framework_->load(Core::kPath);
    if (!loaded.loaded) {
        return "dlopen failed: " + loaded.loaderError.value_or("unknown");
    }
    if (!framework_->hasClass(Core::kConfigurationClass) || !framework_->hasClass(Core::kAssertionClass)) {
        return "MBAssessmentMode classes are missing";
    }
    for (const RequiredMethod& method : kRequiredMethods) {
        const std::optional<std::string> found =
            framework_->instanceMethodTypeEncoding(method.className, method.selector);
        // A missing method comes back empty and never equals the expected text, so it is reported
        // too, as "-[class selector] is missing, expected …".
        if (found != method.encoding) {
            return std::string("-[") + method.className + " " + method.selector + "] is " +
                   found.value_or("missing") + ", expected " + method.encoding;
        }
    }
    return std::nullopt;
}

FrameworkError OXMenuBarShim::error(int64_t code, std::string text) {
    return FrameworkError{kErrorDomain, code, std::move(text)};
}

FrameworkError OXMenuBarShim::exceptionError(const FrameworkException& exception) const {
    // A missing reason leaves the text as the exception's name followed by ": ".
    std::string text = exception.name + ": " + exception.reason.value_or("");
    log_.error("private API raised {}", text);
    return error(exceptionCode, std::move(text));
}

// Only the logging side of `exceptionError` is wanted here; the resulting error value is dropped.
void OXMenuBarShim::logSwallowed(const std::optional<FrameworkException>& exception) const {
    if (exception) {
        exceptionError(*exception);
    }
}

}  // namespace ombrix
