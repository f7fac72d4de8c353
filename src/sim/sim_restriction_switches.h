// How the simulated macOS 27 restriction framework misbehaves, and how long it takes: the switches
// tests and scenarios set through `SimWorld::setRestrictionSwitches`. The defaults are a framework that
// is present, well formed and answers every activation after `completionDelay`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/restriction_framework.h"
#include "runtime/clock.h"

namespace ombrix {

struct SimRestrictionSwitches {
    // How an activation's completion comes.
    enum class Completion {
        onTime,  // after `completionDelay`
        late,    // after `lateDelay`, past the program's time limit
        never,   // not at all
    };

    // The image cannot be loaded; the loader's text (none: it gives no text).
    bool frameworkMissing = false;
    std::optional<std::string> loaderError{"image not found"};
    // A class the image lacks ("MBAssessmentModeConfiguration" or "MBAssessmentModeAssertion").
    std::optional<std::string> missingClass;
    // Methods whose type encodings differ from the real ones: by class and selector, the encoding each
    // has (none: the method is missing).
    struct Encoding {
        std::string className;
        std::string selector;
        std::optional<std::string> encoding;
        bool operator==(const Encoding&) const = default;
    };
    std::vector<Encoding> changedEncodings;
    // Initializers that return nil.
    bool nilConfiguration = false;
    bool nilAssertion = false;
    // Exceptions raised by methods, by selector ("init", "invalidate", ...).
    std::map<std::string, FrameworkException> exceptions;
    // Completions carry an error with this description.
    std::optional<std::string> completionError;
    Completion completion = Completion::onTime;

    Duration completionDelay = milliseconds(50);
    Duration lateDelay = milliseconds(3500);
    // After an assertion ends, the agent redraws what it hid this much later.
    Duration redrawDelay = milliseconds(300);
    // An app that a newer restriction allows, after an older one held it back, is drawn this much later:
    // at the pace the agent redraws once a restriction ends, so that with the completion it is drawn well
    // within the half second a program waits for an icon it just let show.
    Duration allowedDrawDelay = milliseconds(300);
    // Apps drawn on their own terms, by lower-cased bundle identifier: after this delay once allowed
    // (a late drawer), or (none) never, not even while nothing restricts the bar.
    std::map<std::string, std::optional<Duration>> drawDelays;

    bool operator==(const SimRestrictionSwitches&) const = default;
};

// A live restriction as a report shows it.
struct SimAssertionView {
    uint64_t id = 0;
    std::vector<int64_t> systemItems;
    std::vector<std::string> bundleIdentifiers;

    bool operator==(const SimAssertionView&) const = default;
};

// An open process activity as a report shows it.
struct SimActivityView {
    uint64_t token = 0;
    uint64_t options = 0;
    std::string reason;

    bool operator==(const SimActivityView&) const = default;
};

}  // namespace ombrix
