/*
 * Gives tests one handle on a simulated Mac. It owns a shared `SimModel`, starts it and applies
 * the scenario's System Settings when built, and `platform()` lazily builds the full set of
 * simulated platform services, all sharing that model. Nearly every other method opens a
 * `SimModel::Transaction` (the model's lock), then reads or changes one part of the model:
 * processes, status items, input, windows, accessibility faults, hot keys, files, disk or
 * pasteboard. Changes that alter what is on screen end with `notifications.changedLocked()`, which
 * `generation()` and `observeChanges` expose. Appearance setters first update the `SimAppearance`
 * service through `platform()`, outside the lock, then mirror into the model under it.
 */
#include "sim/sim_world.h"

#include <cmath>
#include <csignal>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/unicode.h"
#include "sim/sim_accessibility.h"
#include "sim/sim_announcements.h"
#include "sim/sim_appearance.h"
#include "sim/sim_application.h"
#include "sim/sim_bundles.h"
#include "sim/sim_child_processes.h"
#include "sim/sim_code_signatures.h"
#include "sim/sim_color_panel.h"
#include "sim/sim_device_objects.h"
#include "sim/sim_displays.h"
#include "sim/sim_distributed_notifications.h"
#include "sim/sim_event_monitors.h"
#include "sim/sim_file_manager.h"
#include "sim/sim_file_system.h"
#include "sim/sim_haptic_feedback_performer.h"
#include "sim/sim_hid_state.h"
#include "sim/sim_hot_keys.h"
#include "sim/sim_image_sources.h"
#include "sim/sim_input_method.h"
#include "sim/sim_key_layout.h"
#include "sim/sim_keyboard_layouts.h"
#include "sim/sim_login_items.h"
#include "sim/sim_login_session.h"
#include "sim/sim_menus.h"
#include "sim/sim_model.h"
#include "sim/sim_open_panels.h"
#include "sim/sim_operating_system.h"
#include "sim/sim_pasteboard.h"
#include "sim/sim_pdf_documents.h"
#include "sim/sim_permissions.h"
#include "sim/sim_power_sources.h"
#include "sim/sim_preferences_domains.h"
#include "sim/sim_private_window_server.h"
#include "sim/sim_process_activities.h"
#include "sim/sim_process_log.h"
#include "sim/sim_processes.h"
#include "sim/sim_quartz_events.h"
#include "sim/sim_restriction_framework.h"
#include "sim/sim_save_panels.h"
#include "sim/sim_screen_capture.h"
#include "sim/sim_screens.h"
#include "sim/sim_software_update.h"
#include "sim/sim_status_bar.h"
#include "sim/sim_symbol_library.h"
#include "sim/sim_symbolic_hot_keys.h"
#include "sim/sim_window_list.h"
#include "sim/sim_windows.h"
#include "sim/sim_workspace.h"

