/*
 * Reads and reloads other apps' preferences domains through the model's per-domain defaults
 * objects, which are looked up under the model's transaction and used after it ends.
 */
#include "sim/sim_preferences_domains.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimPreferencesDomains::synchronize(const std::string& domain) {
    // An empty name is refused before any lookup.
    if (domain.empty()) {
        return false;
    }
    std::shared_ptr<UserDefaults> anyHost;
    std::shared_ptr<UserDefaults> currentHost;
    {
        SimModel::Transaction tx(*model_);
        // false selects the any-host variant and true the current-host one, as copyValue's mapping
        // of PreferencesHost shows.
        anyHost = model_->notifications.domainLocked(domain, false);
        currentHost = model_->notifications.domainLocked(domain, true);
    }
    // Picks up what another process wrote to the domain's files since.
    anyHost->reload();
    // Both variants are reloaded with the transaction already closed.
    currentHost->reload();
    return true;
}

std::optional<PropertyListValue> SimPreferencesDomains::copyValue(const std::string& key,
                                                                  const std::string& domain,
                                                                  PreferencesHost host) const {
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        defaults = model_->notifications.domainLocked(domain, host == PreferencesHost::currentHost);
    }
    return defaults->object(key);
}

}  // namespace ombrix
