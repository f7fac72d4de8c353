// What the name and icon editor's popover needs of the running program, filled in here: the editor
// model's services from the object graph, the platform's windows, event monitors and announcer, Full
// Keyboard Access, how the popover's content is hosted, the Edit shortcuts of an app without a main
// menu, and the Settings window (its Safety tab, and whether it is key).
//
// Main thread. Made once per program with the Menu Bar Items tab's maker and handed to every showing; it
// reaches the process and its object graph weakly, so before the graph exists the editor opens nothing, and
// once the process is gone every call does nothing or answers false.
#pragma once

#include <memory>
#include <optional>

#include "personalise/app_editor_popover.h"

namespace ombrix {

struct AppProcess;

class AppEditorOutside final : public AppEditorPopover::Outside {
public:
    explicit AppEditorOutside(std::weak_ptr<AppProcess> process) : process_(std::move(process)) {}

    std::optional<AppEditorModel::Services> editorServices() override;
    std::shared_ptr<Windows> windows() override;
    EventMonitors* eventMonitors() override;
    std::shared_ptr<Announcements> announcements() override;
    bool fullKeyboardAccess() override;
    ui::HostingView::Options hosting() override;
    bool editKeyEquivalent(const Event& event) override;
    void showSafety() override;
    bool isSettingsKey() override;

private:
    std::weak_ptr<AppProcess> process_;
};

}  // namespace ombrix