namespace ombrix {

// Builds the world with a direct `new` and wraps it in a shared pointer; the scenario and storage
// path are moved on into the model.
std::shared_ptr<SimWorld> SimWorld::make(SimScenario scenario, std::filesystem::path storage) {
    return std::shared_ptr<SimWorld>(new SimWorld(std::move(scenario), std::move(storage)));
}

SimWorld::SimWorld(SimScenario scenario, std::filesystem::path storage)
    : model_(std::make_shared<SimModel>(std::move(scenario), std::move(storage))) {
    // The model is started before any setting is applied, because applying them goes through
    // `platform()` and through transactions on the running model.
    model_->start();
    // The person's choices in System Settings hold from the start: the app's appearance and the bar's,
    // the accent colour and the accessibility options.
    SimSystemSettings settings = model_->scenario.systemSettings;
    settings.languages.reset();  // the model starts with them
    // A world builder gives the appearance alone; the light one is where the Mac starts.
    settings.appearance.reset();
    // Only an appearance other than aqua is applied, so a scenario left at the light appearance
    // leaves `settings.appearance` unset.
    if (model_->scenario.appearance != AppearanceName::aqua) {
        settings.appearance = model_->scenario.appearance;
    }
    // With nothing left to apply, `applySystemSettings` is skipped entirely and the constructor
    // never builds the platform services.
    if (!settings.empty()) {
        applySystemSettings(settings);
    }
}

SimWorld::~SimWorld() = default;

Platform SimWorld::platform() {
    // `std::call_once` builds the services once, even when several threads call at the same time.
    // Every later call returns a copy of `platform_` that shares the same service objects, so
    // state kept inside a service (such as the appearance) is seen by every holder.
    std::call_once(platformOnce_, [this] {
        platform_.operatingSystem = std::make_shared<SimOperatingSystem>(model_);
        platform_.application = std::make_shared<SimApplication>(model_);
        platform_.bundles = std::make_shared<SimBundles>(model_);
        platform_.codeSignatures = std::make_shared<SimCodeSignatures>(model_);
        platform_.workspace = std::make_shared<SimWorkspace>(model_);
        platform_.displays = std::make_shared<SimDisplays>(model_);
        platform_.screens = std::make_shared<SimScreens>(model_);
        platform_.statusBar = std::make_shared<SimStatusBar>(model_);
        platform_.windowList = std::make_shared<SimWindowList>(model_);
        platform_.accessibility = std::make_shared<SimAccessibility>(model_);
        platform_.preferencesDomains = std::make_shared<SimPreferencesDomains>(model_);
        platform_.distributedNotifications = std::make_shared<SimDistributedNotificationCenter>(model_);
        platform_.permissions = std::make_shared<SimPermissions>(model_);
        platform_.screenCapture = std::make_shared<SimScreenCapture>(model_);
        platform_.processes = std::make_shared<SimProcesses>(model_);
        platform_.fileSystem = std::make_shared<SimFileSystem>(model_);
        // The symbol library depends only on the OS version, not on the model's state.
        platform_.symbols = std::make_shared<SimSymbolLibrary>(model_->version);
        // The appearance keeps its own state instead of the model's, which is why the appearance
        // setters below reach it through `platform()`.
        platform_.appearance = std::make_shared<SimAppearance>();
        // The program's standard defaults are the model's own defaults object, not a new one, so
        // `setDomainValue` and the program see the same values.
        platform_.standardDefaults = model_->notifications.ownDefaults;
        platform_.restrictionFramework = std::make_shared<SimRestrictionFramework>(model_);
        platform_.processActivities = std::make_shared<SimProcessActivities>(model_);
        // One class serves both device services; only the `SimDeviceService` argument tells audio
        // and camera apart.
        platform_.audioObjects = std::make_shared<SimDeviceObjects>(model_, SimDeviceService::audio);
        platform_.mediaIOObjects = std::make_shared<SimDeviceObjects>(model_, SimDeviceService::camera);
        platform_.hotKeys = std::make_shared<SimHotKeys>(model_);
        platform_.fileManager = std::make_shared<SimFileManager>(model_);
        platform_.windows = std::make_shared<SimWindows>(model_);
        platform_.menus = std::make_shared<SimMenus>(model_);
        platform_.eventMonitors = std::make_shared<SimEventMonitors>(model_);
        platform_.hidState = std::make_shared<SimHIDState>(model_);
        platform_.privateWindowServer = std::make_shared<SimPrivateWindowServer>(model_);
        // Built without the model, so nothing the model does reaches it.
        platform_.loginSession = std::make_shared<SimLoginSession>();
        platform_.pasteboard = std::make_shared<SimPasteboard>(model_);
        platform_.inputMethod = std::make_shared<SimInputMethod>();
        platform_.announcements = std::make_shared<SimAnnouncements>(model_);
        platform_.haptics = std::make_shared<SimHapticFeedbackPerformer>(model_);
        platform_.quartzEvents = std::make_shared<SimQuartzEvents>(model_);
        platform_.powerSources = std::make_shared<SimPowerSources>(model_);
        platform_.loginItems = std::make_shared<SimLoginItems>(model_);
        platform_.symbolicHotKeys = std::make_shared<SimSymbolicHotKeys>(model_);
        platform_.keyboardLayouts = std::make_shared<SimKeyboardLayouts>(model_);
        platform_.openPanels = std::make_shared<SimOpenPanels>(model_);
        platform_.imageSources = std::make_shared<SimImageSources>(model_);
        platform_.pdfDocuments = std::make_shared<SimPdfDocuments>();
        platform_.softwareUpdate = std::make_shared<SimSoftwareUpdate>(model_);
        platform_.childProcesses = std::make_shared<SimChildProcesses>(model_);
        platform_.processLog = std::make_shared<SimProcessLog>(model_);
        platform_.savePanels = std::make_shared<SimSavePanels>(model_);
        platform_.colorPanel = std::make_shared<SimColorPanel>();
    });
    return platform_;
}

// Read without a transaction; the reference stays valid as long as this world holds the model.
const std::filesystem::path& SimWorld::home() const {
    return model_->home;
}

OSVersion SimWorld::version() const {
    return model_->version;
}

// ---- Processes

std::optional<pid_t> SimWorld::launch(const std::string& key) {
    // Looks the key up as a bundle identifier first. Only when no app has that identifier does it
    // try names, so an identifier match wins over an earlier app whose name equals the key.
    const SimAppSpec* spec = nullptr;
    for (const SimAppSpec& app : model_->scenario.apps) {
        if (app.bundleIdentifier == key) {
            spec = &app;
            break;
        }
    }
    if (!spec) {
        for (const SimAppSpec& app : model_->scenario.apps) {
            if (app.name == key) {
                spec = &app;
                break;
            }
        }
    }
    // A key that names no scenario app launches nothing and takes no lock.
    if (!spec) {
        return std::nullopt;
    }
    SimModel::Transaction tx(*model_);
    // Launching an app that runs already activates it, as opening it again does.
    for (const auto& [serial, p] : model_->processes.list) {
        // A running process counts as this app only when both its identifier and its name match
        // and the identifier is set. An app without a bundle identifier therefore never matches
        // and is launched again on each call.
        if (p.bundleIdentifier == spec->bundleIdentifier && p.name == spec->name && p.bundleIdentifier) {
            return p.pid;
        }
    }
    // An app counts as a system one when its identifier starts with "com.apple.".
    bool isSystem = spec->bundleIdentifier && spec->bundleIdentifier->starts_with("com.apple.");
    return model_->processes.launchLocked(*spec, isSystem, true);
}

// Skips both the scenario lookup and the running check, and never marks the app as a system one.
std::optional<pid_t> SimWorld::launch(SimAppSpec app) {
    SimModel::Transaction tx(*model_);
    return model_->processes.launchLocked(app, false, true);
}

bool SimWorld::quit(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.quitLocked(pid);
}

bool SimWorld::quit(const std::string& key) {
    SimModel::Transaction tx(*model_);
    // False when no process matches the key, as well as when quitting it fails.
    SimProcessesModel::Process* p = model_->processes.findProcessLocked(key);
    return p && model_->processes.quitLocked(p->pid);
}

bool SimWorld::activate(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->processes.activateLocked(pid);
}

pid_t SimWorld::ownPID() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.ownPID;
}

std::optional<pid_t> SimWorld::pidOf(const std::string& key) const {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Process* p = model_->processes.findProcessLocked(key);
    return p ? std::optional<pid_t>(p->pid) : std::nullopt;
}

std::vector<SimProcessView> SimWorld::processes() const {
    SimModel::Transaction tx(*model_);
    std::vector<SimProcessView> views;
    for (const auto& [serial, p] : model_->processes.list) {
        views.push_back(SimProcessView{p.pid, p.bundleIdentifier, p.name, p.bundlePath, p.executablePath,
                                       p.kind, p.launchDate, p.isSystem, p.isOwn});
    }
    return views;
}

void SimWorld::sendSignal(pid_t pid, int signal) {
    SimModel::Transaction tx(*model_);
    // A signal to another process only matters when it is one of the four termination signals: it
    // quits that process. Any other signal is ignored.
    if (pid != model_->processes.ownPID) {
        // Another process ends on a termination signal.
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL) {
            model_->processes.quitLocked(pid);
        }
        return;
    }
    // Once the program's own process has ended, every signal to it is ignored.
    if (model_->processes.ownEnded) {
        return;
    }
    bool handled = false;
    // SIGKILL cannot be caught, so it bypasses any handler the program installed. For example,
    // SIGTERM with a handler is posted to the handler and the process keeps running, while SIGKILL
    // ends it even with a handler installed.
    if (signal != SIGKILL && model_->notifications.handledSignals.contains(signal)) {
        handled = true;
        model_->notifications.postSignalLocked(signal);
    }
    // Without a handler the default action of a termination signal ends the process.
    if (!handled && (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL)) {
        model_->processes.endOwnProcessLocked();
    }
}

