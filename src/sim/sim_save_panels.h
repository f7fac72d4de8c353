// The simulated Mac's save panels: each shown panel is listed in the world's record with its options; the
// world's script ends the open one by saving under the suggested name in a folder, or with Cancel. One
// panel is open at a time: a new one ends the one before with Cancel. Main thread, like the panels of
// macOS.
#pragma once

#include <memory>

#include "platform/save_panels.h"

namespace ombrix {

class SimModel;

class SimSavePanels final : public SavePanels {
public:
    explicit SimSavePanels(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    void begin(SavePanelOptions options, Completion completion) override;

    // Ends the open panel: with OK and the suggested name in `folder` (a folder in the home may start
    // with "~"; one there is made if missing, as the person may do in the panel), or with Cancel when none.
    // False when no panel is open. The completion runs on the calling thread.
    static bool end(SimModel& model, const std::optional<std::string>& folder);

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
