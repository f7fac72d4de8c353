// The simulated Mac's open panels: each shown panel is listed in the world's record and drawn as a
// window of the program's with its message line; the world's script ends the open one with a chosen
// file or with Cancel. Main thread, like the panels of macOS.
#pragma once

#include <memory>

#include "platform/open_panels.h"

namespace ombrix {

class SimModel;

class SimOpenPanels final : public OpenPanels {
public:
    explicit SimOpenPanels(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    bool knowsContentType(const std::string& identifier) const override;
    std::shared_ptr<OpenPanel> begin(OpenPanelOptions options, Completion completion) override;

    // Ends the open panel: with OK and `path` (a path in the home may start with "~/"), or with Cancel
    // when none. False when no panel is open. The completion runs on the calling thread.
    static bool end(SimModel& model, std::optional<std::string> path);

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