// ---- Status items

std::optional<SimItemID> SimWorld::findItem(pid_t owner, const std::string& key) const {
    SimModel::Transaction tx(*model_);
    // Two passes over the owner's items: an item whose autosave name equals the key wins over
    // another whose identifier equals it, whatever their order.
    std::vector<const SimStatusItemsModel::Item*> owned = model_->items.itemsOfLocked(owner);
    for (const SimStatusItemsModel::Item* item : owned) {
        if (item->autosaveName == key) {
            return item->id;
        }
    }
    for (const SimStatusItemsModel::Item* item : owned) {
        if (item->identifier == key) {
            return item->id;
        }
    }
    return std::nullopt;
}

bool SimWorld::setItemLength(SimItemID id, double length) {
    SimModel::Transaction tx(*model_);
    SimStatusItemsModel::Item* item = model_->items.itemLocked(id);
    // Lengths that are NaN or infinite are refused, and the item keeps its length.
    if (!item || !std::isfinite(length)) {
        return false;
    }
    // Any negative length selects variable length. For example, -1 becomes
    // `SimItemSpec::kVariableLength` and 0 stays a zero length.
    item->length = length < 0 ? SimItemSpec::kVariableLength : length;
    // The bar is laid out again before observers are told, so a reader woken by the change sees
    // the new frames.
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    return true;
}

bool SimWorld::setItemTitle(SimItemID id, std::string title) {
    SimModel::Transaction tx(*model_);
    SimStatusItemsModel::Item* item = model_->items.itemLocked(id);
    if (!item) {
        return false;
    }
    item->title = std::move(title);
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    return true;
}

std::optional<SimItemID> SimWorld::addStatusItem(pid_t owner, const SimItemSpec& item) {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Process* process = model_->processes.processLocked(owner);
    if (!process) {
        return std::nullopt;
    }
    // macOS places a new item at the left end of the bar's items, where the bar draws it at once.
    const SimItemID id = model_->items.addItemLocked(owner, item, process->isSystem, std::nullopt);
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    return id;
}

bool SimWorld::setItemVisible(SimItemID id, bool visible) {
    SimModel::Transaction tx(*model_);
    SimStatusItemsModel::Item* item = model_->items.itemLocked(id);
    if (!item) {
        return false;
    }
    item->visible = visible;
    model_->items.relayoutLocked();
    model_->notifications.changedLocked();
    return true;
}

// ---- Pointer, mouse, keys

void SimWorld::movePointer(Point to) {
    SimModel::Transaction tx(*model_);
    model_->input.movePointerLocked(to);
    model_->notifications.changedLocked();
}

void SimWorld::mouseDown(SimMouseButton button) {
    SimModel::Transaction tx(*model_);
    model_->input.mouseDownLocked(button);
}

void SimWorld::mouseUp(SimMouseButton button) {
    SimModel::Transaction tx(*model_);
    model_->input.mouseUpLocked(button);
}

void SimWorld::click(Point at, SimMouseButton button) {
    // All three steps run under one transaction and end with a single change notice, so observers
    // never see the button held down in between.
    SimModel::Transaction tx(*model_);
    model_->input.movePointerLocked(at);
    model_->input.mouseDownLocked(button);
    model_->input.mouseUpLocked(button);
    model_->notifications.changedLocked();
}

void SimWorld::commandDrag(Point from, Point to) {
    SimModel::Transaction tx(*model_);
    // The held modifiers are saved and restored after the drag, so Command is held only for the
    // drag and any modifiers the test holds survive it.
    uint64_t held = model_->input.modifierFlags;
    model_->input.modifierFlags |= SimModifier::command;
    model_->input.movePointerLocked(from);
    model_->input.mouseDownLocked(SimMouseButton::left);
    model_->input.movePointerLocked(to);
    model_->input.mouseUpLocked(SimMouseButton::left);
    model_->input.modifierFlags = held;
    model_->notifications.changedLocked();
}

void SimWorld::setModifierFlags(uint64_t flags) {
    SimModel::Transaction tx(*model_);
    model_->input.setModifierFlagsLocked(flags);
}

void SimWorld::keyDown(uint16_t keyCode, uint64_t modifiers) {
    SimModel::Transaction tx(*model_);
    // A registered global hot key takes the press before any window sees it.
    if (model_->hotKeys.pressLocked(keyCode, modifiers | model_->input.modifierFlags)) {
        return;
    }
    model_->input.keyDownLocked(keyCode, modifiers);
}

bool SimWorld::typeText(const std::string& text) {
    {
        // This check has a transaction of its own that ends before typing starts. Each `keyDown`
        // below opens a fresh transaction, so the lock is released between characters.
        SimModel::Transaction tx(*model_);
        // While one of the program's menus is open the keys go to it, for type-select.
        if (!model_->ownWindows.key && !model_->ownMenus.open) {
            return false;
        }
    }
    // Characters are whole user-perceived characters, not bytes, so a multi-byte letter is handled
    // as one.
    for (std::string_view character : unicode::characters(text)) {
        // A line feed is typed with Return, as a person would.
        const std::string typed = character == "\n" ? std::string("\r") : std::string(character);
        // `keyFor` gives the key code and whether Shift is needed; a character typed by one key
        // press is sent that way.
        if (const auto key = SimKeyLayout::keyFor(typed)) {
            keyDown(key->first, key->second ? SimModifier::shift : 0);
            continue;
        }
        // A letter with one accent a dead key makes: the dead key, then the letter.
        const std::string decomposed = unicode::nfd(typed);
        const std::vector<char32_t> parts = unicode::scalars(decomposed);
        if (parts.size() == 2) {
            const auto deadKey = SimInputMethod::deadKeyFor(parts[1]);
            // This is the byte length of the combining mark in UTF-8: two bytes below U+0800,
            // three otherwise. For "e" plus U+0301 (three bytes in all), removing two bytes leaves
            // "e" as the base letter to look up.
            const std::size_t markLength = parts[1] < 0x800 ? 2 : 3;
            const auto base = SimKeyLayout::keyFor(decomposed.substr(0, decomposed.size() - markLength));
            if (deadKey && base) {
                keyDown(*deadKey, SimModifier::option);
                keyDown(base->first, base->second ? SimModifier::shift : 0);
                continue;
            }
        }
        // A character with no key, or no dead-key route, is delivered to the key window directly
        // as text, with key code 0 and the held modifiers.
        SimModel::Transaction tx(*model_);
        model_->ownWindows.keyDownLocked(0, model_->input.modifierFlags, typed, typed);
    }
    return true;
}

