// AppEditorList: what the editor's hand-off from the panel needs of the Settings list it lands in:
// whether the search lets the app's row through, whether the list has a row for the app at all
// (whatever the search shows), a way to clear the search so the row comes into view, and the context
// the editor opens with. The Menu Bar Items list
// implements it. Main thread.
#pragma once

#include <optional>
#include <string>

#include "personalise/app_editor_context.h"

namespace ombrix {

class AppEditorList {
public:
    virtual ~AppEditorList() = default;

    // The app's own name on its row, while the search lets the row through; none otherwise.
    virtual std::optional<std::string> listedName(const std::string& ownerID) const = 0;
    // True when the list has an app with exactly this owner id, also one the search hides.
    virtual bool hasApp(const std::string& ownerID) const = 0;
    virtual void setSearchText(const std::string& text) = 0;
    // The editor's context for the app's row; none when no row of that id is shown.
    virtual std::optional<AppEditorContext> editorContext(const std::string& ownerID) = 0;
};

}  // namespace ombrix
