/*
 * Simulates the restriction framework's classes over the model's restriction state, with every
 * entry point holding a model transaction. A configuration is an immutable copy of its arguments,
 * and an assertion is only an id into the model's `assertions` map. `activate` copies the
 * configuration into that entry and schedules one completion on the main loop. The completion
 * makes the assertion live, which redraws the bar, or ends it on error. `invalidate` ends the
 * assertion, and for a live one it schedules the redraw that brings hidden icons back. Switches
 * can make any method raise, return nil or report another type encoding.
 */
#include "sim/sim_restriction_framework.h"

#include <map>
#include <utility>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

using State = SimRestrictionModel::Assertion::State;
namespace Core = MenuBarClientCore;

// The error domain the framework's completions use.
constexpr const char* kFrameworkErrorDomain = "MBAssessmentModeErrorDomain";
constexpr int64_t kFrameworkErrorCode = 1;
// The first major on which the framework exists.
constexpr int kFrameworkMajor = 27;

// The encodings the real methods have.
const std::map<std::pair<std::string, std::string>, std::string>& realEncodings() {
    // Only consulted when no changed encoding in the switches matches the class and selector.
    static const std::map<std::pair<std::string, std::string>, std::string> table{
        {{Core::kConfigurationClass, Core::kInitConfiguration}, "@32@0:8@16@24"},
        {{Core::kAssertionClass, Core::kInit}, "@16@0:8"},
        {{Core::kAssertionClass, Core::kActivate}, "v32@0:8@16@?24"},
        {{Core::kAssertionClass, Core::kInvalidate}, "v16@0:8"},
    };
    return table;
}

// Keyed by selector alone, so a listed selector raises on every call of that method instead of
// acting. Callers already hold the transaction.
std::optional<FrameworkException> raisedLocked(const SimModel& model, const char* selector) {
    auto it = model.restriction.switches.exceptions.find(selector);
    return it == model.restriction.switches.exceptions.end() ? std::nullopt : std::optional(it->second);
}

// Runs `fn` on the main loop `delay` after the transaction ends.
void afterDelayLocked(SimModel& model, Duration delay, std::function<void()> fn) {
    // The model runs this after the transaction ends, so the main loop's scheduling happens
    // outside the lock.
    model.postLocked([delay, fn = std::move(fn)]() mutable {
        Runtime::current().mainLoop().schedule(delay, std::move(fn));
    });
}

// Only read by `activate` through a `dynamic_cast`. A configuration of any other type, or a null
// one, leaves the assertion's earlier items and bundles as they were.
class SimConfiguration final : public RestrictionConfiguration {
public:
    SimConfiguration(std::vector<int64_t> items, std::vector<std::string> ids)
        : systemItems(std::move(items)), bundleIdentifiers(std::move(ids)) {}
    const std::vector<int64_t> systemItems;
    const std::vector<std::string> bundleIdentifiers;
};

class SimAssertion final : public RestrictionAssertion {
public:
    // Keeps the id rather than the entry, because `pruneLocked` may erase the entry; every call
    // looks it up again and does nothing once it is gone.
    SimAssertion(std::shared_ptr<SimModel> model, uint64_t id) : model_(std::move(model)), id_(id) {}