void SimWorld::scrollWheel(double deltaX, double deltaY, EventPhase phase, EventPhase momentumPhase,
                           bool precise) {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.scrollWheelLocked(deltaX, deltaY, phase, momentumPhase, precise);
}

void SimWorld::dragFiles(std::vector<std::string> fileURLs, Point to) {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.dragFilesLocked(std::move(fileURLs), to);
    model_->notifications.changedLocked();
}

void SimWorld::endFileDrag(bool drop) {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.endFileDragLocked(drop);
}

// ---- The program's own menus

bool SimWorld::chooseMenuItem(const std::string& title) {
    SimModel::Transaction tx(*model_);
    return model_->ownMenus.chooseLocked(title);
}

bool SimWorld::chooseMenuItem(const std::string& title, uint64_t modifiers) {
    SimModel::Transaction tx(*model_);
    return model_->ownMenus.chooseLocked(title, modifiers);
}

bool SimWorld::dismissMenu() {
    SimModel::Transaction tx(*model_);
    // False when none of the program's menus is open; otherwise the open menu is closed without
    // choosing an item.
    if (!model_->ownMenus.open) {
        return false;
    }
    model_->ownMenus.closeLocked(nullptr);
    return true;
}

// ---- The program's application object

void SimWorld::launchOwnApplication() {
    // Goes through `platform()`, so the services are built here if nothing built them yet; the
    // cast relies on `platform()` having made a `SimApplication`.
    auto app = std::static_pointer_cast<SimApplication>(platform().application);
    app->finishLaunching();
}

void SimWorld::reopenOwnApplication() {
    auto app = std::static_pointer_cast<SimApplication>(platform().application);
    app->reopen();
}

bool SimWorld::ownProcessEnded() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.ownEnded;
}

std::optional<int> SimWorld::ownExitStatus() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.ownExitStatus;
}

std::optional<pid_t> SimWorld::relaunchOwnProcess() {
    SimModel::Transaction tx(*model_);
    std::optional<pid_t> pid = model_->processes.relaunchOwnLocked();
    // A failed relaunch leaves the item numbering and the generation as they were.
    if (pid) {
        // Each process's status bar names its unnamed items afresh.
        model_->items.nextOwnItemIndex = 0;
        model_->notifications.changedLocked();
    }
    return pid;
}

bool SimWorld::takeOwnOpenedAgain() {
    SimModel::Transaction tx(*model_);
    // Reads the flag and clears it, so a second call returns false until the program is opened
    // again.
    return std::exchange(model_->processes.ownOpenedAgain, false);
}

std::vector<std::string> SimWorld::sentActions() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.sentActions;
}

// ---- Appearance and display settings

void SimWorld::setEffectiveAppearance(AppearanceName appearance) {
    // The appearance service is updated first, without the lock; the bar appearance in the model
    // follows under it.
    std::static_pointer_cast<SimAppearance>(platform().appearance)->setEffectiveAppearance(appearance);
    SimModel::Transaction tx(*model_);
    // Setting the same appearance twice notifies the bar's handlers and observers only once.
    if (model_->items.barAppearance != appearance) {
        // The bar follows the system's appearance, and the buttons in it with it.
        model_->items.barAppearance = appearance;
        model_->items.barAppearanceHandlers.notify();
        model_->notifications.changedLocked();
    }
}

void SimWorld::applySystemSettings(const SimSystemSettings& settings) {
    // Settings are applied in a fixed order: languages, appearance, accent colour, then display
    // options. Each setting left unset is skipped.
    if (settings.languages) {
        SimModel::Transaction tx(*model_);
        model_->preferredLanguages = *settings.languages;
        model_->notifications.changedLocked();
    }
    if (settings.appearance) {
        setEffectiveAppearance(*settings.appearance);
    }
    if (settings.accentColor) {
        // An accent colour that `accentColors` cannot resolve changes nothing.
        if (std::optional<SimAccentColors> colors = SimSystemSettings::accentColors(*settings.accentColor)) {
            setAccentColors(*colors);
        }
    }
    auto appearance = std::static_pointer_cast<SimAppearance>(platform().appearance);
    // Always runs, even when the settings carry no display options: the current options from the
    // appearance service are passed through `appliedTo` and set again. The model only notifies
    // when contrast or transparency actually changes.
    setAccessibilityDisplayOptions(settings.appliedTo(appearance->displayOptions()));
}

std::vector<std::string> SimWorld::preferredLanguages() const {
    SimModel::Transaction tx(*model_);
    return model_->preferredLanguages;
}

std::string SimWorld::ownLocalization() const {
    // The program's bundle holds English, its development language, and Turkish.
    static const std::vector<std::string> kOwnLocalizations{"en", "tr"};
    // `preferredLanguages` opens its own transaction, so this method must not be called while the
    // lock is held here.
    return SimSystemSettings::chosenLocalization(preferredLanguages(), kOwnLocalizations);
}

void SimWorld::setAccessibilityDisplayOptions(const AccessibilityDisplayOptions& options) {
    std::static_pointer_cast<SimAppearance>(platform().appearance)->setDisplayOptions(options);
    SimModel::Transaction tx(*model_);
    // Only contrast and transparency are mirrored into the window model, which draws menus by
    // them; every other option lives only in the appearance service.
    if (model_->windows.increasedContrast != options.increaseContrast ||
        model_->windows.reducedTransparency != options.reduceTransparency) {
        model_->windows.increasedContrast = options.increaseContrast;
        model_->windows.reducedTransparency = options.reduceTransparency;
        model_->notifications.changedLocked();
    }
}

