// OverflowPanel: the window of the panel: a borderless, non-activating panel at status-window level that
// opens under the chevron without taking the keyboard or the app in front away, yet becomes key so the
// panel's keyboard navigation and text fields work. It hosts the panel's views, draws the resolved theme
// behind them (`ThemedBackdrop`) and a 1 pt outline over them, all masked to the same rounded corners.
//
// Main thread. Built once by the panel controller and kept for the life of the program; the controller
// orders it front and out. Themes arrive at any time, also while it is hidden. The outline takes no
// clicks (they reach the content) and its colour follows the system appearance. The views draw in the
// window's appearance (the theme's forced one, else the system's), with the system's contrast and motion
// settings, and follow each change of them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menubar/os_version_flags.h"
#include "panel/panel_outline_view.h"
#include "platform/appearance.h"
#include "platform/event.h"
#include "platform/symbol_library.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "themes/panel_theme_resolved.h"
#include "themes/themed_backdrop.h"
#include "ui/hosting_view.h"
#include "ui/symbol_source.h"
#include "ui/view.h"

namespace ombrix {

class OverflowPanel {
public:
    // The Edit shortcuts of an app without a main menu (cut, copy, paste, select all, undo, redo); true
    // when one handled the key.
    using EditKeyEquivalent = std::function<bool(const Event&)>;

    struct Services {
        std::shared_ptr<Windows> windows;
        // May be none: the outline takes the light appearance and nothing reduces motion.
        std::shared_ptr<Appearance> appearance;
        OSVersionFlags osVersion;
        // May be empty: the panel then handles no Edit shortcut of its own.
        EditKeyEquivalent editKeyEquivalent;
        ui::HostingView::Options hosting;
        // May be none: the views draw no symbols, unless `hosting` names a source of its own.
        std::shared_ptr<SymbolLibrary> symbols;
    };

    static constexpr double kCornerRadius = 16;
    static constexpr uint64_t kStyle =
        WindowStyleMask::nonactivatingPanel | WindowStyleMask::fullSizeContentView;
    // Move to the active Space, transient, ignores cycle, full-screen auxiliary.
    static constexpr uint64_t kCollectionBehavior = 0x14A;
    static constexpr const char* kAccessibilityLabelKey = "Hidden menu bar items";

    OverflowPanel(Services services, ui::View content);
    OverflowPanel(const OverflowPanel&) = delete;
    OverflowPanel& operator=(const OverflowPanel&) = delete;
    // The window may outlive the panel: its events stop reaching the panel here.
    ~OverflowPanel();

    Window& window() { return *window_; }
    const Window& window() const { return *window_; }
    const std::shared_ptr<Window>& sharedWindow() const { return window_; }
    ui::HostingView& content() { return *content_; }
    ThemedBackdrop& backdrop() { return *backdrop_; }

    // Whether the window is key capable (it is) and may become main (it may not).
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return false; }

    // A key equivalent the views did not take: the Edit shortcuts; whether one handled it.
    bool performKeyEquivalent(const Event& event);

    // Forces the theme's content appearance (only on a change), shows the outline when the theme asks,
    // and hands the theme to the backdrop.
    void applyTheme(const PanelTheme::Resolved& theme);

    bool isOutlineHidden() const { return outline_->isHidden(); }
    // The appearance the outline's separator colour is drawn in: the window's own, else the system's.
    AppearanceName outlineAppearance() const;
    // How often the outline was marked for redrawing (a theme change or a system appearance change).
    int64_t outlineRedraws() const { return outlineRedraws_; }

private:
    void handle(const Event& event);
    // The views' colour scheme, contrast and motion, from the window's appearance and the system's
    // display options; the views update only when one of them changed.
    void updateEnvironment();

    Services services_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<ThemedBackdrop> backdrop_;
    std::unique_ptr<ui::HostingView> content_;
    std::shared_ptr<PanelOutlineView> outline_;
    int64_t outlineRedraws_ = 0;
    Subscription appearanceObservation_;
    Subscription displayOptionsObservation_;
    std::unique_ptr<ui::SymbolSource> symbolSource_;
};

}  // namespace ombrix
