// Save panels: the system's chooser of a place and name for a file the program writes, shown on its own
// (not as a sheet of a window).
//
// `begin` shows a panel that offers the suggested name, lets the person save only the given content types
// and, when allowed, make folders; it calls the completion once when the panel ends, on the main thread:
// with `kResponseOK` and the chosen file's path, or with another response and no path when the person
// cancels or closes it. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ombrix {

struct SavePanelOptions {
    std::vector<std::string> allowedContentTypes;
    bool canCreateDirectories = false;
    std::string suggestedName;

    bool operator==(const SavePanelOptions&) const = default;
};

class SavePanels {
public:
    static constexpr int kResponseOK = 1;
    static constexpr int kResponseCancel = 0;

    using Completion = std::function<void(int response, std::optional<std::string> path)>;

    virtual ~SavePanels() = default;
    virtual void begin(SavePanelOptions options, Completion completion) = 0;
};

}  // namespace ombrix