void SimWorld::setAccentColors(const std::array<std::optional<Rgba8>, 4>& colors) {
    std::static_pointer_cast<SimAppearance>(platform().appearance)->setAccentColors(colors);
    SimModel::Transaction tx(*model_);
    // Observers are told only when the colours actually differ from those held.
    if (model_->windows.accentColors != colors) {
        model_->windows.accentColors = colors;
        model_->notifications.changedLocked();
    }
}

void SimWorld::setScrollerStyle(ScrollerStyle style) {
    // Changes only the appearance service; the model and the generation stay as they are.
    std::static_pointer_cast<SimAppearance>(platform().appearance)->setScrollerStyle(style);
}

void SimWorld::setSystemColorConversionFails(bool fails) {
    std::static_pointer_cast<SimAppearance>(platform().appearance)->setSystemColorConversionFails(fails);
}

// ---- Domains

void SimWorld::setDomainValue(const std::string& domain, const std::string& key,
                              std::optional<PropertyListValue> value, bool currentHost) {
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        // Only fetching the defaults object happens under the lock; the set or removal runs after
        // the transaction has ended.
        defaults = model_->notifications.domainLocked(domain, currentHost);
    }
    // An absent value removes the key instead of storing an empty one.
    if (value) {
        defaults->set(key, std::move(*value));
    } else {
        defaults->remove(key);
    }
}

std::optional<PropertyListValue> SimWorld::domainValue(const std::string& domain, const std::string& key,
                                                       bool currentHost) const {
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        defaults = model_->notifications.domainLocked(domain, currentHost);
    }
    return defaults->object(key);
}

// ---- Permissions and records

bool SimWorld::setAccessibility(pid_t pid, SimAccessibilitySpec accessibility) {
    SimModel::Transaction tx(*model_);
    SimProcessesModel::Process* process = model_->processes.processLocked(pid);
    // False for a pid with no process, and nothing is stored.
    if (!process) {
        return false;
    }
    // An app's responsiveness changes with what it is doing; nothing on screen changes with it.
    process->accessibility = std::move(accessibility);
    return true;
}

void SimWorld::setWrapperFault(SimItemID item, const std::string& attribute, std::optional<AXError> error,
                               int answersFirst) {
    SimModel::Transaction tx(*model_);
    if (error) {
        // A fault is keyed by item and attribute, so each attribute of an item fails on its own.
        // An absent error clears the fault.
        model_->ax.wrapperFaults[{item, attribute}] = SimAXTree::WrapperFault{*error, answersFirst};
    } else {
        model_->ax.wrapperFaults.erase({item, attribute});
    }
}

void SimWorld::setWrapperOffset(SimItemID item, Point offset) {
    SimModel::Transaction tx(*model_);
    // A zero offset is stored as no entry at all, so "no offset" and "offset (0, 0)" are one
    // state.
    if (offset.x == 0 && offset.y == 0) {
        model_->ax.wrapperOffsets.erase(item);
    } else {
        model_->ax.wrapperOffsets[item] = offset;
    }
}

void SimWorld::setOverflowButtonFrame(std::optional<Rect> frame) {
    SimModel::Transaction tx(*model_);
    model_->ax.overflowButtonFrame = frame;
}

void SimWorld::setItemInOverflow(SimItemID item, bool inOverflow) {
    SimModel::Transaction tx(*model_);
    if (inOverflow) {
        model_->ax.overflowed.insert(item);
    } else {
        model_->ax.overflowed.erase(item);
    }
    // The agent's layout is announced as changed on every call, even when the item was already in,
    // or already out of, the overflow.
    model_->ax.agentLayoutChangedLocked();
}

void SimWorld::setWrapperWidth(SimItemID item, std::optional<double> width) {
    SimModel::Transaction tx(*model_);
    if (width) {
        model_->ax.wrapperWidths[item] = *width;
    } else {
        model_->ax.wrapperWidths.erase(item);
    }
    model_->ax.agentLayoutChangedLocked();
}

void SimWorld::setObserverCreationFault(const std::string& bundleIdentifier, std::optional<AXError> error) {
    SimModel::Transaction tx(*model_);
    if (error) {
        model_->ax.observerCreationFaults[bundleIdentifier] = *error;
    } else {
        model_->ax.observerCreationFaults.erase(bundleIdentifier);
    }
}

void SimWorld::setNotificationRefusal(const std::string& bundleIdentifier, bool onWindows,
                                      const std::string& notification, std::optional<AXError> error) {
    SimModel::Transaction tx(*model_);
    if (error) {
        // Refusals are keyed by app identifier, by whether the notification is asked for on
        // windows, and by its name; an absent error lifts the refusal.
        model_->ax.notificationRefusals[{bundleIdentifier, onWindows, notification}] = *error;
    } else {
        model_->ax.notificationRefusals.erase({bundleIdentifier, onWindows, notification});
    }
}

void SimWorld::setNewItemSettleDelay(Duration delay) {
    SimModel::Transaction tx(*model_);
    // Read by `unsettledOffsetLocked`: a zero delay means a new item is in its place at once.
    model_->windows.newItemSettleDelay = delay;
}

void SimWorld::setBarNeverSettles(bool neverSettles) {
    SimModel::Transaction tx(*model_);
    model_->windows.barNeverSettles = neverSettles;
}

void SimWorld::setResizeSettleDelay(Duration delay) {
    SimModel::Transaction tx(*model_);
    model_->windows.resizeSettleDelay = delay;
}

void SimWorld::setAccessibilityTrusted(bool trusted) {
    SimModel::Transaction tx(*model_);
    model_->ax.trusted = trusted;
}

void SimWorld::setScreenCaptureAllowed(bool allowed) {
    SimModel::Transaction tx(*model_);
    model_->windows.screenCaptureAllowed = allowed;
}

