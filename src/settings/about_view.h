// AboutView: the Settings window's About tab. It shows what the program is (icon, name, version,
// tagline), switches the update channel, saves the diagnostics report as a plain-text file where the
// person chooses and shows it in Finder, opens the public feedback page, and lists the acknowledgements
// of the outside components the program uses.
//
// A save asks a save panel for the place (the suggested name is the report's file name for today); a
// Cancel changes nothing, an earlier error included. Once a place is chosen the save button is disabled
// and a spinner shows until the report is written; a failed write shows its reason in red until the next
// save reaches its place. Nothing is sent anywhere.
//
// Main thread, like every view. The tab is built afresh each time it comes on screen, so its state starts
// over: not saving, no error, the acknowledgements closed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/task.h"
#include "settings/app_updater.h"
#include "settings/diagnostics_values.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

// An outside component the program acknowledges.
struct Acknowledgement {
    std::string name;  // also its identity in the list
    std::string author;
    std::string licenseName;
    std::string usage;  // looked up in the string catalog when the list is made
    std::string licenseText;

    bool operator==(const Acknowledgement&) const = default;
};

// The acknowledged components in their order. A component whose licence text ships as the bundle's text
// resource "<name>.txt" reads it from there; when that resource is missing or unreadable its text is a
// notice that says where the licence is published.
std::vector<Acknowledgement> makeAcknowledgements(const Bundles& bundles);

struct AcknowledgementView {
    static constexpr double kSpacing = 6;
    static constexpr double kPadding = 4;
    static constexpr double kLicenseHeight = 180;
    static constexpr double kLicenseCornerRadius = 6;
    static constexpr double kLicenseInset = 8;

    Acknowledgement acknowledgement;

    ui::View body() const;
};

struct AboutServices {
    Platform platform;
    std::shared_ptr<AppUpdater> updater;
    AppVersionTexts version;
    // Made once for the program and shared by every build of the tab.
    std::shared_ptr<const std::vector<Acknowledgement>> acknowledgements;
    // The whole diagnostics report.
    std::function<Task<std::string>()> reportText;
};

// "Version 1.4 (210)", or "Version 0.9.2 (87) · Early Access".
std::string aboutVersionLine(const AppVersionTexts& version);

struct AboutView {
    static constexpr double kHeaderSpacing = 6;
    static constexpr double kHeaderPadding = 12;
    static constexpr double kIconSide = 96;
    static constexpr double kTaglinePadding = 4;
    static constexpr double kFeedbackSpacing = 8;
    static constexpr double kFeedbackPadding = 2;
    static constexpr const char* kPlainTextType = "public.plain-text";

    // The public feedback page, which the chevron's menu opens too.
    static const char* feedbackURL();

    std::shared_ptr<const AboutServices> services;
    ui::State<bool> isSavingReport{false};
    ui::State<std::optional<std::string>> reportError{};
    ui::State<bool> showsAcknowledgements{false};

    ui::View body() const;

private:
    ui::View header() const;
    ui::View updatesSection() const;
    ui::View feedbackSection() const;
    ui::View acknowledgementsSection() const;
};

}  // namespace ombrix