    std::optional<FrameworkException> activate(const std::shared_ptr<RestrictionConfiguration>& configuration,
                                               Completion completion) override {
        SimModel::Transaction tx(*model_);
        if (auto raised = raisedLocked(*model_, Core::kActivate)) {
            return raised;
        }
        SimRestrictionModel& r = model_->restriction;
        auto found = r.assertions.find(id_);
        if (found == r.assertions.end()) {
            // Ended and forgotten: an activation of it comes to nothing.
            return std::nullopt;
        }
        SimRestrictionModel::Assertion& a = found->second;
        if (auto* c = dynamic_cast<SimConfiguration*>(configuration.get())) {
            a.systemItems = std::set<int64_t>(c->systemItems.begin(), c->systemItems.end());
            a.bundleIdentifiers = c->bundleIdentifiers;
            // `bundleIDs` holds lowercased copies for matching against owners, while
            // `bundleIdentifiers` keeps the spelling given, which `liveAssertionsLocked` reports.
            a.bundleIDs.clear();
            for (const std::string& id : c->bundleIdentifiers) {
                a.bundleIDs.insert(unicode::lowercased(id));
            }
        }
        // Only a fresh assertion moves to activating; an activating, live or ended one keeps its
        // state until the completion runs.
        if (a.state == State::created) {
            a.state = State::activating;
        }
        const SimRestrictionSwitches& s = r.switches;
        // With no completion coming, `awaitingCompletion` stays false, so an invalidated assertion
        // can be pruned at once.
        if (s.completion == SimRestrictionSwitches::Completion::never) {
            return std::nullopt;
        }
        // Stops `pruneLocked` from erasing an ended assertion whose completion is still scheduled.
        a.awaitingCompletion = true;
        std::optional<FrameworkError> error;
        if (s.completionError) {
            error = FrameworkError{kFrameworkErrorDomain, kFrameworkErrorCode, *s.completionError};
        }
        // For example, with `late` and a `lateDelay` of 2 s, the completion runs 2 s after this
        // transaction ends; any other setting uses `completionDelay`.
        const Duration delay =
            s.completion == SimRestrictionSwitches::Completion::late ? s.lateDelay : s.completionDelay;
        // The framework answers later, on a thread of its own, once.
        afterDelayLocked(*model_, delay,
                         [model = model_, id = id_, error, completion = std::move(completion)] {
                             complete(model, id, error, completion);
                         });
        return std::nullopt;
    }

    std::optional<FrameworkException> invalidate() override {
        SimModel::Transaction tx(*model_);
        if (auto raised = raisedLocked(*model_, Core::kInvalidate)) {
            return raised;
        }
        auto found = model_->restriction.assertions.find(id_);
        if (found == model_->restriction.assertions.end()) {
            return std::nullopt;
        }
        SimRestrictionModel::Assertion& a = found->second;
        // A process-wide handle may outlive the world's runtime (the program exits): the restriction
        // then just ends, with no clock left to redraw or prune on.
        if (Runtime::currentOrNull() == nullptr) {
            a.state = State::ended;
            return std::nullopt;
        }
        // Only a live assertion hid icons, so only it needs a redraw; an activating one just ends
        // below.
        if (a.state == State::live) {
            // The restriction ends now; the agent brings the hidden icons back a little later.
            a.endedAt = model_->notifications.clock().now();
            // `governingLocked` keeps an ended assertion governing until `endedAt` plus
            // `redrawDelay`, so the redraw at that moment is what shows the hidden icons again.
            afterDelayLocked(*model_, model_->restriction.switches.redrawDelay, [model = model_] {
                SimModel::Transaction redraw(*model);
                model->restriction.redrawLocked();
                model->restriction.pruneLocked();
            });
            // A late drawer's icons leave the bar only once its linger is over.
            if (const std::optional<Duration> linger = model_->restriction.noteEndedLocked(a, *a.endedAt)) {
                afterDelayLocked(*model_, *linger, [model = model_] {
                    SimModel::Transaction redraw(*model);
                    model->restriction.redrawLocked();
                });
            }
        }
        // Every state ends here, but an activation still awaiting its completion becomes live when
        // the completion arrives.
        a.state = State::ended;
        // This assertion survives the prune while its completion is pending or its redraw delay
        // has not passed.
        model_->restriction.pruneLocked();
        return std::nullopt;
    }

private:
    // Updates the model inside a scope and calls `completion` only after the transaction is
    // released. The completion is called even when the assertion was already pruned.
    static void complete(const std::shared_ptr<SimModel>& model, uint64_t id,
                         std::optional<FrameworkError> error, const Completion& completion) {
        {
            SimModel::Transaction tx(*model);
            SimRestrictionModel& r = model->restriction;
            if (auto found = r.assertions.find(id); found != r.assertions.end()) {
                SimRestrictionModel::Assertion& a = found->second;
                a.awaitingCompletion = false;
                if (error) {
                    // An error ends an assertion that is not yet live; one that is already live
                    // stays live.
                    if (a.state != State::live) {
                        a.state = State::ended;
                    }
                } else if (a.state != State::live) {
                    // An activation that was already under way takes effect even when the assertion was
                    // invalidated meanwhile: whoever invalidated must invalidate again.
                    a.state = State::live;
                    a.endedAt.reset();
                    // Going live changes which icons are withheld, so the bar is laid out again at
                    // once.
                    r.redrawLocked();
                }
                r.pruneLocked();
            }
        }
        completion(error);
    }

