/*
 * Builds the About tab's view maker: each call of the returned maker makes a fresh AboutView over
 * new services, while the acknowledgements list is read from the bundles on the first call and
 * reused by later ones.
 */
#include "app/about_tab.h"

#include "settings/about_view.h"
#include "settings/diagnostics_report.h"

namespace ombrix {

SettingsTabViews::Maker makeAboutTab(AboutTabInputs tab) {
    // The holder is shared by every copy of the maker, so the first call's list serves all copies.
    auto acknowledgements = std::make_shared<std::shared_ptr<const std::vector<Acknowledgement>>>();
    return [tab = std::move(tab), acknowledgements]() -> ui::View {
        if (!*acknowledgements) {
            *acknowledgements = std::make_shared<const std::vector<Acknowledgement>>(
                makeAcknowledgements(*tab.platform.bundles));
        }
        // Without an outside the version texts stay empty.
        auto services = std::make_shared<AboutServices>(AboutServices{
            .platform = tab.platform,
            .updater = tab.updater,
            .version = tab.outside ? tab.outside->versionTexts() : AppVersionTexts{},
            .acknowledgements = *acknowledgements,
        });
        // The report text is built only when the view calls this, from inputs copied into the
        // closure.
        services->reportText = [report = DiagnosticsReportServices{
                                    .platform = tab.platform,
                                    .flags = tab.flags,
                                    .updater = tab.updater,
                                    .outside = tab.outside,
                                    .launch = tab.diagnostics,
                                }] { return diagnosticsReportText(report); };
        AboutView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
