/*
 * Builds the Settings window lazily and keeps its selected tab, toolbar highlight, title and
 * stored last tab in step. The constructor seeds the shared SettingsSelection from the stored tab,
 * and the first call to window(), show or select builds the AgentWindow, hosting view, window
 * observers and toolbar. select is the one path that changes the tab, for outside calls and
 * toolbar clicks alike. Each callback handed to the window captures only a weak pointer to the
 * controller and does nothing once it is gone.
 */
#include "settings/settings_window_controller.h"

#include "runtime/log.h"
#include "runtime/task.h"
#include "settings/settings_root_view.h"

namespace ombrix {

namespace {

Logger windowLog() {
    return Logger("com.velmorn.ombrix", "settings");
}

// The tab "ox.settings.lastTab" names, when it names one the toolbar lists.
std::optional<SettingsTab> storedTab(const UserDefaults& defaults) {
    // A missing key, text that is no tab's raw value, or a tab the toolbar does not list all give
    // none, and the constructor then opens on general.
    const std::optional<std::string> raw = defaults.string(SettingsWindowController::kLastTabKey);
    if (!raw) {
        return std::nullopt;
    }
    const std::optional<SettingsTab> tab = SettingsTab::fromRawValue(*raw);
    const auto& tabs = SettingsWindowController::toolbarTabs();
    if (!tab || std::find(tabs.begin(), tabs.end(), *tab) == tabs.end()) {
        return std::nullopt;
    }
    return tab;
}

// The strong reference is dropped before the await, so the suspended coroutine holds only the
// refresh task and not the login item; a login item already gone means nothing is refreshed.
Task<void> refreshLogin(std::weak_ptr<LaunchAtLogin> weak) {
    if (auto launchAtLogin = weak.lock()) {
        Task<void> refresh = launchAtLogin->refresh();
        launchAtLogin.reset();
        co_await std::move(refresh);
    }
}

}  // namespace

std::shared_ptr<SettingsWindowController> SettingsWindowController::make(Services services) {
    // Built with new because the constructor is private and std::make_shared cannot reach it; the
    // object must be owned by a shared_ptr, or weak_from_this in makeWindow gives an empty pointer
    // and every window callback does nothing.
    return std::shared_ptr<SettingsWindowController>(new SettingsWindowController(std::move(services)));
}

// services_ is declared before selection_, so it is already moved in when storedTab reads it;
// services.defaults must not be null.
SettingsWindowController::SettingsWindowController(Services services)
    : services_(std::move(services)),
      selection_(std::make_shared<SettingsSelection>(storedTab(*services_.defaults).value_or(Tab::general))) {
}

const std::vector<SettingsTab>& SettingsWindowController::toolbarTabs() {
    static const std::vector<SettingsTab> kTabs(SettingsTab::allCases().begin(),
                                                SettingsTab::allCases().end());
    return kTabs;
}

std::shared_ptr<Window> SettingsWindowController::window() {
    if (!window_) {
        makeWindow();
    }
    return window_->window();
}

bool SettingsWindowController::isKey() const {
    return window_ && window_->window() && window_->window()->isKeyWindow();
}

void SettingsWindowController::makeWindow() {
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    // Key equivalents go to the hosting view; the handler returns false once the controller is
    // gone, and also before hosting_ is set a few lines below.
    window_ = std::make_unique<AgentWindow>(
        *services_.windows, Rect(0, 0, kContentSize.width, kContentSize.height), kStyleMask,
        services_.outside, [weak](const Event& event) {
            auto self = weak.lock();
            return self && self->hosting_ && self->hosting_->performKeyEquivalent(event);
        });
    const std::shared_ptr<Window>& window = window_->window();
    window->setContentMinSize(kContentSize);
    window->setCollectionBehavior(kCollectionBehavior);
    window->setToolbarStyle(ToolbarStyle::preference);

    hosting_ = std::make_unique<ui::HostingView>(SettingsRootView{selection_, services_.tabViews}, window,
                                                 services_.hosting);
    window->setContentSize(kContentSize);
    becameKey_ = window->observe(WindowNotification::didBecomeKey, [weak] {
        if (auto self = weak.lock()) {
            self->windowDidBecomeKey();
        }
    });
    willClose_ = window->observe(WindowNotification::willClose, [weak] {
        if (auto self = weak.lock()) {
            self->windowWillClose();
        }
    });

    Toolbar toolbar;
    toolbar.identifier = kToolbarIdentifier;
    toolbar.displayMode = ToolbarDisplayMode::iconAndLabel;
    toolbar.allowsUserCustomization = false;
    toolbar.autosavesConfiguration = false;
    // Flexible spaces pass through with no label or symbol, and an identifier toolbarItem does not
    // know is dropped, so only tabs and spaces reach the toolbar.
    for (const std::string& identifier : toolbarDefaultItemIdentifiers()) {
        if (identifier == Toolbar::kFlexibleSpace) {
            toolbar.items.push_back(ToolbarItem{identifier, "", ""});
        } else if (std::optional<ToolbarItem> item = toolbarItem(identifier)) {
            toolbar.items.push_back(std::move(*item));
        }
    }
    toolbar.selectableIdentifiers = toolbarSelectableItemIdentifiers();
    window->setToolbar(std::move(toolbar), [weak](const std::string& identifier) {
        if (auto self = weak.lock()) {
            self->toolbarTabClicked(identifier);
        }
    });

    // window_ is already set here, so the window() call inside select returns it instead of
    // building a second window.
    select(selection_->tab());

    if (!window->setFrameAutosaveName(kFrameAutosaveName)) {
        window->center();
    }
}

// select runs first, so a given tab is applied, and the window built, before the login refresh,
// activation and permission watcher start; a miniaturised window is restored before it is made
// key.
void SettingsWindowController::show(std::optional<Tab> tab) {
    if (tab) {
        select(*tab);
    }
    refreshLoginStatus();
    services_.application->activate();
    const std::shared_ptr<Window> shown = window();
    selection_->setWindowOpen(true);
    services_.outside->setPermissionWatcher(true);
    if (shown->isMiniaturized()) {
        shown->deminiaturize();
    }
    shown->makeKeyAndOrderFront();
    windowLog().debug("settings window shown on {}", selection_->tab().rawValue());
}

void SettingsWindowController::select(Tab tab) {
    const auto& tabs = toolbarTabs();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) {
        tab = Tab::general;
    }
    // Only a real change cancels an open image chooser and updates the selection; the highlight,
    // title and stored key are written on every call. For example, select(panel) from general sets
    // "panel" as highlight and stored value and the localised "Panel" as title.
    if (tab != selection_->tab()) {
        if (services_.outside->isImageChooserOpen()) {
            services_.outside->cancelImageChooser();
        }
        selection_->setTab(tab);
    }
    const std::shared_ptr<Window> shown = window();
    shown->setSelectedToolbarItemIdentifier(tab.rawValue());
    shown->setTitle(tab.title());
    services_.defaults->set(kLastTabKey, tab.rawValue());
}

