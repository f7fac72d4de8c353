/*
 * Builds the Menu Bar Items tab from a services struct and a lazily made AppHidingListModel.
 * Tab::body stacks its sections in one form: the hand-off notice, intro, paused notice, app list,
 * optional system items, Refresh Icons, the new-app policy and a closing note. The editor hand-off
 * runner wraps that form and can scroll it to a row. The model is requested on appear through
 * ensureModel and again by the awaitModel task. RefreshIconsSection keeps its progress in view
 * state and writes results back from a spawned task.
 */
#include "settings/menubar-items/menu_bar_items_tab.h"

#include <utility>
#include <vector>

#include "config/preference_choices.h"
#include "personalise/app_editor_handoff_missing_section.h"
#include "personalise/app_editor_handoff_runner.h"
#include "runtime/string_catalog.h"
#include "settings/hiding_status_row.h"
#include "settings/menubar-items/app_hiding_list_views.h"
#include "settings/menubar-items/tab_view_parts.h"
#include "settings/tab_model_loader.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/spinner.h"

namespace ombrix {

namespace {

using TabViewParts::kWarningOrange;
using TabViewParts::link;
using TabViewParts::secondary;

// Holds the window weakly, so a link does nothing once the settings window is gone rather than
// keeping it alive.
std::function<void()> selectTab(std::weak_ptr<SettingsWindowController> window, SettingsTab tab) {
    return [window = std::move(window), tab] {
        if (const std::shared_ptr<SettingsWindowController> controller = window.lock()) {
            controller->select(tab);
        }
    };
}

}  // namespace

// ---- paused

ui::View HidingPausedSection::body() const {
    // Each guard yields an empty view: no hiding accessor, no controller, hiding not inactive, or
    // a pause whose only reason is nothing to hide.
    const std::shared_ptr<HidingController> hiding =
        services && services->hiding ? services->hiding() : std::shared_ptr<HidingController>();
    if (!hiding) {
        return ui::View();
    }
    const HidingController::State state = hiding->state();
    if (state.kind != HidingController::State::Kind::inactive ||
        state.reason.kind == HidingController::PauseReason::Kind::nothingToHide) {
        return ui::View();
    }
    // The footnote says switch changes wait until hiding runs again.
    return ui::section(std::nullopt,
                       {HidingStatusRow{hiding, true, services->outside, services->settingsWindow}},
                       secondary(localized("Changes here take effect when hiding runs again."))
                           .font(ui::TextStyle::footnote));
}

// ---- refreshing the icons

std::optional<std::string> RefreshIconsSection::disabledReason(bool screenRecording, bool hasHiddenIcons) {
    // Screen Recording is checked first, so a user lacking both is sent to Safety before being
    // told there is nothing to refresh.
    if (!screenRecording) {
        return localized("Allow Screen Recording in Safety to refresh icons.");
    }
    if (!hasHiddenIcons) {
        return localized("No hidden app shows an icon right now.");
    }
    return std::nullopt;
}

std::string RefreshIconsSection::description(const OSVersionFlags& flags) {
    // Below macOS 26 a hidden icon can be pictured where it is.
    return flags.appsOwnStatusWindows()
               ? localized(
                     "Takes a fresh picture of the hidden apps' icons without showing them. Needs Screen "
                     "Recording.")
               : localized(
                     "Shows hidden apps' icons in the menu bar for a moment to take a fresh picture of "
                     "them. Needs Screen Recording.");
}

// For example, 0 gives the no-update line, 1 the singular, and 5 gives "Updated 5 icons." through
// the %lld argument widened to int64_t.
std::string RefreshIconsSection::resultText(int updated) {
    if (updated == 0) {
        return localized("No icons were updated.");
    }
    if (updated == 1) {
        return localized("Updated 1 icon.");
    }
    return localized("Updated %lld icons.", {static_cast<int64_t>(updated)});
}

// A coordinator that is already gone counts as 0 updated. The count is written before the flag is
// cleared, so the result is in place when the spinner ends.
Task<void> RefreshIconsSection::run(ui::State<bool> isRefreshing, ui::State<std::optional<int>> updatedCount,
                                    std::weak_ptr<CaptureCoordinator> captures) {
    std::optional<Task<int>> refresh;
    if (const std::shared_ptr<CaptureCoordinator> held = captures.lock()) {
        refresh.emplace(held->refreshIcons());
    }
    const int updated = refresh ? co_await std::move(*refresh) : 0;
    updatedCount.set(updated);
    isRefreshing.set(false);
}

// The isRefreshing check stops a second press from starting a parallel refresh. Clearing the count
// hides the previous result while the new one runs.
void RefreshIconsSection::refresh() const {
    if (isRefreshing.get() || !services || !services->captures) {
        return;
    }
    isRefreshing.set(true);
    updatedCount.set(std::nullopt);
    // The task gets copies of the two states and only a weak coordinator, so it depends on nothing
    // of this view.
    spawn(run(isRefreshing, updatedCount, services->captures()));
}

ui::View RefreshIconsSection::body() const {
    // Hidden until the object graph exists.
    if (!model || !services || !services->hasEnvironment || !services->hasEnvironment()) {
        return ui::View();
    }
    const bool screenRecording = services->isScreenCaptureGranted && services->isScreenCaptureGranted();
    const std::optional<std::string> reason = disabledReason(screenRecording, model->hasHiddenIcons());
    const bool refreshing = isRefreshing.get();

    std::vector<ui::View> lines{secondary(description(model->flags())).fixedSize(false, true)};
    // The line under the description shows progress first, then a disabled reason, then the last
    // result.
    if (refreshing) {
        lines.push_back(secondary(localized("Refreshing icons…")).font(ui::TextStyle::callout));
    } else if (reason) {
        std::vector<ui::View> status{
            ui::hstack(
                ui::VerticalAlignment::firstTextBaseline, 6,
                {screenRecording ? ui::symbol("info.circle").foregroundStyle(ui::ShapeStyle::secondary())
                                 : ui::symbol("exclamationmark.triangle.fill")
                                       .foregroundStyle(ui::ShapeStyle::color(kWarningOrange)),
                 secondary(*reason).fixedSize(false, true)})
                .font(ui::TextStyle::callout)};
        // A missing permission shows a warning triangle and a link to the Safety tab. Having no
        // hidden icons only shows an info symbol.
        if (!screenRecording) {
            status.push_back(
                link(localized("Open Safety…"), selectTab(services->settingsWindow, SettingsTab::safety))
                    .font(ui::TextStyle::callout));
        }
        lines.push_back(ui::hstack(ui::VerticalAlignment::center, kReasonSpacing, std::move(status)));
    } else if (const std::optional<int> updated = updatedCount.get()) {
        lines.push_back(secondary(resultText(*updated)).font(ui::TextStyle::callout));
    }

    std::vector<ui::View> children{
        ui::vstack(ui::HorizontalAlignment::leading, kLineSpacing, std::move(lines)), ui::spacer(12)};
    if (refreshing) {
        children.push_back(ui::View(ui::Spinner{ui::Spinner::kSmallSide, localized("Refreshing icons")}));
    }
    // The button closure copies the section, and refresh writes to its copies of the State values
    // that this body reads.
    const RefreshIconsSection self = *this;
    children.push_back(
        ui::button(localized("Refresh Icons"), [self] { self.refresh(); })
            .disabled(reason.has_value() || refreshing)
            .help(reason.value_or(localized("Take a fresh picture of the hidden apps' icons."))));
    return ui::section({ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(children))});
}

