// The read of one app's status items (`MenuBarScanner::readRecords` and `children`).
#include <variant>

#include "menubar/menu_bar_scanner.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The answers that mean nothing is there, as opposed to an app that did not answer.
bool isEmptyAnswer(AXError error) {
    // Only these four errors count as "nothing is there" and give an empty answer. Every other
    // error counts as the app not answering.
    return error == AXError::noValue || error == AXError::notImplemented ||
           error == AXError::attributeUnsupported || error == AXError::invalidUIElement;
}

// A text attribute's value when it is a non-empty string.
std::optional<std::string> text(const AXRead& read) {
    // An error, a value that is not a string, and an empty string all give none, so a record never
    // carries empty text.
    const auto* value = std::get_if<AXRead::Value>(&read.outcome);
    std::optional<std::string> string = value ? value->object.asString() : std::nullopt;
    if (!string || string->empty()) {
        return std::nullopt;
    }
    return string;
}

// Unlike `text`, this keeps a value of any type. The position and size reads reach
// `AXElement::frame` through it.
std::optional<AXObject> object(const AXRead& read) {
    const auto* value = std::get_if<AXRead::Value>(&read.outcome);
    return value ? std::optional<AXObject>(value->object) : std::nullopt;
}

}  // namespace

std::optional<std::vector<AXUIElement>> MenuBarScanner::children(const AXElement& element) {
    AXCopyResult result = element.copy(AXAttribute::children);
    // Success with no value, or with a value that is not an array, gives an empty list rather than
    // none, so only a real error marks the app unresponsive.
    if (result.error == AXError::success) {
        std::optional<AXArray> array = result.value ? result.value->asArray() : std::nullopt;
        return array ? axUIElements(*array) : std::vector<AXUIElement>{};
    }
    if (isEmptyAnswer(result.error)) {
        return std::vector<AXUIElement>{};
    }
    return std::nullopt;
}

MenuBarScanner::BarProbe MenuBarScanner::probeBar(const std::shared_ptr<Accessibility>& accessibility,
                                                  const RunningApp& app) {
    AXUIElement raw = accessibility->createApplication(app.pid);
    // The timeout is set before the first message, so even the probe waits at most `app.timeout`,
    // for example 0.1 s for an app never seen with items.
    accessibility->setMessagingTimeout(raw, app.timeout);
    AXCopyResult barResult = AXElement(accessibility, raw).copy(AXAttribute::extrasMenuBar);
    if (barResult.error != AXError::success) {
        return {isEmptyAnswer(barResult.error) ? std::optional(std::vector<StatusItemRecord>{})
                                               : std::nullopt};
    }
    std::optional<AXUIElement> bar = barResult.value ? barResult.value->asElement() : std::nullopt;
    // A successful answer whose value is not an element counts as an app without an extras bar: an
    // empty list, not an unresponsive app.
    if (!bar) {
        return {std::optional(std::vector<StatusItemRecord>{})};
    }
    return {*bar};
}

std::optional<std::vector<StatusItemRecord>> MenuBarScanner::readRecords(
    const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app) {
    // The budget starts before the probe, so the probe's wait counts against it. If the probe
    // answers after 0.25 s, the bar read has 0.75 s left of `kReadBudget`.
    const Instant start = Runtime::current().clock().now();
    BarProbe probe = probeBar(accessibility, app);
    if (const auto* bar = std::get_if<AXUIElement>(&probe.value)) {
        return readBar(accessibility, app, *bar, start + kReadBudget);
    }
    // Reached only when the probe settled the read on its own: an empty list, or none.
    return std::get<std::optional<std::vector<StatusItemRecord>>>(std::move(probe.value));
}

std::optional<std::vector<StatusItemRecord>> MenuBarScanner::readBar(
    const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app, AXUIElement bar,
    Instant deadline) {
    Clock& clock = Runtime::current().clock();
    auto pastDeadline = [&] { return clock.now() > deadline; };
    // Every element reached from the bar gets the app's timeout before its first message, so each
    // message of the read waits at most that long.
    auto element = [&](AXUIElement raw) {
        accessibility->setMessagingTimeout(raw, app.timeout);
        return AXElement(accessibility, raw);
    };

    // A failed top-level children read ends the whole read as unresponsive. No partial list is
    // ever returned.
    std::optional<std::vector<AXUIElement>> topLevel = children(element(bar));
    if (!topLevel) {
        return std::nullopt;
    }

    std::vector<AXElement> items;
    for (AXUIElement raw : *topLevel) {
        // The deadline is checked only between elements. One child's messages (a role read, or a
        // group's children and its members' roles) can therefore run past the budget.
        if (pastDeadline()) {
            return std::nullopt;
        }
        AXElement child = element(raw);
        // A child whose role cannot be read still counts as an item.
        if (child.string(AXAttribute::role) != std::string(AXRole::group)) {
            items.push_back(child);
            continue;
        }
        std::optional<std::vector<AXUIElement>> members = children(child);
        if (!members) {
            return std::nullopt;
        }
        for (AXUIElement member : *members) {
            AXElement candidate = element(member);
            // Inside a group, only members with the menu-bar-item role are kept. A member whose
            // role cannot be read is dropped.
            if (candidate.string(AXAttribute::role) == std::string(AXRole::menuBarItem)) {
                items.push_back(candidate);
            }
        }
    }

    std::vector<StatusItemRecord> records;
    records.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (pastDeadline()) {
            return std::nullopt;
        }
        // The values are taken below by position 0 to 5, so this list's order must not change.
        auto [reads, error] =
            items[i].read({AXAttribute::identifier, AXAttribute::title, AXAttribute::description,
                           AXAttribute::help, AXAttribute::position, AXAttribute::size});
        // A failed batch read makes the app unresponsive and discards any records already built.
        if (!reads) {
            return std::nullopt;
        }
        StatusItemRecord record;
        record.pid = app.pid;
        record.bundleID = app.bundleID;
        record.appName = app.name;
        record.bundlePath = app.bundlePath;
        // The index is the position in the flattened list, with top-level items and group members
        // together. With the pid, it forms the key that `matchDrawn` and `items` use.
        record.index = static_cast<int64_t>(i);
        record.identifier = text((*reads)[0]);
        record.title = text((*reads)[1]);
        record.descriptionText = text((*reads)[2]);
        record.help = text((*reads)[3]);
        record.frame = AXElement::frame(object((*reads)[4]), object((*reads)[5]));
        record.actions = items[i].actionNames();
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace ombrix
