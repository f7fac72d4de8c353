/*
 * Simulates the platform's open panels. `begin` records a shown panel in the model's files UI with
 * a new window number and stores its completion; the world's script ends the open panel through
 * `SimOpenPanels::end`, or a panel handle ends it through `cancel`. Only the last listed panel can
 * be open, and each opening takes a new `openGeneration`, so the handle of a panel that was
 * already replaced matches nothing and does nothing. Completions are taken out under the model's
 * transaction and run only after it ends.
 */
#include "sim/sim_open_panels.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The content types the simulated Mac knows: the image types and PDF, plain text, and a few more.
constexpr std::array<std::string_view, 8> kKnownTypes = {
    "public.png",    "public.jpeg",       "public.heic",        "public.tiff",
    "com.adobe.pdf", "public.plain-text", "com.compuserve.gif", "public.image"};

// Ends panel `generation` if it is still the open one; the completion to run, outside the lock.
OpenPanels::Completion endLocked(SimModel& model, uint64_t generation, int response,
                                 std::optional<std::string> path) {
    // Three checks: a panel exists, the last one is still open, and its generation is the one
    // asked for; a stale handle fails the last check.
    SimFilesUIModel& ui = model.filesUI;
    if (ui.panels.empty() || !ui.panels.back().isOpen || ui.openGeneration != generation) {
        return {};
    }
    SimFilesUIModel::ShownPanel& panel = ui.panels.back();
    panel.isOpen = false;
    panel.response = response;
    panel.chosenPath = path;
    // The completion is moved out and cleared, so it runs at most once even if both `end` and
    // `cancel` reach this panel.
    OpenPanels::Completion completion = std::move(ui.openCompletion);
    ui.openCompletion = nullptr;
    if (!completion) {
        return {};
    }
    // The wrapper ignores its own arguments and passes on the response and path recorded here,
    // which is why callers invoke it with 0 and nullopt.
    return [completion = std::move(completion), response, path](int, std::optional<std::string>) {
        completion(response, path);
    };
}

class SimOpenPanel final : public OpenPanel {
public:
    SimOpenPanel(std::shared_ptr<SimModel> model, uint64_t generation)
        : model_(std::move(model)), generation_(generation) {}

    void cancel() override {
        OpenPanels::Completion completion;
        {
            // Cancel ends only the panel this handle opened; if a later panel has replaced it, the
            // generations differ and nothing happens.
            SimModel::Transaction tx(*model_);
            completion = endLocked(*model_, generation_, OpenPanels::kResponseCancel, std::nullopt);
        }
        // The completion runs after the transaction ends, so it may use the model.
        if (completion) {
            completion(0, std::nullopt);
        }
    }

private:
    std::shared_ptr<SimModel> model_;
    uint64_t generation_;
};

}  // namespace

bool SimOpenPanels::knowsContentType(const std::string& identifier) const {
    // Exact match against the eight identifiers listed; no relation between types is worked out,
    // so a type that is not listed is unknown.
    return std::find(kKnownTypes.begin(), kKnownTypes.end(), identifier) != kKnownTypes.end();
}

std::shared_ptr<OpenPanel> SimOpenPanels::begin(OpenPanelOptions options, Completion completion) {
    uint64_t generation = 0;
    OpenPanels::Completion replaced;
    {
        SimModel::Transaction tx(*model_);
        SimFilesUIModel& ui = model_->filesUI;
        // One open panel at a time in this simulation: a new one ends the one before with Cancel.
        if (!ui.panels.empty() && ui.panels.back().isOpen) {
            replaced = endLocked(*model_, ui.openGeneration, kResponseCancel, std::nullopt);
        }
        SimFilesUIModel::ShownPanel shown;
        shown.options = std::move(options);
        // Each shown panel gets its own window number from the model's windows.
        shown.window = model_->windows.newWindowNumberLocked();
        ui.panels.push_back(std::move(shown));
        ui.openCompletion = std::move(completion);
        // Pre-increment gives the new panel a generation one above any earlier one, so stale
        // handles cannot match it.
        generation = ++ui.openGeneration;
    }
    if (replaced) {
        replaced(0, std::nullopt);
    }
    return std::make_shared<SimOpenPanel>(model_, generation);
}

bool SimOpenPanels::end(SimModel& model, std::optional<std::string> path) {
    OpenPanels::Completion completion;
    {
        SimModel::Transaction tx(model);
        SimFilesUIModel& ui = model.filesUI;
        if (ui.panels.empty() || !ui.panels.back().isOpen) {
            return false;
        }
        // A path starting with "~/" becomes a full path under the simulated home before it is
        // recorded and passed on.
        if (path) {
            *path = model.expandedHome(*path);
        }
        // No path means Cancel: `end` with nullopt reports the same response as a panel's own
        // `cancel`.
        const int response = path ? kResponseOK : kResponseCancel;
        completion = endLocked(model, ui.openGeneration, response, std::move(path));
    }
    if (completion) {
        completion(0, std::nullopt);
    }
    return true;
}

}  // namespace ombrix