void SimWorld::setPostEventAllowed(bool allowed) {
    SimModel::Transaction tx(*model_);
    model_->input.postEventAllowed = allowed;
}

// ---- Faults of the window server

void SimWorld::setWindowListFault(SimWindowListFault fault) {
    SimModel::Transaction tx(*model_);
    model_->windows.listFault = fault;
}

void SimWorld::setWindowKeyFault(const std::string& key, SimWindowKeyFault fault,
                                 std::optional<SimWindowNumber> window) {
    SimModel::Transaction tx(*model_);
    // At most one fault is kept per key and scope, where an absent window means every entry. For
    // example, a fault on "kCGWindowName" for every entry and another for window 7 coexist, and
    // setting the every-entry one again replaces it.
    std::erase_if(model_->windows.keyFaults,
                  [&](const SimWindowsModel::KeyFault& f) { return f.key == key && f.window == window; });
    // A replaced fault moves to the end of the list rather than keeping its old place.
    model_->windows.keyFaults.push_back(SimWindowsModel::KeyFault{key, fault, window});
}

void SimWorld::clearWindowKeyFaults() {
    SimModel::Transaction tx(*model_);
    model_->windows.keyFaults.clear();
}

void SimWorld::setDisplayListFault(SimDisplayListFault fault) {
    SimModel::Transaction tx(*model_);
    model_->displays.listFault = fault;
}

void SimWorld::setWindowListReadTime(Duration duration) {
    SimModel::Transaction tx(*model_);
    model_->windows.windowListReadTime = duration;
}

void SimWorld::setNotificationCenterSlide(Duration open, Duration close) {
    SimModel::Transaction tx(*model_);
    // Each delay governs its own direction: how long the panel takes to slide in after opening,
    // and how long to slide out after closing.
    model_->windows.centerOpenDelay = open;
    model_->windows.centerCloseDelay = close;
}

void SimWorld::setClockIgnoresClicks(bool ignores) {
    SimModel::Transaction tx(*model_);
    model_->windows.clockIgnoresClicks = ignores;
}

int SimWorld::accessibilityPromptCount() const {
    SimModel::Transaction tx(*model_);
    return model_->ax.promptCount;
}

void SimWorld::setScreenCaptureSwitches(SimScreenCaptureSwitches switches) {
    SimModel::Transaction tx(*model_);
    model_->windows.captureSwitches = std::move(switches);
}

SimScreenCaptureSwitches SimWorld::screenCaptureSwitches() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.captureSwitches;
}

int SimWorld::shareableContentFetches() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.contentFetches;
}

std::vector<SimScreenshotRecord> SimWorld::screenshots() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.screenshots;
}

void SimWorld::setRecordsKept(std::size_t kept) {
    SimModel::Transaction tx(*model_);
    // This cap applies to every record list that `appendKeepingLatest` trims, such as opened URLs
    // and items revealed in the Finder.
    model_->recordsKept = kept;
}

void SimWorld::setUpdateCheckError(std::optional<std::string> description) {
    SimModel::Transaction tx(*model_);
    model_->softwareUpdate.checkError = std::move(description);
}

std::vector<SimPromptRecord> SimWorld::prompts() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.prompts;
}

bool SimWorld::answerAlert(const std::string& button) {
    SimModel::Transaction tx(*model_);
    return model_->windows.answerAlertLocked(button);
}

int SimWorld::screenCapturePromptCount() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.screenCapturePromptCount;
}

std::vector<std::string> SimWorld::openedURLs() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.openedURLs;
}

std::vector<std::vector<std::string>> SimWorld::revealedInFinder() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.revealedInFinder;
}

void SimWorld::refuseURL(const std::string& url) {
    SimModel::Transaction tx(*model_);
    model_->processes.refusedURLs.insert(url);
}

std::vector<SimAppOpen> SimWorld::appOpens() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.appOpens;
}

int SimWorld::workspaceIconReads(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    const auto found = model_->processes.iconReads.find(path);
    // A path whose icon was never asked for reads as zero rather than being added to the map.
    return found == model_->processes.iconReads.end() ? 0 : found->second;
}

int SimWorld::genericApplicationIconReads() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.genericIconReads;
}

void SimWorld::refuseAppOpen(const std::string& path) {
    SimModel::Transaction tx(*model_);
    // Paths are resolved before they are stored, so a refusal matches however the path is spelled
    // when the app is later opened.
    model_->processes.refusedAppPaths.insert(SimProcessesModel::resolvedBundlePath(path));
}

void SimWorld::setAppOpenTime(Duration time) {
    SimModel::Transaction tx(*model_);
    model_->processes.appOpenTime = time;
}

int SimWorld::ownActivationRequests() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.activations;
}

int SimWorld::beepCount() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.beeps;
}

int SimWorld::characterPaletteOrders() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.characterPaletteOrders;
}

bool SimWorld::pickFromCharacterPalette(const std::string& text) {
    SimModel::Transaction tx(*model_);
    // Picking only works once the program has ordered the palette at least once; the count is
    // never reset here, so one order allows any number of picks.
    if (model_->processes.characterPaletteOrders == 0) {
        return false;
    }
    return model_->ownWindows.insertTextLocked(text);
}

void SimWorld::postDistributedNotification(const std::string& name) {
    SimModel::Transaction tx(*model_);
    model_->notifications.postDistributedLocked(name);
}

void SimWorld::postWorkspaceNotification(WorkspaceNotification notification) {
    SimModel::Transaction tx(*model_);
    model_->notifications.notifyWorkspaceLocked(notification, nullptr);
}

// ---- The screen

SimScreenState SimWorld::screen() const {
    SimModel::Transaction tx(*model_);
    return model_->screenLocked();
}

