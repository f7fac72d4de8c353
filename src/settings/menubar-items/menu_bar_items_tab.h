// The Menu Bar Items tab of the Settings window: the app list and the System Items list over one
// `AppHidingListModel`, an introduction per macOS version, why changes wait while hiding is paused,
// Refresh Icons, and the policy for new apps.
//
// The model is made from the object graph: when the tab comes on screen if the graph exists, else by a
// task of the tab that tries again every 0.25 s on the continuous clock until the model exists or the tab
// goes away. Until then the tab shows "Ombrix is starting…" while the graph is missing, and nothing in
// the moment before the model comes. The model lives as long as the tab's view state.
//
// A refresh of the icons runs to its end even when the tab goes away: its task holds the section's view
// state and the capture coordinator weakly, never the view. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hiding/controller/hiding_controller.h"
#include "personalise/app_editor_handoff.h"
#include "personalise/app_editor_popover.h"
#include "pictures/capture_coordinator.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "settings/menubar-items/system_items_section.h"
#include "settings/settings_outside.h"
#include "settings/settings_window_controller.h"
#include "settings/tab_model_loader.h"
#include "ui/scroll_position.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

// What the tab reaches of the running program besides its model.
struct MenuBarItemsTabServices {
    // A new model over the object graph; none while the graph does not exist.
    std::function<std::shared_ptr<AppHidingListModel>()> makeModel;
    // Whether the object graph exists.
    std::function<bool()> hasEnvironment;
    // The graph's hiding controller; none while the graph does not exist.
    std::function<std::shared_ptr<HidingController>()> hiding;
    // The permission center's observed reading of Screen Recording.
    std::function<bool()> isScreenCaptureGranted;
    // The graph's capture coordinator; none while the graph does not exist.
    std::function<std::weak_ptr<CaptureCoordinator>()> captures;
    std::shared_ptr<SettingsOutside> outside;
    std::weak_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<const MenuBarItemsLinks> links;
    // The panel's hand-off to the name and icon editor; none runs no hand-off and shows no caption.
    std::shared_ptr<AppEditorHandoff> editorHandoff;
    // The name and icon editor; none offers no editor and runs no hand-off.
    std::shared_ptr<AppEditorPopover> editorPopover;
    // What the name and icon editor needs of the running program; none offers no editor.
    std::shared_ptr<AppEditorPopover::Outside> editorOutside;
};

// Shown while hiding is paused for a reason other than having nothing to hide.
struct HidingPausedSection {
    std::shared_ptr<const MenuBarItemsTabServices> services;

    ui::View body() const;
};

struct RefreshIconsSection {
    static constexpr double kSpacing = 12;
    static constexpr double kLineSpacing = 4;
    static constexpr double kReasonSpacing = 8;

    std::shared_ptr<AppHidingListModel> model;
    std::shared_ptr<const MenuBarItemsTabServices> services;
    ui::State<bool> isRefreshing{false};
    ui::State<std::optional<int>> updatedCount{std::nullopt};

    // Why the button is disabled, when it is.
    static std::optional<std::string> disabledReason(bool screenRecording, bool hasHiddenIcons);
    static std::string description(const OSVersionFlags& flags);
    static std::string resultText(int updated);
    // Starts a refresh unless one runs.
    void refresh() const;
    static Task<void> run(ui::State<bool> isRefreshing, ui::State<std::optional<int>> updatedCount,
                          std::weak_ptr<CaptureCoordinator> captures);

    ui::View body() const;
};

namespace MenuBarItemsSettingsView {

struct Tab {
    static constexpr Duration kRetryInterval = TabModelLoader::kRetryInterval;
    static constexpr double kIntroSpacing = 12;
    static constexpr double kIntroSymbolSize = 26;

    std::shared_ptr<const MenuBarItemsTabServices> services;
    ui::State<std::shared_ptr<AppHidingListModel>> model{nullptr};
    // Where the form stands; the editor's hand-off scrolls it to an app's row.
    ui::State<ui::ScrollPosition> scrollPosition{};

    static std::string introText(const AppHidingListModel& model);

    // Makes the model when there is none and the graph exists.
    void ensureModel() const;
    // Tries again every `kRetryInterval` until the model exists or the task is cancelled.
    static Task<void> awaitModel(Tab view);

    ui::View body() const;
};

}  // namespace MenuBarItemsSettingsView

}  // namespace ombrix
