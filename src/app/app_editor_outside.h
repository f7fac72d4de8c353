// What the name and icon editor's popover needs of the running program, filled in here: the editor
// model's services from the object graph, the platform's windows, event monitors and announcer, Full
// Keyboard Access, how the popover's content is hosted, the Edit shortcuts of an app without a main
// menu, and the Settings window (its Safety tab, and whether it is key).
//
// Main thread. Made once per program with the Menu Bar Items tab's maker and handed to every showing; it is
// handed lookups of the object graph's editor services and of the Settings window, so before the graph
// exists the editor opens nothing, and without the window its calls do nothing or answer false.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "personalise/app_editor_popover.h"
#include "platform/platform.h"
#include "ui/symbol_source.h"

namespace ombrix {

class SettingsWindowController;

class AppEditorOutside final : public AppEditorPopover::Outside {
public:
    struct Services {
        Platform platform;
        // What the program's own windows draw symbols with.
        std::shared_ptr<const ui::SymbolSource> symbols;
        // The editor model's services; none until the object graph exists.
        std::function<std::optional<AppEditorModel::Services>()> editorServices;
        // The window the editor hangs from, made after the tab makers.
        std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
    };

    explicit AppEditorOutside(Services services) : services_(std::move(services)) {}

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
    Services services_;
};

}  // namespace ombrix