SimScreenState SimModel::screenLocked() const {
    // Builds a snapshot by value from the whole model; the caller must hold the lock, as
    // `screen()` does.
    const SimModel& m = *this;
    SimScreenState s;
    s.version = m.version;
    s.barIsDark = isDark(m.items.barAppearance);
    // Menus, the program's and every app's, are drawn in the system's appearance.
    s.menusAreDark = isDark(m.items.barAppearance);
    s.increasedContrast = m.windows.increasedContrast;
    s.reducedTransparency = m.windows.reducedTransparency;
    s.accentColors = m.windows.accentColors;
    const SimProcessesModel::Process* front = m.processes.frontLocked();
    // The display at index 0 is the main one; menu titles are gathered only for displays that show
    // a menu bar, in display order.
    for (size_t i = 0; i < m.displays.list.size(); ++i) {
        const SimDisplaysModel::Display& d = m.displays.list[i];
        SimDisplayView v;
        v.displayID = d.id;
        v.bounds = d.bounds;
        v.scale = d.scale;
        v.notch = m.displays.notchLocked(d);
        v.hasMenuBar = m.displays.displayHasMenuBarLocked(i);
        v.menuBarHeight = m.displays.menuBarHeightLocked(d);
        v.isMain = i == 0;
        v.desktopPicture = d.desktopImage;
        v.desktopOptions = d.desktopImageOptions;
        s.displays.push_back(v);
        if (v.hasMenuBar) {
            for (SimMenuTitleView& t : m.displays.menuTitlesLocked(d, front)) {
                s.menus.push_back(std::move(t));
            }
        }
    }
    s.frontApp = m.processes.frontPID;
    // The clock text is computed once and used both as the title of the item with fixed rank 0 and
    // as `clockText`, so the two always agree.
    std::string clockText = m.items.clockTextLocked();
    for (const auto& [id, item] : m.items.all) {
        const SimProcessesModel::Process* owner = m.processes.processLocked(item.owner);
        SimStatusItemView v;
        v.id = id;
        v.ownerPID = item.owner;
        // An item whose owner has ended gets an empty owner name and no bundle identifier.
        v.ownerName = owner ? owner->name : std::string();
        v.ownerBundleIdentifier = owner ? owner->bundleIdentifier : std::nullopt;
        v.autosaveName = item.autosaveName;
        v.identifier = item.identifier;
        v.title = item.fixedRank == 0 ? clockText : item.title;
        v.picture = item.picture;
        v.length = item.length;
        // An item counts as visible only when it is both marked visible and laid out.
        v.isVisible = item.visible && item.isLaidOut;
        v.isSystem = item.isSystem;
        v.isOwn = item.isOwn;
        v.frame = item.frame;
        // An item held back by a restriction reads as off screen, even when it is laid out on
        // screen.
        v.isOnScreen = item.visible && item.isOnScreen && !m.restriction.withholdsLocked(item);
        v.windowNumber = item.window;
        v.windowOwnerPID = m.items.windowOwnerLocked(item);
        v.isHighlighted = item.highlighted;
        v.preferredPosition = item.preferredPosition;
        // Overlays without a picture are left out of the view.
        for (const auto& overlay : item.overlays) {
            if (overlay->picture) {
                v.overlays.push_back(overlay->picture);
            }
        }
        s.items.push_back(std::move(v));
    }
    // The stable sort orders items left to right by frame; items with the same left edge keep the
    // order of `items.all`.
    std::stable_sort(s.items.begin(), s.items.end(),
                     [](const SimStatusItemView& a, const SimStatusItemView& b) {
                         return a.frame.minX() < b.frame.minX();
                     });
    // Windows are listed front to back.
    s.windows = m.windows.windowsLocked();
    s.pointer = m.input.pointer;
    s.pressedButtons = m.input.pressedButtons;
    s.modifierFlags = m.input.modifierFlags;
    s.date = m.notifications.clock().date();
    s.clockText = clockText;
    return s;
}

uint64_t SimWorld::generation() const {
    SimModel::Transaction tx(*model_);
    return model_->notifications.generation;
}

Subscription SimWorld::observeChanges(std::function<void()> observer) {
    // Adding an observer takes no transaction; each `changedLocked` notice reaches it.
    return model_->notifications.changeHandlers.add(std::move(observer));
}

// ---- Global hot keys

void SimWorld::holdHotKeyInAnotherApp(uint32_t keyCode, uint32_t carbonModifiers, bool exclusive) {
    SimModel::Transaction tx(*model_);
    // Each call adds one more holding with a fixed owner name; nothing here removes or replaces
    // earlier holdings.
    model_->hotKeys.foreign.push_back(
        SimHotKeysModel::ForeignHolding{keyCode, carbonModifiers, exclusive, std::nullopt, "another app"});
}

void SimWorld::setHotKeyHandlerInstallStatus(int32_t status) {
    SimModel::Transaction tx(*model_);
    model_->hotKeys.installStatus = status;
}

int SimWorld::hotKeyPressesDelivered() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.deliveredPresses;
}

void SimWorld::refuseHotKey(uint32_t keyCode, uint32_t carbonModifiers, std::optional<int32_t> status) {
    SimModel::Transaction tx(*model_);
    // A status makes registering that key and modifier combination fail with it; an absent status
    // lifts the refusal.
    if (status) {
        model_->hotKeys.refusals[{keyCode, carbonModifiers}] = *status;
    } else {
        model_->hotKeys.refusals.erase({keyCode, carbonModifiers});
    }
}

int SimWorld::hotKeyRegistrationCalls() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.registrationCalls;
}

std::map<std::string, int> SimWorld::hotKeyPressesTakenByOtherApps() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.foreignPresses;
}

void SimWorld::setSymbolicHotKeys(int32_t status, std::optional<PropertyListValue> hotKeys) {
    SimModel::Transaction tx(*model_);
    model_->hotKeys.symbolicStatus = status;
    model_->hotKeys.symbolicHotKeys = std::move(hotKeys);
}

bool SimWorld::symbolicHotKeysDisabled() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.hotKeysDisabledLocked();
}

int SimWorld::symbolicHotKeyModePushes() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.modePushes;
}

int SimWorld::symbolicHotKeyModePops() const {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.modePops;
}

bool SimWorld::setKeyboardLayout(const std::string& name) {
    // The name is checked before the lock is taken, and an unknown layout leaves the current one
    // in place.
    if (!SimKeyboardLayouts::isLayout(name)) {
        return false;
    }
    SimModel::Transaction tx(*model_);
    model_->hotKeys.keyboardLayout = name;
    return true;
}

// ---- Files on the simulated disk

bool SimWorld::fileExists(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.existsLocked(path);
}

