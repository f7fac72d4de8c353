// A hand-built Accessibility tree and workspace, for answers the simulated Mac does not give yet (one
// element failing while its neighbours answer, wrappers at chosen frames, identifiers on grandchildren,
// error codes of every class). Single-threaded; every call answers at once.
#pragma once

#include <sys/types.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/workspace.h"
#include "runtime/geometry.h"
#include "sim/sim_running_application.h"

namespace ombrix::testing {

// Keeps one Node per element id. The chaining setters write nodes_ and the Accessibility overrides
// read it back, so a test builds the tree first and then hands this object to the code under test.
// An id that has no node answers invalidUIElement to every copy call.
class FakeAccessibility final : public Accessibility {
public:
    // Both trust checks return this value; set it to false to exercise the untrusted path. The
    // options flag is ignored.
    bool trusted = true;

    // The application element of `pid`, made on first use.
    AXUIElement app(pid_t pid) {
        // emplace inserts only on the first call for a pid, so repeated calls (and
        // createApplication) return the same element, and element() runs once per pid.
        auto [it, inserted] = apps_.emplace(pid, AXUIElement{});
        if (inserted) {
            it->second = element(pid);
        }
        return it->second;
    }
    // A new element of `pid` with no attributes.
    AXUIElement element(pid_t pid) {
        // Ids count up from 2 because createSystemWide uses id 1. Creating the node here lets
        // pid() answer before any attribute is set.
        AXUIElement e{nextID_++, pid};
        nodes_[e.id].pid = pid;
        return e;
    }
    FakeAccessibility& set(AXUIElement e, const std::string& attribute, AXObject value) {
        nodes_[e.id].attributes[attribute] = AXCopyResult{AXError::success, std::move(value)};
        return *this;
    }
    // Only this attribute fails; the element's other attributes and actions still answer, unlike
    // with failAll.
    FakeAccessibility& fail(AXUIElement e, const std::string& attribute, AXError error) {
        nodes_[e.id].attributes[attribute] = AXCopyResult{error, std::nullopt};
        return *this;
    }
    FakeAccessibility& elements(AXUIElement e, const std::string& attribute,
                                const std::vector<AXUIElement>& list) {
        AXArray array;
        for (AXUIElement c : list) {
            array.push_back(AXObject(c));
        }
        return set(e, attribute, AXObject(std::move(array)));
    }
    FakeAccessibility& children(AXUIElement e, const std::vector<AXUIElement>& list) {
        return elements(e, AXAttribute::children, list);
    }
    // Stores position and size as two separate AXValue attributes, so a later fail() on either one
    // breaks only that half.
    FakeAccessibility& frame(AXUIElement e, const Rect& r) {
        set(e, AXAttribute::position, AXObject(AXValue{r.origin}));
        return set(e, AXAttribute::size, AXObject(AXValue{r.size}));
    }
    // Replaces the whole action list; a node that never gets one answers an empty array with
    // success.
    FakeAccessibility& actions(AXUIElement e, const std::vector<std::string>& names) {
        AXArray array;
        for (const std::string& n : names) {
            array.push_back(AXObject(n));
        }
        nodes_[e.id].actions = AXCopyResult{AXError::success, AXObject(std::move(array))};
        return *this;
    }
    // Every call on `e` fails with `error` (a hung or gone element).
    FakeAccessibility& failAll(AXUIElement e, AXError error) {
        // Takes precedence over every attribute and action stored for e, which stay in place but
        // are no longer read; timeouts are still recorded.
        nodes_[e.id].failure = error;
        return *this;
    }
    // Lets a test check the timeout set by the code under test; nullopt when none was set or e is
    // unknown.
    std::optional<float> timeoutOf(AXUIElement e) const {
        auto it = nodes_.find(e.id);
        return it == nodes_.end() ? std::nullopt : it->second.timeout;
    }