// ---- the tab

namespace MenuBarItemsSettingsView {

std::string Tab::introText(const AppHidingListModel& model) {
    // The separator-mechanism check comes first, so it decides the intro even when
    // systemItemsApply is also true. The plain text covers any other case.
    if (model.flags().usesSeparatorMechanism()) {
        return localized("system.intro.15to26");
    }
    if (model.systemItemsApply()) {
        return localized("system.intro.27");
    }
    return localized(
        "Choose which apps keep their icons in the menu bar. When an app's switch is off, its icons move to "
        "the "
        "Ombrix panel. macOS hides every icon of an app together.");
}

void Tab::ensureModel() const {
    // Without services, nothing is made. TabModelLoader::ensure decides whether makeModel is
    // called.
    if (services) {
        TabModelLoader::ensure(model, services->makeModel);
    }
}

// Takes the tab by value because the task outlives this call. Without services, it passes an empty
// factory.
Task<void> Tab::awaitModel(Tab view) {
    return TabModelLoader::await(view.model, view.services
                                                 ? view.services->makeModel
                                                 : std::function<std::shared_ptr<AppHidingListModel>()>());
}

// With a model, the tab shows the full form. Without a graph, it shows the starting placeholder,
// and with a graph but no model yet, a clear colour. Every case gets the appear hook and the retry
// task, so the model is requested whichever one shows.
ui::View Tab::body() const {
    const std::shared_ptr<AppHidingListModel> held = model.get();
    const Tab self = *this;
    ui::View content;
    if (held && services) {
        const std::weak_ptr<SettingsWindowController> window = services->settingsWindow;
        const OSVersionFlags& flags = held->flags();
        std::vector<ui::View> sections;
        sections.push_back(AppEditorHandoffMissingSection{services->editorHandoff});
        sections.push_back(ui::section({ui::hstack(ui::VerticalAlignment::top, kIntroSpacing,
                                                   {ui::symbol("menubar.rectangle")
                                                        .font(ui::Font::system(kIntroSymbolSize))
                                                        .foregroundStyle(ui::ShapeStyle::accent())
                                                        .accessibilityHidden(),
                                                    ui::text(introText(*held)).fixedSize(false, true)})
                                            .padding(ui::Edges::vertical, 2)}));
        sections.push_back(HidingPausedSection{services});
        // The popover is passed only when editorOutside exists, so without it the list offers no
        // pencil.
        const std::shared_ptr<AppEditorPopover> editor =
            services->editorOutside ? services->editorPopover : nullptr;
        sections.push_back(AppHidingListSection{held, false, editor, services->editorOutside});
        // System items get a section of their own when they apply. Otherwise the closing note at
        // the end points to System Settings.
        if (held->systemItemsApply()) {
            sections.push_back(SystemItemsSection{held, services->links});
        }
        sections.push_back(RefreshIconsSection{held, services});
        // The policy is only displayed here; the link to General is the way to change it.
        const NewAppPolicy policy = held->preferences()->newAppPolicy();
        // The title's own text is hidden from accessibility, and the value group carries the "New
        // apps" label instead, so it is read once with its value.
        sections.push_back(ui::section({ui::hstack(
            {ui::text(localized("New apps")).accessibilityHidden(), ui::spacer(),
             ui::hstack(ui::VerticalAlignment::center, 10,
                        {ui::text(policy == NewAppPolicy::show ? localized("Show it in the menu bar")
                                                               : localized("Put it in Ombrix")),
                         link(localized("Change in General…"), selectTab(window, SettingsTab::general))})
                 .accessibilityLabel(localized("New apps"))})}));
        if (!held->systemItemsApply()) {
            std::vector<ui::View> closing{
                secondary(
                    localized("System items (Clock, Control Center, Wi‑Fi, Battery…) are managed by macOS in "
                              "System Settings › Menu Bar. While Ombrix hides icons, macOS also hides some "
                              "of them, such as Focus, Now Playing and Fast User Switching."))
                    .fixedSize(false, true),
                ui::spacer(12)};
            // The settings button is added only when links exist and receives the OS flags.
            if (services->links) {
                closing.push_back(services->links->settingsButton(flags));
            }
            sections.push_back(
                ui::section({ui::hstack(ui::VerticalAlignment::center, 12, std::move(closing))}));
        }
        // The closure captures the State handle, not the view, and centres the row whose ViewId
        // equals the owner id, as AppHidingRowView tags it.
        const ui::State<ui::ScrollPosition> position = scrollPosition;
        content = AppEditorHandoffRunner{
            .handoff = services->editorHandoff,
            .popover = services->editorPopover,
            .list = held,
            .outside = services->editorOutside,
            .scrollToRow = [position](const std::string& ownerID) {
                position.modify([&](ui::ScrollPosition& at) {
                    at.scrollTo(ui::ViewId(ownerID), ui::UnitPoint::center());
                });
            }}.apply(ui::form(std::move(sections)).scrollPosition(scrollPosition.binding()));
    } else if (!services || !services->hasEnvironment || !services->hasEnvironment()) {
        content = TabModelLoader::startingPlaceholder();
    } else {
        content = ui::color(ui::ShapeStyle::clear());
    }
    // Both hooks capture a copy of the tab, so they work on the same State values after this body
    // returns.
    return content.onAppear([self] { self.ensureModel(); }).task([self] { return awaitModel(self); });
}

}  // namespace MenuBarItemsSettingsView

}  // namespace ombrix