std::optional<ToolbarItem> SettingsWindowController::toolbarItem(const std::string& identifier) const {
    const std::optional<Tab> tab = Tab::fromRawValue(identifier);
    if (!tab) {
        return std::nullopt;
    }
    return ToolbarItem{tab->rawValue(), tab->title(), tab->symbolName()};
}

std::vector<std::string> SettingsWindowController::toolbarDefaultItemIdentifiers() const {
    // With the seven tabs this gives nine identifiers: a flexible space, the tabs in toolbar
    // order, then a flexible space.
    std::vector<std::string> identifiers{Toolbar::kFlexibleSpace};
    for (const Tab& tab : toolbarTabs()) {
        identifiers.push_back(tab.rawValue());
    }
    identifiers.push_back(Toolbar::kFlexibleSpace);
    return identifiers;
}

std::vector<std::string> SettingsWindowController::toolbarAllowedItemIdentifiers() const {
    return toolbarDefaultItemIdentifiers();
}

std::vector<std::string> SettingsWindowController::toolbarSelectableItemIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const Tab& tab : toolbarTabs()) {
        identifiers.push_back(tab.rawValue());
    }
    return identifiers;
}

void SettingsWindowController::toolbarTabClicked(const std::string& identifier) {
    if (const std::optional<Tab> tab = Tab::fromRawValue(identifier)) {
        select(*tab);
    }
}

void SettingsWindowController::windowDidBecomeKey() {
    refreshLoginStatus();
    services_.outside->requestPermissionRead();
}

// window_ is kept, so the next show reuses the same window; this undoes what show turned on,
// clearing the open flag and stopping the permission watcher.
void SettingsWindowController::windowWillClose() {
    if (services_.outside->isImageChooserOpen()) {
        services_.outside->cancelImageChooser();
    }
    selection_->setWindowOpen(false);
    services_.outside->setPermissionWatcher(false);
}

void SettingsWindowController::refreshLoginStatus() {
    spawn(refreshLogin(services_.launchAtLogin));
}

}  // namespace ombrix