void SimWorld::placeItem(const std::string& path) {
    SimModel::Transaction tx(*model_);
    // The path is resolved before it is stored, so later lookups by any spelling of it match.
    model_->fileManager.looseItems.insert(SimProcessesModel::resolvedBundlePath(path));
}

void SimWorld::setExtendedAttribute(const std::string& path, const std::string& name, bool present,
                                    bool wholeTree) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.setAttributeLocked(path, name, present, wholeTree);
}

std::vector<std::string> SimWorld::itemsWithExtendedAttribute(const std::string& path,
                                                              const std::string& name) const {
    SimModel::Transaction tx(*model_);
    std::vector<std::string> items;
    std::vector<std::string> tree = model_->fileManager.contentsDeeplyLocked(path);
    // The folder itself is checked first, then its deep contents, and matches come back in that
    // order.
    tree.insert(tree.begin(), SimProcessesModel::resolvedBundlePath(path));
    for (const std::string& item : tree) {
        if (auto found = model_->fileManager.attributes.find(item);
            found != model_->fileManager.attributes.end() && found->second.contains(name)) {
            items.push_back(item);
        }
    }
    return items;
}

void SimWorld::setCopyFailure(std::optional<int> errorCode) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.copyFailure = errorCode;
}

void SimWorld::setHasApplicationSupport(bool has) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.hasApplicationSupport = has;
}

void SimWorld::placeFolder(const std::string& path, uint32_t owner, int permissions) {
    SimModel::Transaction tx(*model_);
    // Placing a folder at an existing path replaces its owner and permissions.
    model_->fileManager.folders[path] = SimFileManagerModel::Folder{owner, permissions};
}

void SimWorld::placeSymbolicLink(const std::string& path, const std::string& target) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.links[path] = target;
}

std::vector<std::string> SimWorld::folders() const {
    SimModel::Transaction tx(*model_);
    std::vector<std::string> paths;
    for (const auto& [path, folder] : model_->fileManager.folders) {
        paths.push_back(path);
    }
    return paths;
}

std::string SimWorld::temporaryDirectory() const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.temporaryDirectory;
}

bool SimWorld::setBundleSignatureChecksLeft(const std::string& bundlePath, int checks) {
    SimModel::Transaction tx(*model_);
    // The bundle is found by its resolved path; false when no bundle lies there, and nothing is
    // changed.
    auto found = model_->processes.bundles.find(SimProcessesModel::resolvedBundlePath(bundlePath));
    if (found == model_->processes.bundles.end()) {
        return false;
    }
    found->second.validChecksLeft = checks;
    return true;
}

bool SimWorld::setBundleImageResource(const std::string& bundlePath, const std::string& name,
                                      BundleImageResource resource) {
    SimModel::Transaction tx(*model_);
    auto found = model_->processes.bundles.find(SimProcessesModel::resolvedBundlePath(bundlePath));
    if (found == model_->processes.bundles.end()) {
        return false;
    }
    found->second.imageResources[name] = std::move(resource);
    return true;
}

bool SimWorld::setBundleSignature(const std::string& bundlePath, SimSignatureSpec signature) {
    SimModel::Transaction tx(*model_);
    auto found = model_->processes.bundles.find(SimProcessesModel::resolvedBundlePath(bundlePath));
    if (found == model_->processes.bundles.end()) {
        return false;
    }
    found->second.signature = std::move(signature);
    return true;
}

// ---------------------------------------------------------------- Running list and disk

bool SimWorld::setLocalizedName(pid_t pid, std::optional<std::string> name) {
    SimModel::Transaction tx(*model_);
    return model_->processes.setLocalizedNameLocked(pid, std::move(name));
}

void SimWorld::setListsEndedApps(bool lists) {
    SimModel::Transaction tx(*model_);
    model_->processes.listsEndedApps = lists;
}

bool SimWorld::setRefusesTerminate(pid_t pid, bool refuses) {
    SimModel::Transaction tx(*model_);
    SimProcessesModel::Process* process = model_->processes.processLocked(pid);
    if (!process) {
        return false;
    }
    process->refusesTerminate = refuses;
    return true;
}

void SimWorld::setPowerSources(std::optional<PowerSources::SourceTypes> types) {
    SimModel::Transaction tx(*model_);
    model_->devices.powerSourceTypes = std::move(types);
}

void SimWorld::setHasInternalBattery(bool has) {
    // With no battery the source list is empty rather than absent, which differs from
    // `setPowerSources(std::nullopt)`.
    setPowerSources(has ? PowerSources::SourceTypes{std::string(PowerSources::kInternalBatteryType)}
                        : PowerSources::SourceTypes{});
}

void SimWorld::listPIDZeroEntry(const std::optional<std::string>& bundleIdentifier, const std::string& name) {
    SimModel::Transaction tx(*model_);
    model_->processes.listPIDZeroLocked(bundleIdentifier, name);
}

void SimWorld::addDiskEntry(const SimDiskEntrySpec& entry) {
    SimModel::Transaction tx(*model_);
    model_->disk.addEntryLocked(entry);
}

bool SimWorld::removeDiskEntry(const std::string& path) {
    SimModel::Transaction tx(*model_);
    return model_->disk.removeLocked(path);
}

void SimWorld::setFolderListingFails(const std::string& path, bool fails) {
    SimModel::Transaction tx(*model_);
    // Adds the path to the set of folders that fail to list, or removes it from that set.
    model_->disk.setSwitchLocked(model_->disk.unlistableFolders, path, fails);
}

void SimWorld::setEntryPropertiesUnreadable(const std::string& path, bool unreadable) {
    SimModel::Transaction tx(*model_);
    model_->disk.setSwitchLocked(model_->disk.unreadableEntries, path, unreadable);
}

// ---- The general pasteboard

std::optional<std::string> SimWorld::pasteboardString() const {
    SimModel::Transaction tx(*model_);
    return model_->pasteboard.string;
}

void SimWorld::copyToPasteboard(std::string text) {
    SimModel::Transaction tx(*model_);
    // The change count rises on every copy, even when the text is the same as before.
    ++model_->pasteboard.changeCount;
    model_->pasteboard.string = std::move(text);
}

}  // namespace ombrix
