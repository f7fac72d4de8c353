/*
 * Implements the simulated save panels over the model's files UI record. `begin` closes any open
 * panel, appends a new shown panel with a fresh window number and stores its completion. `end`,
 * called from the world's script, turns a folder into a path, marks the panel closed and hands
 * back the stored completion. Both change the record inside a model transaction and run
 * completions only after it is released. `endLocked` wraps the stored completion so that it always
 * receives the response and path chosen when the panel ended, whatever arguments the caller
 * passes.
 */
#include "sim/sim_save_panels.h"

#include <filesystem>
#include <system_error>

#include "sim/sim_model.h"

namespace ombrix {

namespace {

// Ends the open panel, if any; the completion to run once the lock is released.
SavePanels::Completion endLocked(SimModel& model, std::optional<std::string> path) {
    SimFilesUIModel& ui = model.filesUI;
    // Only the last shown panel can be open, since `begin` closes the previous one before
    // appending a new one.
    if (ui.savePanels.empty() || !ui.savePanels.back().isOpen) {
        return {};
    }
    SimFilesUIModel::ShownSavePanel& panel = ui.savePanels.back();
    panel.isOpen = false;
    panel.savedPath = path;
    // The completion is moved out and the slot is cleared, so one panel's completion runs at most
    // once.
    SavePanels::Completion completion = std::move(ui.saveCompletion);
    ui.saveCompletion = nullptr;
    if (!completion) {
        return {};
    }
    const int response = path ? SavePanels::kResponseOK : SavePanels::kResponseCancel;
    // The wrapper ignores its own arguments. That is why callers pass `kResponseCancel` and no
    // path as placeholders, and the captured response is what arrives: OK with the path when one
    // was given.
    return [completion = std::move(completion), response, path = std::move(path)](
               int, std::optional<std::string>) { completion(response, path); };
}

}  // namespace

void SimSavePanels::begin(SavePanelOptions options, Completion completion) {
    Completion replaced;
    {
        SimModel::Transaction tx(*model_);
        replaced = endLocked(*model_, std::nullopt);
        SimFilesUIModel::ShownSavePanel shown;
        shown.options = std::move(options);
        shown.window = model_->windows.newWindowNumberLocked();
        model_->filesUI.savePanels.push_back(std::move(shown));
        model_->filesUI.saveCompletion = std::move(completion);
    }
    if (replaced) {
        // The replaced panel ended with no path, so its completion receives Cancel. It runs after
        // the transaction ends so that it may call back into the model.
        replaced(kResponseCancel, std::nullopt);
    }
}

bool SimSavePanels::end(SimModel& model, const std::optional<std::string>& folder) {
    Completion completion;
    {
        SimModel::Transaction tx(model);
        SimFilesUIModel& ui = model.filesUI;
        if (ui.savePanels.empty() || !ui.savePanels.back().isOpen) {
            return false;
        }
        std::optional<std::string> path;
        if (folder) {
            std::string place = *folder;
            // A home-relative folder is expanded: with home "/Users/p", "~/Documents" becomes
            // "/Users/p/Documents", and "~" alone becomes the home itself.
            if (place == "~" || place.starts_with("~/")) {
                place = model.home.string() + place.substr(1);
            }
            // Trailing slashes are trimmed, but a lone "/" is kept: "/Users/p/Docs//" becomes
            // "/Users/p/Docs".
            while (place.size() > 1 && place.back() == '/') {
                place.pop_back();
            }
            path = place + "/" + ui.savePanels.back().options.suggestedName;
            // The person picked the folder in the panel, or made it there: it exists once the panel ends.
            const std::string home = model.home.string();
            // Only folders inside the home are created, at their host location. A failure to
            // create one is ignored, and the panel still reports the path.
            if (place == home || place.starts_with(home + "/")) {
                std::error_code error;
                std::filesystem::create_directories(model.hostPath(place), error);
            }
        }
        completion = endLocked(model, std::move(path));
    }
    if (completion) {
        completion(kResponseCancel, std::nullopt);
    }
    return true;
}

}  // namespace ombrix
