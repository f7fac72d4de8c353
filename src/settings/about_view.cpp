/*
 * Builds the About tab's views and the acknowledgement list they show. `makeAcknowledgements`
 * turns the constant component table into `Acknowledgement` values, reading each licence from the
 * bundle or falling back to a notice with its published address. `AboutView::body` stacks the
 * header, update channel, feedback and acknowledgement sections into one form. The report save
 * runs in three steps: the button opens a save panel, the panel's completion marks the tab as
 * saving and spawns `saveReport`, and that task writes the file, then either reveals it or records
 * an error before clearing the saving flag.
 */
#include "settings/about_view.h"

#include <array>

#include "panel/chevron/status_item_controller.h"
#include "runtime/string_catalog.h"
#include "settings/diagnostics_text.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/disclosure_group.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/image_view.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"
#include "ui/spinner.h"

namespace ombrix {

namespace {

// The resource looked up is "<component name>.txt" in the bundle.
constexpr const char* kLicenseExtension = "txt";
// The component's licence address is appended right after "see ".
constexpr const char* kMissingLicense = "The licence text is missing from this copy; see ";

// A component, with where its licence is published for when the bundle lacks its text.
struct Component {
    const char* name;
    const char* author;
    const char* licenseName;
    const char* usage;
    const char* licenseAddress;
};

// The table's order is the order of the acknowledgement list and of its rows on screen.
constexpr std::array<Component, 2> kComponents = {{
    {"JSON for Modern C++", "Niels Lohmann", "MIT License",
     "Reads and writes the settings files and the panel's document.",
     "https://github.com/nlohmann/json/blob/develop/LICENSE.MIT"},
    {"fmt", "Victor Zverovich", "MIT License", "Writes the log and the diagnostics report.",
     "https://github.com/fmtlib/fmt/blob/master/LICENSE"},
}};

// Lifting the line limit lets long localized text wrap over as many lines as it needs instead of
// being truncated.
ui::View wrapping(std::string text) {
    return ui::text(std::move(text)).lineLimit(std::nullopt);
}

ui::View callout(std::string text, ui::ShapeStyle style) {
    return wrapping(std::move(text)).font(ui::TextStyle::callout).foregroundStyle(style);
}

// Runs detached through `spawn`, so it reports only through the captured states: `reportError` on
// failure, a file-viewer selection on success.
Task<void> saveReport(std::shared_ptr<const AboutServices> services, std::string path,
                      ui::State<bool> isSaving, ui::State<std::optional<std::string>> reportError) {
    // Without a `reportText` service the text is empty, and an empty file is written.
    const std::string text = services->reportText ? co_await services->reportText() : std::string();
    // Writes atomically, so a failed write does not leave a partly written report at the chosen
    // path.
    if (std::optional<FileError> failed = services->platform.fileManager->writeFileAtomically(path, text)) {
        reportError.set(localized("The report could not be saved: %@", {failed->description}));
    } else {
        services->platform.workspace->activateFileViewerSelecting({path});
    }
    // Cleared on both branches, which re-enables the save button and removes the spinner whether
    // or not the write succeeded.
    isSaving.set(false);
}

}  // namespace

// Builds one entry per table row, in table order; `usage` is localized here once, so later builds
// of the tab reuse the translated text.
std::vector<Acknowledgement> makeAcknowledgements(const Bundles& bundles) {
    std::vector<Acknowledgement> list;
    for (const Component& component : kComponents) {
        // An empty optional means the resource is missing or unreadable, which selects the notice.
        std::optional<std::string> text = bundles.textResource(component.name, kLicenseExtension);
        list.push_back(Acknowledgement{
            .name = component.name,
            .author = component.author,
            .licenseName = component.licenseName,
            .usage = localized(component.usage),
            .licenseText = text ? std::move(*text) : std::string(kMissingLicense) + component.licenseAddress,
        });
    }
    return list;
}

// One acknowledgement: the name as a headline, then "author · licence" in secondary style, the
// usage, and the licence in a fixed-height scroll box.
ui::View AcknowledgementView::body() const {
    const Acknowledgement& a = acknowledgement;
    // The licence box keeps `kLicenseHeight` (180) whatever the text's length; long licences
    // scroll inside it with the indicator always shown.
    ui::View license =
        ui::scrollView(ui::Axes::vertical,
                       ui::text(a.licenseText)
                           .lineLimit(std::nullopt)
                           .font(ui::TextStyle::caption)
                           .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::leading())
                           .padding(kLicenseInset))
            .scrollIndicators(ui::ScrollIndicatorVisibility::visible)
            .frame(std::nullopt, kLicenseHeight)
            .background(
                ui::ShapeStyle::quaternary(),
                ui::Shape::roundedRectangle(kLicenseCornerRadius, ui::RoundedCornerStyle::continuous));
    return ui::vstack(
               ui::HorizontalAlignment::leading, kSpacing,
               {ui::text(a.name).font(ui::TextStyle::headline),
                ui::text(a.author + " \u00B7 " + a.licenseName).foregroundStyle(ui::ShapeStyle::secondary()),
                wrapping(a.usage), std::move(license)})
        .padding(ui::Edges::vertical, kPadding);
}

// Both formats take the version and then the build; the early-access flag only chooses which of
// the two is used.
std::string aboutVersionLine(const AppVersionTexts& version) {
    return version.isEarlyAccess
               ? localized("Version %@ (%@) \u00B7 Early Access", {version.version, version.build})
               : localized("Version %@ (%@)", {version.version, version.build});
}

// Returns the chevron controller's constant, so this tab and the chevron's menu open the same
// page.
const char* AboutView::feedbackURL() {
    return StatusItemController::kFeedbackURL;
}

