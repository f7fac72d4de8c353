// AppEditorModel: the state and actions of one open name and icon editor, the popover in which a
// person gives one app its panel name and its panel picture. The editor's views read it and call its
// actions; it keeps nothing of its own. A name or picture goes into the owner's entry of the panel
// document's per-app overrides through `Preferences`; an image file becomes a stored copy through the
// custom icon store.
//
// Who owns it: the popover controller makes one each time the editor opens (`make`) and lets go of it
// when the editor closes, after setting `isClosed`. An import under way or an open file chooser holds
// the model until it finishes, and its result is still stored when nothing superseded it.
//
// Main thread only. The observed values tell their observers only of real changes.
//
// Supersession. Every icon action adds one to the owner's count in the `IconGenerations` the model is
// handed, which the popover controller keeps and hands every editor it opens. An import remembers the count
// it started under and is applied only while that count stands, so any later icon action for the same owner
// wins over it, from this editor or from one opened later; another owner's actions leave it alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/app_override.h"
#include "config/icon_choice.h"
#include "config/preferences.h"
#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/custom_icon_store.h"
#include "custom-icons/panel_picture_rules.h"
#include "menubar/os_version_flags.h"
#include "panel/app_editor_requests.h"
#include "personalise/app_editor_context.h"
#include "personalise/editor_picture.h"
#include "platform/application.h"
#include "runtime/observation.h"

namespace ombrix {

// The six choices of the editor's icon strip, in their order.
enum class IconTile { automatic, menuBar, app, symbol, emoji, image };

inline constexpr IconTile kAllIconTiles[] = {IconTile::automatic, IconTile::menuBar, IconTile::app,
                                             IconTile::symbol,    IconTile::emoji,   IconTile::image};

// The tile that stands for a stored picture choice; Automatic for none.
IconTile tileOf(const std::optional<IconChoice>& icon);

// The kind a Symbol, Emoji or Image tile stores; none for the tiles that store at once.
std::optional<IconChoice::Kind> valueKind(IconTile tile);

// The emoji field as the editor reaches it (defined with the field).
class EmojiFieldControl;

// Where the emoji field registers itself, so the editor can give it the keyboard. Held weakly: a field
// that is gone is none.
struct EmojiFieldLink {
    std::weak_ptr<EmojiFieldControl> field;
};

class AppEditorModel : public std::enable_shared_from_this<AppEditorModel> {
public:
    // Per owner, how many icon actions the editors made; kept by the popover controller for the life of
    // the program and shared by every editor it opens. Main thread.
    class IconGenerations {
    public:
        int64_t count(const std::string& ownerID) const;
        // One more for the owner; gives the new count.
        int64_t advance(const std::string& ownerID);

    private:
        std::map<std::string, int64_t> counts_;
    };

    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<CustomIconStore> iconStore;
        std::shared_ptr<CustomIconRenderer> renderer;
        // The beep; may be none.
        std::shared_ptr<Application> application;
        OSVersionFlags osVersion;
    };

    // The app the editor is for and how it was opened.
    struct Opening {
        // The key of the app's entry in the document's overrides.
        std::string ownerID;
        // The app's own name: the name field's placeholder.
        std::string realName;
        AppEditorContext context;
        SettingsHandoff::Focus initialFocus = SettingsHandoff::Focus::name;
    };

    // What the popover controller does for the editor.
    struct Actions {
        // Closes the editor, giving the focus back to the row.
        std::function<void()> close;
        // Closes the editor and shows Settings' Safety tab.
        std::function<void()> openSafety;
    };

    // A model whose name field starts with the owner's stored label (empty without one), counting its icon
    // actions in `generations`.
    static std::shared_ptr<AppEditorModel> make(Services services,
                                                std::shared_ptr<IconGenerations> generations, Opening opening,
                                                Actions actions = {});
    AppEditorModel(const AppEditorModel&) = delete;
    AppEditorModel& operator=(const AppEditorModel&) = delete;

