// PanelCoordinator: the one object other subsystems open the panel through. One instance for the life of
// the program, main thread only; the panel's phase lives in its controller.
//
// Built once at start-up from the live panel model (may be none: an empty panel), the theme model (may be
// none: the system look), the menu session monitor, the application's services (`Outside`) and the name
// and icon editor's requests (`AppEditorRequests`), it builds the panel window with the panel's root
// view, the controller, and wires them: the controller's questions come here (the Escape chain, the
// keep-open and click rules) and the model's requests go out (close on an activated cell, the Settings
// hand-off with its request to the editor, hints under the chevron, a new size).
//
// Opening works out where the panel goes (`placement`: under the chevron's button, or under the pointer
// when the button has no usable frame or sits under the camera housing), gives the model the room below
// the bar, rebuilds it and shows the controller at the model's size. A panel that newly opened tells the
// visibility observers `true` and the open observers, and asks for a fresh permission read; a re-show
// of an open panel does none of that. Every close records `lastClose` and tells the visibility observers
// `false` and the close observers. Observers are called on the executor they registered with until
// their subscription ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "panel/app_editor_requests.h"
#include "panel/overflow_panel_controller.h"
#include "panel/panel_view_model.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "platform/status_bar.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/subscription.h"
#include "themes/panel_theme_model.h"

namespace ombrix {

class MenuSessionMonitor;

class PanelCoordinator : public std::enable_shared_from_this<PanelCoordinator> {
public:
    struct LastClose {
        OverflowPanelController::CloseReason reason;
        Instant at;
    };

    struct Placement {
        Rect anchor;
        ScreenInfo screen;
        // The anchor is the chevron button's frame (not a point at the pointer).
        bool isChevron = false;
    };

    // Shows Settings on a tab (none keeps the last one).
    using ShowSettings = std::function<void(std::optional<std::string> tab)>;

    // What the panel needs of the application above it.
    class Outside {
    public:
        virtual ~Outside() = default;
        // The Edit shortcuts of an app without a main menu; whether one handled the key.
        virtual bool editKeyEquivalent(const Event& event) = 0;
        // A fresh read of the Accessibility and Screen Recording permissions, off the main thread.
        virtual void requestPermissionRead() = 0;
        // A short text under the menu bar at `anchor` for `duration`.
        virtual void showRevealHint(const std::string& text, Duration duration, const Rect& anchor) = 0;
    };

    struct Services {
        std::shared_ptr<Windows> windows;
        std::shared_ptr<EventMonitors> eventMonitors;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<Appearance> appearance;
        // May be none: nothing beeps.
        std::shared_ptr<Application> application;
        std::shared_ptr<const ScreenGeometry> geometry;
        OSVersionFlags osVersion;
        pid_t ownPID = 0;
        // May be none: the panel shows no cells and asks for its empty size.
        std::shared_ptr<PanelViewModel> model;
        // May be none: the panel keeps the system look.
        std::shared_ptr<PanelThemeModel> theme;
        // May be none: other apps' menus do not close the panel.
        std::shared_ptr<MenuSessionMonitor> sessions;
        // May be none: no Edit shortcuts, permission reads or hints.
        std::shared_ptr<Outside> outside;
        // May be empty: the hand-off then only closes the panel.
        ShowSettings showSettings;
        // May be none: "Change Icon…" then shows the tab without asking for the editor.
        std::shared_ptr<AppEditorRequests> editorRequests;
        ui::HostingView::Options hosting;
        // May be none: the panel draws no symbols.
        std::shared_ptr<SymbolLibrary> symbols;

        // The platform's part of the services, on the macOS version the program runs on.
        static Services of(const Platform& platform, const OSVersionFlags& flags);
    };

    // An undrawn icon's hint shows this long; an open failure's 60 ms a character, within 4 to 7 s.
    static constexpr Duration kUndrawnHint = seconds(6);
    static constexpr Duration kHintPerCharacter = std::chrono::milliseconds(60);
    static constexpr Duration kShortestHint = seconds(4);
    static constexpr Duration kLongestHint = seconds(7);

    static std::shared_ptr<PanelCoordinator> make(std::shared_ptr<ProgramContext> program, Services services);
    ~PanelCoordinator();
    PanelCoordinator(const PanelCoordinator&) = delete;
    PanelCoordinator& operator=(const PanelCoordinator&) = delete;

    OverflowPanelController& controller() { return *controller_; }
    const OverflowPanelController& controller() const { return *controller_; }
    const std::shared_ptr<PanelViewModel>& model() const { return services_.model; }

    // Opens (or re-places) the panel at `anchor` (none: under the pointer); `byKeyboard` focuses the
    // first cell.
    void open(const StatusBarButton* anchor, bool byKeyboard);
    // Where the panel goes for `anchor`; none only without screens.
    std::optional<Placement> placement(const StatusBarButton* anchor) const;
    // Told by the controller of each close.
    void panelDidClose(OverflowPanelController::CloseReason reason);
    // The Settings hand-off: closes the panel, asks for the editor when the destination is an app's
    // icon, and shows the destination's Settings tab.
    void onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination);
    // Another app's (or this app's own) menu began tracking.
    void menuTrackingBegan(bool isOwn);
    // The hint for a failed open, and for an icon macOS does not draw (`openedApp`: the app itself was
    // opened instead, so nothing beeps).
    void openFailed(const std::string& text);
    void undrawnOpen(const std::string& text, bool openedApp);
    // How long the hint for a failed open with `text` shows.
    static Duration openFailureHintDuration(const std::string& text);

    const std::optional<LastClose>& lastClose() const { return lastClose_; }
    // Set just before `open` to have the panel focus that owner's cell; consumed by the next show.
    std::optional<std::string> pendingFocusOwner;

    [[nodiscard]] Subscription addVisibilityObserver(std::function<void(bool open)> observer,
                                                     Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addOpenObserver(std::function<void()> observer,
                                               Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addCloseObserver(std::function<void()> observer,
                                                Executor executor = Executor::mainLoop());
    // What the last show focused: a keyboard opening, and the owner asked for.
    bool lastShowByKeyboard() const { return lastShowByKeyboard_; }
    const std::optional<std::string>& lastShowFocusOwner() const { return lastShowFocusOwner_; }

private:
    class ControllerOwner;

    PanelCoordinator(std::shared_ptr<ProgramContext> program, Services services);
    void build();
    void showHint(const std::string& text, Duration duration);
    bool panelIsComposing();
    void resize(Size size);
    const StatusBarButton* lastButton() const;

    std::shared_ptr<ProgramContext> program_;
    Services services_;
    std::shared_ptr<ControllerOwner> owner_;
    std::shared_ptr<OverflowPanelController> controller_;
    std::vector<Subscription> observations_;
    HandlerList<void(bool open)> visibilityObservers_;
    HandlerList<void()> openObservers_;
    HandlerList<void()> closeObservers_;
    std::optional<LastClose> lastClose_;
    // The status item whose button anchored the last successful opening, held weakly.
    std::weak_ptr<StatusItem> button_;
    bool lastShowByKeyboard_ = false;
    std::optional<std::string> lastShowFocusOwner_;
};

}  // namespace ombrix
