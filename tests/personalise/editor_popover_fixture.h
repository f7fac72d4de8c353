// The editor popover over a simulated Mac: a Settings stand-in window whose rows carry a pencil with
// its anchor, and the program's side of the editor played by a fake. Shared by the popover's and the
// hand-off runner's tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menubar/os_version_flags.h"
#include "personalise/app_editor_popover.h"
#include "personalise/app_editor_view.h"
#include "platform/window.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/key_press.h"
#include "ui/platform_symbol_source.h"
#include "ui/primitives.h"

namespace ombrix::testing {

inline constexpr double kScreenHeight = 900;
// The Settings stand-in, Cocoa points.
inline const Rect kWindowFrame(300, 200, 500, 400);
inline constexpr uint16_t kKeyC = 8;
inline constexpr uint16_t kKeyK = 40;
inline constexpr uint16_t kEscape = 53;

// The program's side of the editor, played by a fake. Its public fields let a test switch
// conditions on or off, and count what the popover asked for. The platform, services and symbols
// must be filled in before the popover first calls in, as SetUp does.
struct FakeOutside final : AppEditorPopover::Outside {
    Platform platform;
    std::optional<AppEditorModel::Services> services;
    const ui::SymbolSource* symbols = nullptr;
    bool hasEnvironment = true;
    int safetyShown = 0;
    std::vector<std::string> editKeys;

    // Handing back nothing while hasEnvironment is false lets a test play a program that cannot
    // give the editor its services. Otherwise the services set by SetUp come back as they stand.
    std::optional<AppEditorModel::Services> editorServices() override {
        return hasEnvironment ? services : std::nullopt;
    }
    std::shared_ptr<Windows> windows() override { return platform.windows; }
    EventMonitors* eventMonitors() override { return platform.eventMonitors.get(); }
    // There are no announcements and no full keyboard access, so neither can change what a test
    // sees.
    std::shared_ptr<Announcements> announcements() override { return nullptr; }
    bool fullKeyboardAccess() override { return false; }
    // The hosted editor draws symbols from the fixture's symbol source and uses the simulated
    // pasteboard and input method. Typing and pasting in it therefore run through the sim world.
    ui::HostingView::Options hosting() override {
        ui::HostingView::Options options;
        options.symbols = symbols;
        options.pasteboard = platform.pasteboard;
        options.inputMethod = platform.inputMethod;
        return options;
    }
    // Only events carrying the Command modifier are claimed and recorded, by their characters
    // without modifiers. Any other key returns false and falls through to the popover's own
    // handling.
    bool editKeyEquivalent(const Event& event) override {
        if ((event.modifierFlags & ModifierFlag::command) == 0) {
            return false;
        }
        editKeys.push_back(event.charactersIgnoringModifiers);
        return true;
    }
    void showSafety() override { ++safetyShown; }
    // Reads settingsKey, which a test can set false to play a Settings window that is not key.
    bool isSettingsKey() override { return settingsKey; }
    bool settingsKey = true;
};

// A row: its pencil stands in for the real one, the anchor behind it.
// What an editor model works with over a simulated Mac: the document, the renderer and the icon store.
struct EditorWorld {
    // All three are shared pointers, so the fixture and the editor's services can hold the same
    // objects.
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;

    // Preferences are built over the platform's standard defaults, with flags for the sim world's
    // OS version. The store gets this same renderer as its last service, so the store and the
    // editor draw through one renderer.
    static EditorWorld make(const Platform& platform, const SimWorld& world) {
        EditorWorld made;
        made.preferences =
            std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(world.version()));
        made.renderer = std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
        made.store = CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                                            platform.bundles, platform.imageSources, platform.pdfDocuments,
                                            made.renderer});
        return made;
    }
};

// The label is both the button's text and its view id, which onScreen finds by text. The owner ID
// is what the pencil toggles and what its anchor is keyed by.
struct Pencil {
    std::string label;
    std::string ownerID;
};

