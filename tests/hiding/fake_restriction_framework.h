// A restriction framework the test drives by hand: it keeps every activation's completion until the test
// calls it (from any thread), counts calls to `-invalidate`, raises exceptions on request, and tells which
// assertions the system would still hold. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/process_activities.h"
#include "platform/restriction_framework.h"

namespace ombrix::testing {

// Each assertion made gets an id from 1 and a record holding its waiting completion, its
// invalidation count and whether the system would hold it. Assertions reach their records through
// a weak pointer, so the fake must be owned by a shared_ptr and outlive them.
class FakeRestrictionFramework final : public RestrictionFramework,
                                       public std::enable_shared_from_this<FakeRestrictionFramework> {
public:
    // Switches, set before use.
    std::optional<FrameworkException> configurationException, assertionException, activateException,
        invalidateException;
    // Make the matching factory return an empty pointer; an exception switch for the same factory
    // is checked first.
    bool nilConfiguration = false;
    bool nilAssertion = false;
    // Called at every activation and invalidation, outside the fake's lock: a caller that holds its own
    // lock across the call deadlocks when this reaches back into it.
    std::function<void()> onCall;

    // Loading always succeeds, and every class is reported present.
    LoadResult load(const std::string&) override { return {true, std::nullopt}; }
    bool hasClass(const std::string&) const override { return true; }
    // Fixed encodings: one for any selector of the configuration class, one for init, one for
    // activate and one for every other selector.
    std::optional<std::string> instanceMethodTypeEncoding(const std::string& className,
                                                          const std::string& selector) const override {
        namespace Core = MenuBarClientCore;
        if (className == Core::kConfigurationClass) {
            return "@32@0:8@16@24";
        }
        if (selector == Core::kInit) {
            return "@16@0:8";
        }
        return selector == Core::kActivate ? "v32@0:8@16@?24" : "v16@0:8";
    }
    // Ignores its arguments; only the switches decide the result.
    Made<RestrictionConfiguration> makeConfiguration(const std::vector<int64_t>&,
                                                     const std::vector<std::string>&) override {
        if (configurationException) {
            return *configurationException;
        }
        return nilConfiguration ? nullptr : std::make_shared<RestrictionConfiguration>();
    }
    // Ids are taken only on success, so an exception or a nil assertion leaves made() unchanged.
    // The record is created here so invalidations() and live() know the id before activation.
    Made<RestrictionAssertion> makeAssertion() override {
        if (assertionException) {
            return *assertionException;
        }
        if (nilAssertion) {
            return std::shared_ptr<RestrictionAssertion>();
        }
        std::lock_guard lock(mutex_);
        const int id = nextID_++;
        records_[id];
        return std::shared_ptr<RestrictionAssertion>(std::make_shared<Assertion>(weak_from_this(), id));
    }

    // Calls the waiting completion of assertion `id`; false when none waits.
    bool complete(int id, std::optional<FrameworkError> error = std::nullopt) {
        // The completion is moved out under the lock and called after the lock is released. That
        // way a completion that calls back into the fake does not deadlock on the non-recursive
        // mutex.
        RestrictionAssertion::Completion completion;
        {
            std::lock_guard lock(mutex_);
            auto it = records_.find(id);
            if (it == records_.end() || !it->second.completion) {
                return false;
            }
            completion = std::move(it->second.completion);
            // A moved-from function is valid but its state is unspecified. Setting it to nullptr
            // makes the id leave waiting() and makes a second complete() return false.
            it->second.completion = nullptr;
            // Only a successful completion marks the assertion live, and it does so before the
            // completion runs, so the callback already sees it in live().
            if (!error) {
                it->second.live = true;
            }
        }
        completion(std::move(error));
        return true;
    }
    // Assertions whose completion waits, oldest first.
    std::vector<int> waiting() const {
        std::lock_guard lock(mutex_);
        std::vector<int> ids;
        // std::map keeps ids ascending, and ids are handed out in order, so this lists the oldest
        // first.
        for (const auto& [id, r] : records_) {
            if (r.completion) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    int made() const {
        std::lock_guard lock(mutex_);
        // Counts assertions made, whether activated or not.
        return nextID_ - 1;
    }
    int invalidations(int id) const {
        std::lock_guard lock(mutex_);
        auto it = records_.find(id);
        return it == records_.end() ? 0 : it->second.invalidations;
    }
    // Assertions the system holds: activated successfully and not invalidated since.
    std::vector<int> live() const {
        std::lock_guard lock(mutex_);
        std::vector<int> ids;
        for (const auto& [id, r] : records_) {
            if (r.live) {
                ids.push_back(id);
            }
        }
        return ids;
    }

private:
    struct Record {
        RestrictionAssertion::Completion completion;
        int invalidations = 0;
        bool live = false;
    };

    class Assertion final : public RestrictionAssertion {
    public:
        Assertion(std::weak_ptr<FakeRestrictionFramework> owner, int id)
            : owner_(std::move(owner)), id_(id) {}
        std::optional<FrameworkException> activate(const std::shared_ptr<RestrictionConfiguration>&,
                                                   Completion completion) override {
            // An activate exception returns before the completion is stored, so nothing waits for
            // that assertion. A second activation replaces any completion still waiting.
            auto owner = owner_.lock();
            if (owner->onCall) {
                owner->onCall();
            }
            if (owner->activateException) {
                return owner->activateException;
            }
            std::lock_guard lock(owner->mutex_);
            owner->records_[id_].completion = std::move(completion);
            return std::nullopt;
        }
        // The invalidation is counted even when it raises, but only a successful one clears live,
        // so an assertion whose invalidate raised stays in live().
        std::optional<FrameworkException> invalidate() override {
            auto owner = owner_.lock();
            if (owner->onCall) {
                owner->onCall();
            }
            std::lock_guard lock(owner->mutex_);
            Record& r = owner->records_[id_];
            ++r.invalidations;
            if (owner->invalidateException) {
                return owner->invalidateException;
            }
            r.live = false;
            return std::nullopt;
        }

    private:
        std::weak_ptr<FakeRestrictionFramework> owner_;
        int id_;
    };

    mutable std::mutex mutex_;
    std::map<int, Record> records_;
    int nextID_ = 1;
};

// Process activities that count what is open. Thread-safe.
class FakeProcessActivities final : public ProcessActivities {
public:
    // Called at every begin and end, outside the fake's lock (see `FakeRestrictionFramework::onCall`).
    std::function<void()> onCall;

    // Tokens count up from 1; every begin adds to begun() and to the open set, and records the
    // last options and reason.
    ProcessActivityToken beginActivity(uint64_t options, const std::string& reason) override {
        if (onCall) {
            onCall();
        }
        std::lock_guard lock(mutex_);
        lastOptions = options;
        lastReason = reason;
        ++begun_;
        open_.insert(next_);
        return ProcessActivityToken{next_++};
    }
    // Ending a token that is not open, or was already ended, changes nothing.
    void endActivity(ProcessActivityToken token) override {
        if (onCall) {
            onCall();
        }
        std::lock_guard lock(mutex_);
        open_.erase(token.id);
    }
    std::size_t open() const {
        std::lock_guard lock(mutex_);
        return open_.size();
    }
    // Counts every begin, ended or not, unlike open().
    int begun() const {
        std::lock_guard lock(mutex_);
        return begun_;
    }
    uint64_t lastOptions = 0;
    std::string lastReason;

private:
    mutable std::mutex mutex_;
    std::set<uint64_t> open_;
    uint64_t next_ = 1;
    int begun_ = 0;
};

}  // namespace ombrix::testing