    std::shared_ptr<SimModel> model_;
    const uint64_t id_;
};

}  // namespace

RestrictionFramework::LoadResult SimRestrictionFramework::load(const std::string& path) {
    SimModel::Transaction tx(*model_);
    const SimRestrictionSwitches& s = model_->restriction.switches;
    // For example, on macOS 26 the load fails whatever the path is. `loaderError` is passed
    // through as set, possibly empty.
    if (s.frameworkMissing || model_->version.major < kFrameworkMajor || path != Core::kPath) {
        return LoadResult{false, s.loaderError};
    }
    return LoadResult{true, std::nullopt};
}

bool SimRestrictionFramework::hasClass(const std::string& className) const {
    SimModel::Transaction tx(*model_);
    const SimRestrictionSwitches& s = model_->restriction.switches;
    // `missingClass` hides one class; apart from that, only the configuration and assertion
    // classes exist.
    if (s.frameworkMissing || model_->version.major < kFrameworkMajor || s.missingClass == className) {
        return false;
    }
    return className == Core::kConfigurationClass || className == Core::kAssertionClass;
}

std::optional<std::string> SimRestrictionFramework::instanceMethodTypeEncoding(
    const std::string& className, const std::string& selector) const {
    // `hasClass` takes and releases its own transaction before this method opens one.
    if (!hasClass(className)) {
        return std::nullopt;
    }
    SimModel::Transaction tx(*model_);
    // The first changed encoding that matches the class and selector overrides the real one.
    for (const SimRestrictionSwitches::Encoding& changed : model_->restriction.switches.changedEncodings) {
        if (changed.className == className && changed.selector == selector) {
            return changed.encoding;
        }
    }
    auto it = realEncodings().find({className, selector});
    // An unknown selector has no encoding.
    return it == realEncodings().end() ? std::nullopt : std::optional(it->second);
}

RestrictionFramework::Made<RestrictionConfiguration> SimRestrictionFramework::makeConfiguration(
    const std::vector<int64_t>& systemItems, const std::vector<std::string>& bundleIdentifiers) {
    SimModel::Transaction tx(*model_);
    // A raising switch takes precedence over the nil switch.
    if (auto raised = raisedLocked(*model_, Core::kInitConfiguration)) {
        return *raised;
    }
    if (model_->restriction.switches.nilConfiguration) {
        // An empty pointer stands for the nil the initializer returns.
        return std::shared_ptr<RestrictionConfiguration>();
    }
    return std::shared_ptr<RestrictionConfiguration>(
        std::make_shared<SimConfiguration>(systemItems, bundleIdentifiers));
}

RestrictionFramework::Made<RestrictionAssertion> SimRestrictionFramework::makeAssertion() {
    SimModel::Transaction tx(*model_);
    if (auto raised = raisedLocked(*model_, Core::kInit)) {
        return *raised;
    }
    if (model_->restriction.switches.nilAssertion) {
        return std::shared_ptr<RestrictionAssertion>();
    }
    SimRestrictionModel& r = model_->restriction;
    // Ids come from a counter, so each assertion gets a fresh id and later ids are newer, which
    // `governingLocked` relies on when it walks the map from its end.
    const uint64_t id = r.nextAssertionID++;
    // The entry exists before any `activate` or `invalidate`, so both can find it by id.
    r.assertions[id].id = id;
    return std::shared_ptr<RestrictionAssertion>(std::make_shared<SimAssertion>(model_, id));
}

}  // namespace ombrix
