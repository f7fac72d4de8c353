// AppEditorRequests: what the panel asks of the name and icon editor, which lives above it in Settings ›
// Menu Bar Items: that the editor open for an app once that tab shows. The panel files the request just
// before it shows the tab; personalisation implements it and the application hands it to the panel at
// construction. Main thread.
#pragma once

#include <string>

namespace ombrix {

namespace SettingsHandoff {

// What the editor opens on.
enum class Focus { name, icon };

}  // namespace SettingsHandoff

class AppEditorRequests {
public:
    virtual ~AppEditorRequests() = default;
    // Asks that the editor open for the app `ownerID` on `focus`; `appName` is the app's own name, for
    // when its row cannot be found. A newer request replaces an older one.
    virtual void request(const std::string& ownerID, const std::string& appName,
                         SettingsHandoff::Focus focus) = 0;
};

}  // namespace ombrix
