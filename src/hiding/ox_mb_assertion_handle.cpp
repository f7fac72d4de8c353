/*
 * Wraps one restriction assertion of the framework. `make` checks availability and builds the
 * configuration and the assertion, turning exceptions and nil results into errors of the shim's
 * domain. `activate` hands the assertion over once, with a block that ends a success reported too
 * late. `invalidate` takes the assertion out under the lock and calls the framework after letting
 * it go, so only the first call ends it that way.
 */
#include "hiding/ox_mb_assertion_handle.h"

#include <utility>

namespace ombrix {

namespace {

constexpr const char* kInvalidatedBeforeActivation = "handle was invalidated before activation";
constexpr const char* kNilInitializer = "MBAssessmentMode initializer returned nil";
constexpr const char* kAlreadyActivated = "handle was already activated";

}  // namespace

// The checks run in order: availability, an exception from the configuration, an exception from
// the assertion, then a nil from either. Both objects are made before either is tested for nil.
std::variant<std::shared_ptr<OXMBAssertionHandle>, FrameworkError> OXMBAssertionHandle::make(
    std::shared_ptr<const OXMenuBarShim> shim, const std::vector<int64_t>& systemItems,
    const std::vector<std::string>& bundleIdentifiers) {
    if (std::optional<std::string> problem = shim->availabilityProblem()) {
        return OXMenuBarShim::error(OXMenuBarShim::unavailableCode, *problem);
    }
    RestrictionFramework& framework = shim->framework();
    auto configuration = framework.makeConfiguration(systemItems, bundleIdentifiers);
    if (auto* raised = std::get_if<FrameworkException>(&configuration)) {
        return shim->exceptionError(*raised);
    }
    auto assertion = framework.makeAssertion();
    if (auto* raised = std::get_if<FrameworkException>(&assertion)) {
        return shim->exceptionError(*raised);
    }
    auto config = std::get<std::shared_ptr<RestrictionConfiguration>>(std::move(configuration));
    auto made = std::get<std::shared_ptr<RestrictionAssertion>>(std::move(assertion));
    if (!config || !made) {
        return OXMenuBarShim::error(OXMenuBarShim::nilInitializerCode, kNilInitializer);
    }
    // The constructor is private, so a handle exists only inside a `shared_ptr`, which
    // `weak_from_this` in `activate` needs.
    return std::shared_ptr<OXMBAssertionHandle>(
        new OXMBAssertionHandle(std::move(shim), std::move(made), std::move(config)));
}

OXMBAssertionHandle::OXMBAssertionHandle(std::shared_ptr<const OXMenuBarShim> shim,
                                         std::shared_ptr<RestrictionAssertion> assertion,
                                         std::shared_ptr<RestrictionConfiguration> configuration)
    : shim_(std::move(shim)), assertion_(std::move(assertion)), configuration_(std::move(configuration)) {}

// The destructor ends the assertion if that has not happened yet, so dropping the last reference
// is enough to give the restriction up.
OXMBAssertionHandle::~OXMBAssertionHandle() {
    invalidate();
}

std::optional<FrameworkError> OXMBAssertionHandle::activate(Completion completion) {
    bool wasActivated;
    std::shared_ptr<RestrictionAssertion> assertion;
    std::shared_ptr<RestrictionConfiguration> configuration;
    {
        std::lock_guard lock(lock_);
        // `activated_` is set even when the hand-over then fails, so any later call gets code 4,
        // even after a refusal for invalidation.
        wasActivated = activated_;
        activated_ = true;
        assertion = assertion_;
        configuration = configuration_;
    }
    if (wasActivated) {
        return OXMenuBarShim::error(OXMenuBarShim::alreadyActivatedCode, kAlreadyActivated);
    }
    if (!assertion) {
        return OXMenuBarShim::error(OXMenuBarShim::unavailableCode, kInvalidatedBeforeActivation);
    }
    std::weak_ptr<OXMBAssertionHandle> weak = weak_from_this();
    // The framework keeps the block until it calls it, so the block holds the shim (which holds the
    // framework) only weakly.
    std::weak_ptr<const OXMenuBarShim> weakShim = shim_;
    // The block holds the assertion strongly, so it can still end it after the handle is gone and
    // `weak` no longer locks.
    auto block = [weak, weakShim, assertion,
                  completion = std::move(completion)](std::optional<FrameworkError> error) {
        if (!error) {
            std::shared_ptr<OXMBAssertionHandle> handle = weak.lock();
            if (!handle || handle->isInvalidated()) {
                // The framework took the restriction up after it was given up: end it again.
                std::shared_ptr<const OXMenuBarShim> shim = weakShim.lock();
                if (shim) {
                    shim->log().info("activation succeeded after invalidate; invalidating again");
                }
                std::optional<FrameworkException> raised = assertion->invalidate();
                if (shim) {
                    shim->logSwallowed(raised);
                }
            }
        }
        // The completion is called in every case, with or without an error, and after the late
        // undo.
        completion(std::move(error));
    };
    if (std::optional<FrameworkException> raised = assertion->activate(configuration, std::move(block))) {
        FrameworkError error = shim_->exceptionError(*raised);
        // An exception at hand-over leaves the handle invalidated, so it can never be activated or
        // left in force.
        invalidate();
        return error;
    }
    if (isInvalidated()) {
        // Invalidated while the request was being handed over: the framework may have taken it after the
        // invalidation reached it.
        shim_->logSwallowed(assertion->invalidate());
    }
    return std::nullopt;
}

void OXMBAssertionHandle::invalidate() {
    std::shared_ptr<RestrictionAssertion> assertion;
    {
        std::lock_guard lock(lock_);
        // After the move, a later call finds `assertion_` empty and calls nothing; `invalidated_`
        // stays true for the activation's checks.
        assertion = std::move(assertion_);
        assertion_.reset();
        invalidated_ = true;
    }
    if (assertion) {
        shim_->logSwallowed(assertion->invalidate());
    }
}

bool OXMBAssertionHandle::isInvalidated() const {
    std::lock_guard lock(lock_);
    return invalidated_;
}

}  // namespace ombrix
