#include "sim/sim_accessibility.h"

#include <cmath>

#include "sim/sim_model.h"

namespace ombrix {

namespace {

using Node = SimAXTree::Node;

// What one message needs before the app answers: the element, its cost and its timeout.
struct Message {
    AXError error = AXError::success;
    Node node;
    std::optional<Duration> cost;
    Duration timeout{0};
};

Message prepare(const SimModel& model, AXUIElement element, const std::vector<std::string>& attributes) {
    Message m;
    if (!model.ax.trusted) {
        // Every call fails while the process is not trusted.
        m.error = AXError::apiDisabled;
        return m;
    }
    if (!element) {
        m.error = AXError::illegalArgument;
        return m;
    }
    const Node* node = model.ax.nodeLocked(element.id);
    if (!node || !model.ax.nodeIsValidLocked(*node)) {
        m.error = AXError::invalidUIElement;
        return m;
    }
    m.node = *node;
    m.cost = model.ax.costLocked(*node, attributes);
    m.timeout = seconds(model.ax.timeoutLocked(element.id));
    return m;
}

// Waits for the app's answer; false when it does not come within the timeout (the timeout is spent).
bool awaitAnswer(const SimModel& model, const Message& m) {
    if (!m.cost || *m.cost > m.timeout) {
        // A slow or hung app makes the call give up after exactly the messaging timeout.
        model.notifications.spend(m.timeout);
        return false;
    }
    model.notifications.spend(*m.cost);
    return true;
}

// Runs one message: prepares under the lock, spends its time without it, answers under it again.
template <typename Result, typename Answer>
Result message(SimModel& model, AXUIElement element, const std::vector<std::string>& attributes,
               Result (*fromError)(AXError), Answer answer) {
    Message m;
    {
        SimModel::Transaction tx(model);
        m = prepare(model, element, attributes);
    }
    if (m.error != AXError::success) {
        return fromError(m.error);
    }
    if (!awaitAnswer(model, m)) {
        return fromError(AXError::cannotComplete);
    }
    SimModel::Transaction tx(model);
    // The world may have changed while the app took its time.
    if (!model.ax.nodeIsValidLocked(m.node)) {
        return fromError(AXError::invalidUIElement);
    }
    return answer(m.node);
}

AXCopyResult copyError(AXError e) {
    return AXCopyResult{e, std::nullopt};
}
AXError plainError(AXError e) {
    return e;
}

class SimAXObserver final : public AXObserver {
public:
    SimAXObserver(std::shared_ptr<SimModel> model, std::shared_ptr<SimAXTree::AXObserverState> state)
        : model_(std::move(model)), state_(std::move(state)) {}
    ~SimAXObserver() override { state_->alive = false; }

    pid_t pid() const override { return state_->pid; }

    AXError addNotification(AXUIElement element, const std::string& notification) override {
        return message<AXError>(*model_, element, {}, plainError, [&](const Node& node) {
            if (node.pid != state_->pid) {
                return AXError::illegalArgument;
            }
            const SimProcessesModel::Process* p = model_->processes.processLocked(node.pid);
            if (p && p->bundleIdentifier) {
                bool onWindow = node.kind != SimAXTree::NodeKind::application;
                auto refusal =
                    model_->ax.notificationRefusals.find({*p->bundleIdentifier, onWindow, notification});
                if (refusal != model_->ax.notificationRefusals.end()) {
                    return refusal->second;
                }
            }
            // A second registration of the same notification on the same element is refused.
            if (!state_->registrations.insert({element.id, notification}).second) {
                return AXError::notificationAlreadyRegistered;
            }
            return AXError::success;
        });
    }