    bool isProcessTrusted() const override { return trusted; }
    bool isProcessTrustedWithOptions(bool) override { return trusted; }
    AXUIElement createApplication(pid_t pid) override { return app(pid); }
    // Has no node, so pid() gives nullopt and copy calls on it fail with invalidUIElement unless a
    // test sets attributes on id 1.
    AXUIElement createSystemWide() override { return AXUIElement{1, 0}; }
    std::optional<pid_t> pid(AXUIElement e) const override {
        auto it = nodes_.find(e.id);
        return it == nodes_.end() ? std::nullopt : std::optional<pid_t>(it->second.pid);
    }
    // Records the value even on a failing element and always reports success.
    AXError setMessagingTimeout(AXUIElement e, float seconds) override {
        nodes_[e.id].timeout = seconds;
        return AXError::success;
    }
    // There are three outcomes: an unknown or failAll element gives its element error; an
    // attribute that was never set gives attributeUnsupported; otherwise the stored result is
    // returned as is, including an error stored by fail().
    AXCopyResult copyAttributeValue(AXUIElement e, const std::string& attribute) override {
        const Node* n = answering(e);
        if (!n) {
            return AXCopyResult{errorOf(e), std::nullopt};
        }
        auto it = n->attributes.find(attribute);
        return it == n->attributes.end() ? AXCopyResult{AXError::attributeUnsupported, std::nullopt}
                                         : it->second;
    }
    // Only a failing element fails the whole call. Per-attribute errors come back in place as
    // AXValue-wrapped codes, keeping one entry per requested attribute: for [position, missing]
    // the answer is [the position value, AXValue{attributeUnsupported}]. The bool argument is
    // ignored.
    AXCopyResult copyMultipleAttributeValues(AXUIElement e, const std::vector<std::string>& attributes,
                                             bool) override {
        if (!answering(e)) {
            return AXCopyResult{errorOf(e), std::nullopt};
        }
        AXArray values;
        for (const std::string& attribute : attributes) {
            AXCopyResult one = copyAttributeValue(e, attribute);
            values.push_back(one.error == AXError::success && one.value ? *one.value
                                                                        : AXObject(AXValue{one.error}));
        }
        return AXCopyResult{AXError::success, AXObject(std::move(values))};
    }
    AXCopyResult copyActionNames(AXUIElement e) override {
        const Node* n = answering(e);
        return n ? n->actions : AXCopyResult{errorOf(e), std::nullopt};
    }
    // Accepts every action and records nothing.
    AXError performAction(AXUIElement, const std::string&) override { return AXError::success; }
    std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(pid_t, AXObserverCallback) override {
        return AXError::notImplemented;
    }

private:
    struct Node {
        pid_t pid = 0;
        std::map<std::string, AXCopyResult> attributes;
        AXCopyResult actions{AXError::success, AXObject(AXArray{})};
        // Set by failAll; when present, answering() hides the node.
        std::optional<AXError> failure;
        std::optional<float> timeout;
    };

    const Node* answering(AXUIElement e) const {
        auto it = nodes_.find(e.id);
        return it == nodes_.end() || it->second.failure ? nullptr : &it->second;
    }
    // Called only after answering() returned null, so any node found here has failure set and the
    // dereference holds.
    AXError errorOf(AXUIElement e) const {
        auto it = nodes_.find(e.id);
        return it == nodes_.end() ? AXError::invalidUIElement : *it->second.failure;
    }

    uint64_t nextID_ = 2;
    std::map<uint64_t, Node> nodes_;
    std::map<pid_t, AXUIElement> apps_;
};

// A workspace of running applications given by hand; lookups only.
class FakeWorkspace final : public Workspace {
public:
    // Builds a simulated application with only pid, bundle identifier and name filled in. The
    // pointer returned is the same one the lookups hand out.
    std::shared_ptr<SimRunningApplication> add(pid_t pid, std::optional<std::string> bundleID,
                                               std::optional<std::string> name = std::nullopt) {
        SimRunningApplication::Fields fields;
        fields.pid = pid;
        fields.bundleIdentifier = std::move(bundleID);
        fields.localizedName = std::move(name);
        auto app = std::make_shared<SimRunningApplication>(fields);
        apps_.push_back(app);
        return app;
    }

    std::vector<RunningApplicationRef> runningApplications() const override {
        return {apps_.begin(), apps_.end()};
    }
    // Returns the first added application with this pid that is not terminated, or nullptr if
    // there is none.
    RunningApplicationRef runningApplication(pid_t pid) const override {
        for (const auto& app : apps_) {
            if (app->processIdentifier() == pid && !app->isTerminated()) {
                return app;
            }
        }
        return nullptr;
    }
    // Unlike runningApplication, this does not skip terminated applications.
    std::vector<RunningApplicationRef> runningApplications(
        const std::string& bundleIdentifier) const override {
        std::vector<RunningApplicationRef> out;
        for (const auto& app : apps_) {
            if (app->bundleIdentifier() == bundleIdentifier) {
                out.push_back(app);
            }
        }
        return out;
    }
    // The remaining calls are inert: there is no frontmost or menu bar owner, subscriptions and
    // paths are empty, and every action returns false.
    RunningApplicationRef frontmostApplication() const override { return nullptr; }
    RunningApplicationRef menuBarOwningApplication() const override { return nullptr; }
    Subscription observeRunningApplications(std::function<void()>) override { return {}; }
    Subscription observe(WorkspaceNotification, NotificationHandler) override { return {}; }
    std::vector<std::string> applicationPaths(const std::string&) const override { return {}; }
    bool openURL(const std::string&) override { return false; }
    bool activate(pid_t) override { return false; }
    bool terminate(pid_t) override { return false; }
    bool forceTerminate(pid_t) override { return false; }

private:
    std::vector<std::shared_ptr<SimRunningApplication>> apps_;
};

}  // namespace ombrix::testing
