// What the clock assist reads: the clocks in the menu bar agent's tree, Notification Center's process and
// whether its panel is on screen. Every reading fails soft: what cannot be read gives fewer clocks or
// "not shown", and nothing is logged here.
#include <algorithm>
#include <set>
#include <vector>

#include "menubar/drawn_items_reader.h"
#include "opening/clock_assist.h"

namespace ombrix {

namespace {

// The processes whose elements may be the clock: the menu bar agent, which draws the system's items,
// and Control Center, whose item the clock is.
using ClockOwners = std::set<pid_t>;

// The elements of `list` that belong to one of `owners`. Which process an element belongs to is known
// without a message; asking an app's element costs up to its timeout when the app does not answer, and
// no app's element is the clock, so one app that does not answer never makes a click on the clock late.
std::vector<AXUIElement> ownedBy(const std::shared_ptr<Accessibility>& accessibility,
                                 std::vector<AXUIElement> list, const ClockOwners& owners) {
    std::erase_if(list, [&](AXUIElement element) {
        const std::optional<pid_t> pid = accessibility->pid(element);
        return !pid || !owners.contains(*pid);
    });
    return list;
}

// The candidates of one child of a bar window, its children and then all their children, in order; the
// first that identifies as the clock, with a frame, is that child's clock. Every element asked waits at
// most the walk's own timeout.
std::optional<ClockAssist::Clock> clockUnder(const std::shared_ptr<Accessibility>& accessibility,
                                             AXUIElement child, const ClockOwners& owners) {
    accessibility->setMessagingTimeout(child, ClockAssist::kReadTimeout);
    std::vector<AXUIElement> candidates = ownedBy(accessibility,
                                                  AXElement(accessibility, child)
                                                      .elements(AXAttribute::children)
                                                      .first.value_or(std::vector<AXUIElement>{}),
                                                  owners);
    const size_t direct = candidates.size();
    for (size_t i = 0; i < direct; ++i) {
        accessibility->setMessagingTimeout(candidates[i], ClockAssist::kReadTimeout);
        AXCopyResult grandchildren = accessibility->copyAttributeValue(candidates[i], AXAttribute::children);
        if (grandchildren.error != AXError::success || !grandchildren.value) {
            continue;
        }
        if (std::optional<AXArray> array = grandchildren.value->asArray()) {
            for (AXUIElement element : ownedBy(accessibility, axUIElements(*array), owners)) {
                accessibility->setMessagingTimeout(element, ClockAssist::kReadTimeout);
                candidates.push_back(element);
            }
        }
    }
    for (AXUIElement candidate : candidates) {
        const AXElement element(accessibility, candidate);
        if (element.string(AXAttribute::identifier) != ClockAssist::kClockIdentifier) {
            continue;
        }
        const std::vector<std::optional<AXObject>> values =
            element.values({AXAttribute::position, AXAttribute::size});
        if (std::optional<Rect> frame = AXElement::frame(values[0], values[1])) {
            return ClockAssist::Clock{*frame, element};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ClockAssist::Clock> readClocks(const std::shared_ptr<Accessibility>& accessibility,
                                           const Workspace& workspace) {
    std::vector<ClockAssist::Clock> clocks;
    if (!accessibility->isProcessTrusted()) {
        return clocks;
    }
    const std::optional<pid_t> agent = DrawnItemsReader::menuBarAgentPID(workspace);
    if (!agent) {
        return clocks;
    }
    ClockOwners owners{*agent};
    for (const RunningApplicationRef& app :
         workspace.runningApplications(ClockAssist::kControlCenterBundleID)) {
        if (app) {
            owners.insert(app->processIdentifier());
        }
    }
    const AXUIElement application = accessibility->createApplication(*agent);
    accessibility->setMessagingTimeout(application, ClockAssist::kReadTimeout);
    const std::optional<std::vector<AXUIElement>> windows =
        AXElement(accessibility, application).elements(AXAttribute::windows).first;
    if (!windows) {
        return clocks;
    }
    for (AXUIElement window : *windows) {
        accessibility->setMessagingTimeout(window, ClockAssist::kReadTimeout);
        // "Nothing there", any other error and no value all mean no children.
        AXCopyResult children = accessibility->copyAttributeValue(window, AXAttribute::children);
        if (children.error != AXError::success || !children.value) {
            continue;
        }
        const std::optional<AXArray> array = children.value->asArray();
        if (!array) {
            continue;
        }
        for (AXUIElement child : axUIElements(*array)) {
            if (std::optional<ClockAssist::Clock> clock = clockUnder(accessibility, child, owners)) {
                clocks.push_back(std::move(*clock));
            }
        }
    }
    return clocks;
}

}  // namespace

Task<std::vector<ClockAssist::Clock>> ClockAssist::clocks() {
    co_return co_await queue_->run(
        [accessibility = platform_.accessibility, workspace = platform_.workspace] {
            return readClocks(accessibility, *workspace);
        });
}

std::optional<pid_t> ClockAssist::notificationCenterPID() const {
    const std::vector<RunningApplicationRef> apps =
        platform_.workspace->runningApplications(kNotificationCenterBundleID);
    if (apps.empty() || !apps.front()) {
        return std::nullopt;
    }
    return apps.front()->processIdentifier();
}

bool ClockAssist::isNotificationCenterShown(std::optional<pid_t> pid) const {
    if (!pid) {
        return false;
    }
    const std::optional<PropertyListValue> list =
        platform_.windowList->copyWindowInfoList(WindowListOption::onScreenExcludingDesktop, 0);
    const std::optional<PropertyListArray> entries = list ? list->asArray() : std::nullopt;
    if (!entries) {
        return false;
    }
    std::vector<ClockAssistRules::Window> windows;
    for (const PropertyListValue& entry : *entries) {
        const std::optional<PropertyListDictionary> dictionary = entry.asDictionary();
        if (!dictionary) {
            return false;
        }
        if (std::optional<ClockAssistRules::Window> window = ClockAssistRules::window(*dictionary, *pid)) {
            windows.push_back(*window);
        }
    }
    return ClockAssistRules::isCenterShown(windows, pid);
}

}  // namespace ombrix