    AXError removeNotification(AXUIElement element, const std::string& notification) override {
        SimModel::Transaction tx(*model_);
        return state_->registrations.erase({element.id, notification}) > 0
                   ? AXError::success
                   : AXError::notificationNotRegistered;
    }

private:
    std::shared_ptr<SimModel> model_;
    std::shared_ptr<SimAXTree::AXObserverState> state_;
};

}  // namespace

bool SimAccessibility::isProcessTrusted() const {
    SimModel::Transaction tx(*model_);
    return model_->ax.trusted;
}

bool SimAccessibility::isProcessTrustedWithOptions(bool prompt) {
    SimModel::Transaction tx(*model_);
    // The system asks the person only the first time a prompt is requested.
    if (prompt && !model_->ax.trusted && model_->ax.promptCount == 0) {
        ++model_->ax.promptCount;
        model_->windows.showPromptLocked(SimWindowsModel::kAccessibilityPrompt);
    }
    return model_->ax.trusted;
}

AXUIElement SimAccessibility::createApplication(pid_t pid) {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Process* p = model_->processes.processLocked(pid);
    // An element for a process that does not run is made all the same; every call on it fails.
    return model_->ax.elementLocked(Node{SimAXTree::NodeKind::application, pid, p ? p->serial : 0});
}

AXUIElement SimAccessibility::createSystemWide() {
    SimModel::Transaction tx(*model_);
    return model_->ax.elementLocked(Node{SimAXTree::NodeKind::systemWide, 0, 0});
}

std::optional<pid_t> SimAccessibility::pid(AXUIElement element) const {
    SimModel::Transaction tx(*model_);
    const Node* node = model_->ax.nodeLocked(element.id);
    if (!node) {
        // An element of an ended process, forgotten since: it still names the pid it came from.
        return element.pid != 0 ? std::optional<pid_t>(element.pid) : std::nullopt;
    }
    if (node->kind == SimAXTree::NodeKind::systemWide) {
        return std::nullopt;
    }
    return node->pid;
}

AXError SimAccessibility::setMessagingTimeout(AXUIElement element, float secondsValue) {
    SimModel::Transaction tx(*model_);
    if (!element || !std::isfinite(secondsValue) || secondsValue < 0) {
        return AXError::illegalArgument;
    }
    const Node* node = model_->ax.nodeLocked(element.id);
    if (!node) {
        return AXError::invalidUIElement;
    }
    if (node->kind == SimAXTree::NodeKind::systemWide) {
        // The system-wide element's timeout is the default of every element without its own.
        model_->ax.systemWideTimeout = secondsValue > 0 ? secondsValue : SimAXTree::kDefaultMessagingTimeout;
        return AXError::success;
    }
    if (secondsValue == 0) {
        model_->ax.elementTimeouts.erase(element.id);
    } else {
        model_->ax.elementTimeouts[element.id] = secondsValue;
    }
    return AXError::success;
}

AXCopyResult SimAccessibility::copyAttributeValue(AXUIElement element, const std::string& attribute) {
    return message<AXCopyResult>(*model_, element, {attribute}, copyError, [&](const Node& node) {
        return model_->ax.attributeLocked(node, attribute);
    });
}

AXCopyResult SimAccessibility::copyMultipleAttributeValues(AXUIElement element,
                                                           const std::vector<std::string>& attributes,
                                                           bool stopOnError) {
    return message<AXCopyResult>(*model_, element, attributes, copyError, [&](const Node& node) {
        AXArray values;
        for (const std::string& attribute : attributes) {
            AXCopyResult one = model_->ax.attributeLocked(node, attribute);
            if (one.error != AXError::success) {
                if (stopOnError) {
                    return AXCopyResult{one.error, std::nullopt};
                }
                // A failed attribute comes back as a value carrying its error; the read goes on.
                values.push_back(AXObject(AXValue{one.error}));
            } else {
                values.push_back(one.value.value_or(AXObject(AXValue{AXError::noValue})));
            }
        }
        return AXCopyResult{AXError::success, AXObject(std::move(values))};
    });
}

AXCopyResult SimAccessibility::copyActionNames(AXUIElement element) {
    return message<AXCopyResult>(*model_, element, {}, copyError,
                                 [&](const Node& node) { return model_->ax.actionNamesLocked(node); });
}

AXError SimAccessibility::performAction(AXUIElement element, const std::string& action) {
    Duration returnsAfter{0};
    const AXError error = message<AXError>(*model_, element, {}, plainError, [&](const Node& node) {
        if (const SimProcessesModel::Process* p = model_->processes.processLocked(node.pid)) {
            returnsAfter = p->accessibility.pressReturnsAfter;
        }
        return model_->ax.performActionLocked(node, action);
    });
    // An app busy in its press handler answers late, after its menu is already open.
    if (action == AXAction::press || action == AXAction::showMenu) {
        model_->notifications.spend(returnsAfter);
    }
    return error;
}

std::variant<std::shared_ptr<AXObserver>, AXError> SimAccessibility::createObserver(
    pid_t pid, AXObserverCallback callback) {
    SimModel::Transaction tx(*model_);
    if (!model_->ax.trusted) {
        return AXError::apiDisabled;
    }
    const SimProcessesModel::Process* p = model_->processes.processLocked(pid);
    if (!p || !callback) {
        return AXError::illegalArgument;
    }
    if (p->bundleIdentifier) {
        if (auto fault = model_->ax.observerCreationFaults.find(*p->bundleIdentifier);
            fault != model_->ax.observerCreationFaults.end()) {
            return fault->second;
        }
    }
    auto state = std::make_shared<SimAXTree::AXObserverState>();
    state->pid = pid;
    state->serial = p->serial;
    state->callback = std::move(callback);
    model_->ax.axObservers.push_back(state);
    return std::shared_ptr<AXObserver>(std::make_shared<SimAXObserver>(model_, state));
}

}  // namespace ombrix
