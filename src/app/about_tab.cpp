#include "app/about_tab.h"

#include "app/app_process.h"
#include "settings/about_view.h"
#include "settings/diagnostics_report.h"
#include "ui/form.h"

namespace ombrix {

SettingsTabViews::Maker makeAboutTab(std::weak_ptr<AppProcess> weak,
                                     std::shared_ptr<SettingsOutside> outside) {
    auto acknowledgements = std::make_shared<std::shared_ptr<const std::vector<Acknowledgement>>>();
    return [weak, outside, acknowledgements]() -> ui::View {
        const std::shared_ptr<AppProcess> process = weak.lock();
        if (!process) {
            return ui::form({});
        }
        if (!*acknowledgements) {
            *acknowledgements = std::make_shared<const std::vector<Acknowledgement>>(
                makeAcknowledgements(*process->platform.bundles));
        }
        auto services = std::make_shared<AboutServices>(AboutServices{
            .platform = process->platform,
            .updater = process->settings.updater,
            .version = outside ? outside->versionTexts() : AppVersionTexts{},
            .acknowledgements = *acknowledgements,
        });
        services->reportText = [report = DiagnosticsReportServices{
                                    .platform = process->platform,
                                    .flags = process->osVersion,
                                    .updater = process->settings.updater,
                                    .outside = outside,
                                    .launch = process->settings.diagnostics,
                                }] { return diagnosticsReportText(report); };
        AboutView view;
        view.services = std::move(services);
        return view;
    };
}

}  // namespace ombrix