ui::View AboutView::body() const {
    return ui::form({header(), updatesSection(), feedbackSection(), acknowledgementsSection()});
}

ui::View AboutView::header() const {
    const Platform& platform = services->platform;
    // The icon shown is the one the workspace gives the main bundle's path, not a separate image
    // resource.
    const Image icon = platform.workspace->iconForFile(platform.bundles->mainBundle().bundlePath);
    return ui::section(
        {ui::vstack(
             ui::HorizontalAlignment::center, kHeaderSpacing,
             {ui::View(ui::image(icon).resizable()).frame(kIconSide, kIconSide).accessibilityHidden(),
              ui::text(services->version.displayName)
                  .font(ui::Font(ui::TextStyle::title).weight(render::FontWeight::semibold)),
              ui::text(aboutVersionLine(services->version)).foregroundStyle(ui::ShapeStyle::secondary()),
              wrapping(localized("Keeps your menu bar tidy. The icons you hide wait in a panel under the "
                                 "chevron."))
                  .multilineTextAlignment(ui::TextAlignment::center)
                  .padding(ui::Edges::top, kTaglinePadding)})
             .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
             .padding(ui::Edges::vertical, kHeaderPadding)});
}

ui::View AboutView::updatesSection() const {
    const std::shared_ptr<AppUpdater>& updater = services->updater;
    // The binding reads and writes the updater on each access, so the tab keeps no copy of the
    // channel; false is Stable and true is Beta.
    ui::View picker =
        ui::picker(localized("Update channel"),
                   ui::Binding<bool>([updater] { return updater->receivesBetaUpdates(); },
                                     [updater](bool beta) { updater->setReceivesBetaUpdates(beta); }),
                   {{false, localized("Stable")}, {true, localized("Beta")}})
            .environment(ui::pickerStyleKey, ui::PickerStyle::segmented);
    return ui::section(
        ui::text(localized("Updates")), {std::move(picker)},
        wrapping(localized("Stable brings only stable versions. Beta brings each new version as "
                           "soon as it is ready, stable ones included; beta versions may have "
                           "rough edges."))
            .foregroundStyle(ui::ShapeStyle::secondary()));
}

ui::View AboutView::feedbackSection() const {
    // Read once per build; the disabled button and the spinner both follow this value until the
    // tab rebuilds.
    const bool saving = isSavingReport.get();
    std::vector<ui::View> buttons{
        ui::button(localized("Save Diagnostics Report\u2026"),
                   [services = services, isSaving = isSavingReport, error = reportError] {
                       // Guards against a click that arrives while a save is already under way.
                       if (isSaving.get()) {
                           return;
                       }
                       const Clock& clock = Runtime::current().clock();
                       SavePanelOptions options{
                           .allowedContentTypes = {kPlainTextType},
                           .canCreateDirectories = true,
                           .suggestedName = diagnosticsFileName(services->version.displayName, clock.date(),
                                                                clock.localUtcOffset()),
                       };
                       services->platform.savePanels->begin(
                           std::move(options),
                           [services, isSaving, error](int response, std::optional<std::string> path) {
                               // A Cancel, a missing path, or a save that started while the panel
                               // was open all return here, leaving any earlier error on screen.
                               if (response != SavePanels::kResponseOK || !path || isSaving.get()) {
                                   return;
                               }
                               // Saving is marked and the old error cleared before the task
                               // starts, so the rebuilt tab already shows the spinner and no stale
                               // error.
                               isSaving.set(true);
                               error.set(std::nullopt);
                               spawn(saveReport(services, std::move(*path), isSaving, error));
                           });
                   })
            .disabled(saving),
        ui::button(localized("Send Feedback\u2026"),
                   [workspace = services->platform.workspace] { workspace->openURL(feedbackURL()); }),
    };
    if (saving) {
        buttons.push_back(ui::spinner(ui::Spinner::kSmallSide));
    }
    std::vector<ui::View> rows{
        ui::hstack(ui::VerticalAlignment::center, kFeedbackSpacing, std::move(buttons)),
        callout(
            localized("The report describes this Mac (macOS version, languages, displays) and this copy of "
                      "Ombrix with its settings. It lists the apps that have shown a menu bar icon, and "
                      "includes what Ombrix logged since it started, such as which hidden icons you opened "
                      "and when. It is saved where you choose; nothing is sent."),
            ui::ShapeStyle::secondary()),
        callout(
            localized("Send Feedback opens Ombrix\u2019s feedback board in your browser. Posts there are "
                      "public, so do not paste the report into one; if it is needed, you will be asked for "
                      "it."),
            ui::ShapeStyle::secondary()),
    };
    // The error shows in red below both notes until the next save reaches its place.
    if (const std::optional<std::string> error = reportError.get()) {
        rows.push_back(callout(*error, ui::ShapeStyle::red()));
    }
    return ui::section(localized("Feedback"),
                       {ui::vstack(ui::HorizontalAlignment::leading, kFeedbackSpacing, std::move(rows))
                            .padding(ui::Edges::vertical, kFeedbackPadding)});
}

ui::View AboutView::acknowledgementsSection() const {
    std::vector<std::pair<ui::ViewId, ui::View>> rows;
    for (const Acknowledgement& acknowledgement : *services->acknowledgements) {
        // Rows are identified by name, so two components with the same name would share one
        // identity.
        rows.emplace_back(ui::ViewId(acknowledgement.name), AcknowledgementView{acknowledgement});
    }
    // Whether the group is open lives in `showsAcknowledgements`, so it starts closed each time
    // the tab is built.
    return ui::section({ui::disclosureGroup(
        localized("Acknowledgements"), showsAcknowledgements.binding(),
        ui::vstack(ui::HorizontalAlignment::leading, std::nullopt, {ui::forEach(std::move(rows))}))});
}

}  // namespace ombrix
