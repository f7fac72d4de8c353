// What the program asks of other processes, counted at the platform's edge for measurements: every
// Accessibility message (an attribute read, a multiple-attribute read, an action-name read, an action)
// by the process it reaches, and every read of the window list. `wrap` answers a copy of a platform whose
// Accessibility and window list pass every call on to the given ones and count it; the rest is shared.
// Thread-safe; the counts only grow.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/accessibility.h"
#include "platform/platform.h"
#include "platform/window_list.h"

namespace ombrix {

// Each wrapper keeps a strong pointer back to the counter, so the counter lives as long as any
// platform it wrapped.
class SimCallCounter : public std::enable_shared_from_this<SimCallCounter> {
public:
    static std::shared_ptr<SimCallCounter> make() {
        return std::shared_ptr<SimCallCounter>(new SimCallCounter);
    }

    // The platform is taken by value and only its two members are replaced, so every other service
    // in the copy is the same shared object as in the argument. Wrapping an already wrapped
    // platform with the same counter counts each call twice.
    Platform wrap(Platform platform) {
        platform.accessibility =
            std::make_shared<CountingAccessibility>(platform.accessibility, shared_from_this());
        platform.windowList = std::make_shared<CountingWindowList>(platform.windowList, shared_from_this());
        return platform;
    }

    // A copy made under the lock, so the caller can read it while other threads keep counting.
    std::map<pid_t, uint64_t> messagesByPID() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    uint64_t windowListReads() const {
        std::lock_guard lock(mutex_);
        return windowListReads_;
    }

private:
    // Private so that every counter is owned by a shared_ptr from `make`; `shared_from_this` in
    // `wrap` needs that owner.
    SimCallCounter() = default;

    // The process is looked up through the inner Accessibility, so the lookup is not counted
    // itself, and it happens before the lock is taken. An element with no known pid is not counted
    // at all.
    void countMessage(const Accessibility& accessibility, AXUIElement element) {
        if (std::optional<pid_t> pid = accessibility.pid(element)) {
            std::lock_guard lock(mutex_);
            ++messages_[*pid];
        }
    }
    void countWindowListRead() {
        std::lock_guard lock(mutex_);
        ++windowListReads_;
    }

    class CountingAccessibility final : public Accessibility {
    public:
        CountingAccessibility(std::shared_ptr<Accessibility> inner, std::shared_ptr<SimCallCounter> counter)
            : inner_(std::move(inner)), counter_(std::move(counter)) {}

        // Trust checks, element creation, pid lookups, timeouts and observers pass straight
        // through; only the four message kinds below are counted.
        bool isProcessTrusted() const override { return inner_->isProcessTrusted(); }
        bool isProcessTrustedWithOptions(bool prompt) override {
            return inner_->isProcessTrustedWithOptions(prompt);
        }
        AXUIElement createApplication(pid_t pid) override { return inner_->createApplication(pid); }
        AXUIElement createSystemWide() override { return inner_->createSystemWide(); }
        std::optional<pid_t> pid(AXUIElement element) const override { return inner_->pid(element); }
        AXError setMessagingTimeout(AXUIElement element, float seconds) override {
            return inner_->setMessagingTimeout(element, seconds);
        }
        // The count goes up before the message is passed on, so a message that fails is counted
        // too.
        AXCopyResult copyAttributeValue(AXUIElement element, const std::string& attribute) override {
            counter_->countMessage(*inner_, element);
            return inner_->copyAttributeValue(element, attribute);
        }
        AXCopyResult copyMultipleAttributeValues(AXUIElement element,
                                                 const std::vector<std::string>& attributes,
                                                 bool stopOnError) override {
            counter_->countMessage(*inner_, element);
            return inner_->copyMultipleAttributeValues(element, attributes, stopOnError);
        }
        AXCopyResult copyActionNames(AXUIElement element) override {
            counter_->countMessage(*inner_, element);
            return inner_->copyActionNames(element);
        }
        AXError performAction(AXUIElement element, const std::string& action) override {
            counter_->countMessage(*inner_, element);
            return inner_->performAction(element, action);
        }
        std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(
            pid_t pid, AXObserverCallback callback) override {
            return inner_->createObserver(pid, std::move(callback));
        }

    private:
        std::shared_ptr<Accessibility> inner_;
        std::shared_ptr<SimCallCounter> counter_;
    };

    class CountingWindowList final : public WindowList {
    public:
        CountingWindowList(std::shared_ptr<WindowList> inner, std::shared_ptr<SimCallCounter> counter)
            : inner_(std::move(inner)), counter_(std::move(counter)) {}

        // Counted before the read, whatever it answers, an empty result included; `windowLevel` is
        // not counted.
        std::optional<PropertyListValue> copyWindowInfoList(WindowListOption option,
                                                            WindowNumber relativeTo) const override {
            counter_->countWindowListRead();
            return inner_->copyWindowInfoList(option, relativeTo);
        }
        int windowLevel(WindowLevelKey key) const override { return inner_->windowLevel(key); }

    private:
        std::shared_ptr<WindowList> inner_;
        std::shared_ptr<SimCallCounter> counter_;
    };

    // Mutable so the const readers can lock it; it guards both counts.
    mutable std::mutex mutex_;
    // A pid shows up only after its first counted message; a pid that is missing means zero.
    std::map<pid_t, uint64_t> messages_;
    uint64_t windowListReads_ = 0;
};

}  // namespace ombrix
