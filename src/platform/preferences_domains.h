// Other apps' preferences domains ("com.apple.controlcenter", ...), read as macOS's preferences
// functions read them: synchronise the domain, then copy a value for the current user and either the
// current host or any host. Thread-safe. Values are whatever the other app stored; absent is none.
#pragma once

#include <optional>
#include <string>

#include "runtime/property_list.h"

namespace ombrix {

enum class PreferencesHost { anyHost, currentHost };

class PreferencesDomains {
public:
    virtual ~PreferencesDomains() = default;
    // Re-reads the domain from its store; false when it cannot.
    virtual bool synchronize(const std::string& domain) = 0;
    virtual std::optional<PropertyListValue> copyValue(const std::string& key, const std::string& domain,
                                                       PreferencesHost host) const = 0;
};

}  // namespace ombrix