    const std::string& ownerID() const { return opening_.ownerID; }
    const std::string& realName() const { return opening_.realName; }
    const AppEditorContext& context() const { return opening_.context; }
    SettingsHandoff::Focus initialFocus() const { return opening_.initialFocus; }
    EmojiFieldLink& emojiField() { return emojiField_; }
    const EmojiFieldLink& emojiField() const { return emojiField_; }
    const Preferences& preferences() const { return *services_.preferences; }

    // ---- observed
    const std::string& name() const { return name_.get(); }
    void setName(std::string name) { name_.setIfChanged(std::move(name)); }
    // A Symbol, Emoji or Image tile pressed while nothing of its kind is stored: its sub-editor shows
    // until something is.
    const std::optional<IconTile>& pendingTile() const { return pendingTile_.get(); }
    const std::string& symbolQuery() const { return symbolQuery_.get(); }
    void setSymbolQuery(std::string query) { symbolQuery_.setIfChanged(std::move(query)); }
    // Why the last image import failed.
    const std::optional<CustomIconStore::ImportError>& imageError() const { return imageError_.get(); }

    // ---- plain state
    // The name as it was when the name field last took the keyboard; Escape goes back to it.
    const std::string& nameAtFocus() const { return nameAtFocus_; }
    void setNameAtFocus(std::string name) { nameAtFocus_ = std::move(name); }
    bool isClosed() const { return isClosed_; }
    void setClosed() { isClosed_ = true; }
    void close() const;
    void openSafety() const;
    // The system beep, for a refused action; nothing without an application.
    void beep() const;
    // The application object (the beep, the character palette); may be none.
    const std::shared_ptr<Application>& application() const { return services_.application; }

    // ---- read from the document (registering with the observation that is open)
    std::optional<AppOverride> storedOverride() const;
    IconTile storedTile() const;
    // The tile whose sub-editor shows: the pending one, else the stored Symbol, Emoji or Image tile.
    std::optional<IconTile> subEditorTile() const;

    // ---- actions
    // Stores the typed name, cleaned, as the owner's label, and shows what was stored; the app's own
    // name removes the label and empties the field. No edit when nothing changed.
    void commitName();
    void choose(IconTile tile);
    void chooseSymbol(const std::string& symbol);
    // The emoji field's text: its last visible character is stored; nothing without one.
    void setEmoji(const std::string& text);
    // Shows the store's file chooser; the file picked is imported.
    void chooseImage();
    // Imports a dropped or chosen file (a path or a file URL).
    void importImage(const std::string& url);
    void finishImport(const CustomIconStore::ImportResult& result, int64_t generation);
    // Stores the picture choice (none removes it) when it differs from the stored one.
    void applyIcon(const std::optional<IconChoice>& icon);
    // Removes the owner's custom name and picture; its badge choices stay.
    void resetNameAndIcon();

    // ---- pictures
    // What a tile shows; none for a Symbol, Emoji or Image tile whose kind is not stored, or whose
    // stored value cannot be drawn here.
    std::optional<EditorPicture> tilePicture(IconTile tile, double pointSize) const;
    EditorPicture image(const PanelPicture& picture, double pointSize) const;
    // A symbol, emoji or stored copy as the renderer draws it; none when it cannot (a copy gone or
    // unreadable, no renderer).
    std::optional<EditorPicture> rendered(const PanelPicture& picture, double pointSize) const;
    // The facts the picture rules decide from, for a choice.
    PanelPictureRules::Input pictureInput(const std::optional<IconChoice>& icon) const;

private:
    AppEditorModel(Services services, std::shared_ptr<IconGenerations> generations, Opening opening,
                   Actions actions);

    std::optional<IconChoice> storedIcon() const;
    // The menu bar picture, when it really is the app's glyph (captured, or from its bundle).
    std::optional<EditorPicture> menuBarGlyph() const;
    EditorPicture appIcon() const;

    Services services_;
    const std::shared_ptr<IconGenerations> generations_;
    Opening opening_;
    Actions actions_;
    EmojiFieldLink emojiField_;
    Observable<std::string> name_;
    Observable<std::optional<IconTile>> pendingTile_;
    Observable<std::string> symbolQuery_;
    Observable<std::optional<CustomIconStore::ImportError>> imageError_;
    std::string nameAtFocus_;
    bool isClosed_ = false;
};

}  // namespace ombrix