class EditorPopoverFixture : public testing::WorldTest {
public:
    // The order matters: popover and outside must exist before rows() runs, because each pencil's
    // closure and anchor take them from the fixture's fields.
    void SetUp() override {
        // The sim world runs macOS 26.0 on a 1440 × 900 display at scale 1, so window points and
        // screen points match one to one.
        world = build(testing::WorldBuilder().version(26, 0).display(1440, kScreenHeight, 1));
        platform = world->platform();
        const EditorWorld editing = EditorWorld::make(platform, *world);
        preferences = editing.preferences;
        renderer = editing.renderer;
        store = editing.store;
        symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
        outside = std::make_shared<FakeOutside>();
        outside->platform = platform;
        // The editor's services reuse the fixture's preferences, store and renderer, so
        // storedLabel reads exactly what the editor wrote.
        outside->services = AppEditorModel::Services{preferences, store, renderer, platform.application,
                                                     OSVersionFlags(world->version())};
        outside->symbols = symbols.get();
        popover = std::make_shared<AppEditorPopover>();
        window =
            platform.windows->makeWindow(kWindowFrame, WindowStyleMask::titled | WindowStyleMask::closable);
        // The window starts with two pencils, A for com.example.a and B for com.example.b.
        hosting =
            std::make_unique<ui::HostingView>(rows({{"A", "com.example.a"}, {"B", "com.example.b"}}), window);
        window->makeKeyAndOrderFront();
        // Running the loop here lets the window become key and lay out before any test looks at
        // it.
        runUntilIdle();
    }

    ui::View rows(const std::vector<Pencil>& pencils) {
        std::vector<ui::View> children;
        for (const Pencil& pencil : pencils) {
            // Copies of the shared pointers go into each closure, so a click reaches the same
            // popover and fake even if the fixture's fields are reassigned.
            const std::shared_ptr<AppEditorPopover> shared = popover;
            const std::shared_ptr<FakeOutside> held = outside;
            const std::string owner = pencil.ownerID;
            children.push_back(ui::button(pencil.label,
                                          [shared, held, owner] {
                                              // Toggling gives the owner ID with " app" appended
                                              // as the shown name. For example, "com.example.a"
                                              // becomes "com.example.a app".
                                              shared->toggle(owner, owner + " app", AppEditorContext{}, held);
                                          })
                                   .frame(60, 24)
                                   .background(ui::representable(AppEditorAnchor(popover, owner)))
                                   .id(ui::ViewId(pencil.label)));
        }
        // Elsewhere stands at the top right, clear of the popover hanging under a pencil.
        return ui::hstack(ui::VerticalAlignment::top, 0,
                          {ui::vstack(ui::HorizontalAlignment::leading, 8, std::move(children)), ui::spacer(),
                           ui::vstack(ui::HorizontalAlignment::trailing, 8,
                                      {ui::button("Elsewhere", [] {}),
                                       ui::button("Close by key", [this] {
                                           // This closes the popover directly, from a button bound
                                           // to a plain K with no modifiers. A key the window
                                           // handles can thus end the editor.
                                           popover->popover()->performClose();
                                       }).keyboardShortcut(ui::KeyboardShortcut{"k", 0})})});
    }

    // Where a view of the window shows, window-server points.
    Point onScreen(std::string_view label) const {
        // If the label is not found, the EXPECT fails, and the empty rect puts the point at the
        // window's top-left corner.
        const std::optional<ui::ViewNode> node = hosting->graph().root().findText(label);
        EXPECT_TRUE(node) << label;
        const Rect frame = node ? node->frame() : Rect();
        // Cocoa's window frame counts up from the bottom of the screen, while view frames count
        // down from the window's top. The screen height flips one into the other. For example, a
        // view centred at (30, 12) gives x = 300 + 30 = 330 and y = 900 − 600 + 12 = 312.
        return Point{kWindowFrame.minX() + frame.midX(), kScreenHeight - kWindowFrame.maxY() + frame.midY()};
    }

    // The main loop run until idle, for the table cases' closures.
    void settle() { runUntilIdle(); }

    // This opens the editor outright rather than toggling it, with the name field focused unless
    // asked otherwise. It then runs the loop so the popover shows before the test goes on.
    void open(const std::string& owner, SettingsHandoff::Focus focus = SettingsHandoff::Focus::name) {
        popover->open(owner, owner + " app", AppEditorContext{}, focus, outside);
        runUntilIdle();
    }
    // This is nullopt both when the owner has no override and when its override carries no label.
    std::optional<std::string> storedLabel(const std::string& owner) const {
        const auto& overrides = preferences->panelConfig().appOverrides;
        const auto found = overrides.find(owner);
        return found == overrides.end() ? std::nullopt : found->second.label;
    }
    // Asks the popover's state which pencil focus should go back to when the editor closes.
    std::optional<PencilRequest> focusReturn() const { return popover->state().focusReturn(); }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
    std::shared_ptr<FakeOutside> outside;
    std::shared_ptr<AppEditorPopover> popover;
    std::shared_ptr<Window> window;
    std::unique_ptr<ui::HostingView> hosting;
};

}  // namespace ombrix::testing
