// PanelRenameModel: the one inline rename a panel can run. The person gives a hidden app a name of
// their own in the panel: the cell turns into a field, Return saves, Escape cancels, and an empty field
// goes back to the app's own name. The model decides when a rename may start, hands the keyboard to the
// field and the focus back to the cell, turns the typed text into the stored label, stores it in the
// panel document and tells VoiceOver what became of it.
//
// Every panel model owns one (built by the factory the application hands the panel); it holds its panel
// weakly and the name field weakly. Main thread only. Nothing is kept on disk here: the label goes into
// the panel document's per-app overrides through `Preferences`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/preferences.h"
#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "panel/panel_renaming.h"
#include "platform/announcements.h"
#include "platform/appearance.h"
#include "platform/application.h"
#include "runtime/geometry.h"
#include "runtime/observation.h"
#include "runtime/task.h"

namespace ombrix {

class PanelViewModel;

class PanelRenameModel final : public PanelRenaming {
public:
    // The rename that runs.
    struct Session {
        // The app's entry in the document's per-app overrides.
        std::string ownerID;
        // The cell that shows the field.
        MenuBarItemKey cellID;
        // The app's own name: the placeholder, and what an empty field returns to.
        std::string realName;
        // The label the app had when the rename began.
        std::optional<std::string> startLabel;

        bool operator==(const Session&) const = default;
    };

    // The name field as the model drives it; held weakly, so a field that is gone answers nothing.
    class Field {
    public:
        virtual ~Field() = default;
        virtual void focus() = 0;
        // The field's bounds in its window; none when it has no window.
        virtual std::optional<Rect> frameInWindow() const = 0;
        // The field's editor has its window's keyboard.
        virtual bool hasKeyboard() const = 0;
        // An input method is composing text in it.
        virtual bool hasMarkedText() const = 0;
    };

    struct Services {
        std::shared_ptr<Preferences> preferences;
        // May be none: nothing is announced.
        std::shared_ptr<Announcements> announcements;
        // The beep; may be none.
        std::shared_ptr<Application> application;
        // VoiceOver's state; may be none (off).
        std::shared_ptr<Appearance> appearance;
    };

    // Longest stored label, in characters.
    static constexpr int64_t kLimit = 40;

    PanelRenameModel(Services services, std::weak_ptr<PanelViewModel> panel);
    PanelRenameModel(const PanelRenameModel&) = delete;
    PanelRenameModel& operator=(const PanelRenameModel&) = delete;

    // ---- observed
    const std::optional<Session>& session() const { return session_.get(); }
    const std::string& text() const { return text_.get(); }
    void setText(const std::string& text) { text_.setIfChanged(text); }
    void setField(std::weak_ptr<Field> field) { field_ = std::move(field); }

    // ---- PanelRenaming
    bool isRenaming() const override { return session_.peek().has_value(); }
    bool isRenamingInGrid() const override;
    bool canRename(const PanelCell& cell) const override;
    bool commit(bool panelClosed) override;
    void end(bool returningFocus) override;
    void revalidate() override;

    // Starts renaming the cell's app, or gives the keyboard back to its running rename; the beep when
    // refused.
    void begin(const PanelCell& cell) override;
    // The field's editor has the keyboard and VoiceOver runs or an input method composes.
    bool isFieldEditing() const override;
    std::optional<Rect> fieldFrameInWindow() const override;
    // The field editor's commands by selector name ("insertNewline:", "cancelOperation:", ...); true
    // when handled here.
    bool handleFieldCommand(const std::string& selector);
    // The saving half of `commit`: the label from the text, stored, and announced.
    void storeLabel(const std::string& text, const Session& session);

    std::string fieldAccessibilityLabel() const;
    static std::string limitBandText();
    // Typing would pass the name limit: the beep, and VoiceOver hears what the limit is.
    void noteLimitReached() const;

    // ---- the views (panel_rename_band.h)
    std::optional<MenuBarItemKey> renamedCellID() const override;
    ui::View rowField(const OSVersionFlags& osVersion) const override;
    ui::View band(const OSVersionFlags& osVersion) const override;

private:
    static Task<void> focusLater(std::weak_ptr<PanelRenameModel> weak);
    void beep() const;

    Services services_;
    std::weak_ptr<PanelViewModel> panel_;
    std::weak_ptr<Field> field_;
    std::weak_ptr<PanelRenameModel> self_;
    Observable<std::optional<Session>> session_;
    Observable<std::string> text_;

    friend std::shared_ptr<PanelRenameModel> makePanelRenameModel(PanelRenameModel::Services,
                                                                  std::weak_ptr<PanelViewModel>);
};

// A rename model for the panel, knowing itself weakly for its deferred keyboard hand-over.
std::shared_ptr<PanelRenameModel> makePanelRenameModel(PanelRenameModel::Services services,
                                                       std::weak_ptr<PanelViewModel> panel);

}  // namespace ombrix
