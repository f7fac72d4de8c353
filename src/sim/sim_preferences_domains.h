// Other apps' preferences domains in the simulated Mac. Thread-safe.
#pragma once

#include <memory>

#include "platform/preferences_domains.h"

namespace ombrix {

class SimModel;

// Each call looks the domain up in the shared model, so an instance holds no state of its own.
class SimPreferencesDomains final : public PreferencesDomains {
public:
    explicit SimPreferencesDomains(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    // False only for an empty domain name; otherwise both host variants are reloaded.
    bool synchronize(const std::string& domain) override;
    std::optional<PropertyListValue> copyValue(const std::string& key, const std::string& domain,
                                               PreferencesHost host) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
