// Open panels: the system's file chooser, shown on its own (not attached to a window, so a popover that
// asked for it stays open).
//
// `begin` shows a panel with a message line, the content types it lets the person pick (in order; a type
// the system does not know is left out by the caller), one file at most and no folders, and calls the
// completion once when the panel ends, on the main thread: with the response (`kResponseOK` when the
// person chose a file) and the chosen file's path. The person's Cancel, closing the panel, or `cancel()`
// from code end it with another response and no path. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ombrix {

struct OpenPanelOptions {
    std::string message;
    std::vector<std::string> allowedContentTypes;
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
    bool canChooseFiles = true;

    bool operator==(const OpenPanelOptions&) const = default;
};

class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    // Ends the panel as its Cancel button does; nothing once it has ended.
    virtual void cancel() = 0;
};

class OpenPanels {
public:
    // The response of a panel ended by a choice.
    static constexpr int kResponseOK = 1;
    static constexpr int kResponseCancel = 0;

    using Completion = std::function<void(int response, std::optional<std::string> path)>;

    virtual ~OpenPanels() = default;
    // Whether the system knows the uniform type identifier.
    virtual bool knowsContentType(const std::string& identifier) const = 0;
    // Shows a panel; the caller keeps the returned panel as long as it wants to cancel it.
    virtual std::shared_ptr<OpenPanel> begin(OpenPanelOptions options, Completion completion) = 0;
};

}  // namespace ombrix
