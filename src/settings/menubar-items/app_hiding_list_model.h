// AppHidingListModel: the model behind the list of Settings › Menu Bar Items and the onboarding step
// "Choose Apps to Hide". It turns the catalog of menu bar apps and the person's choices into one row per
// app (by the rules of `AppHidingRows`) and one row per macOS system item (by `SystemItemRows`), owns
// the search text, carries out the switches (the shared hidden-owner commit, then its own rows again)
// and hands the row views their pictures.
//
// Owner and thread. The Menu Bar Items tab makes one the first time it shows while the object graph
// exists and keeps it while its view lives; onboarding makes its own. Main thread only.
//
// Keeping current. After every full rebuild the model tracks its inputs once (the catalog's apps, the
// hidden owners, the pictures' revision, the panel document; where system items apply also the bar's
// reading, the hidden system items, a pending removal, the ledger and the panel's system item settings)
// and numbers that cycle. The first change posts one main-loop job holding the model weakly and the
// cycle's number; the job rebuilds only when no newer cycle started meanwhile, so a burst of changes
// costs one rebuild and a released model none. The search and the switches rebuild the rows at once
// without starting a cycle. Observed fields change, and notify, only when their values do.
//
// Pictures. App icons come from the table the model is handed (`rowIcons`), which its maker keeps for
// the life of the program: each bundle path is asked of the workspace once, the generic application icon
// standing in for an empty or missing path. Glyphs and the editor's picture come from the captured-image
// provider; without one rows have no glyphs. A stored custom image is read only through the icon renderer,
// which refuses names not of the program's own form.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/system_item_ledger_store.h"
#include "config/icon_choice.h"
#include "config/preferences.h"
#include "custom-icons/custom_icon_renderer.h"
#include "hiding/controller/hiding_controller.h"
#include "item-rows/app_hiding_rows.h"
#include "item-rows/system_item_rows.h"
#include "menubar/os_version_flags.h"
#include "panel/app_icon_table.h"
#include "personalise/app_editor_context.h"
#include "personalise/app_editor_list.h"
#include "personalise/caption_picture.h"
#include "pictures/captured_image_provider.h"
#include "pictures/glyph_extractor.h"
#include "platform/file_system.h"
#include "platform/workspace.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/observation.h"

namespace ombrix {

class AppHidingListModel final : public AppEditorList,
                                 public std::enable_shared_from_this<AppHidingListModel> {
public:
    // Point sizes of the pictures.
    static constexpr double kIconSide = 20;
    static constexpr double kCaptionSide = 12;
    static constexpr double kGlyphPointSize = 16;
    static constexpr double kEditorPointSize = 28;
    // A row's glyph strip: at most this many, each fitted into 32 × 16 points.
    static constexpr size_t kMaxGlyphs = 3;
    static constexpr double kGlyphMaxWidth = 32;
    static constexpr double kGlyphMaxHeight = 16;

    using CaptionPicture = ombrix::CaptionPicture;

    struct Glyph {
        MenuBarItemKey id;
        Image image;
        bool isTemplate = false;
        // The tone of the bar a coloured glyph was pictured against; none for a template.
        std::optional<GlyphExtractor::BarTone> barTone;
        Size size;

        bool operator==(const Glyph&) const = default;
    };

    struct Row {
        // The owner id.
        std::string id;
        std::string name;
        // The process name and bundle identifier line, or empty.
        std::string detail;
        // 20 × 20 points; the program's one picture of the bundle path.
        std::shared_ptr<const Image> icon;
        std::vector<Glyph> glyphs;
        bool isRunning = false;
        int64_t itemCount = 0;
        // The switch is on: the app's icons stay in the menu bar.
        bool isShownInMenuBar = true;
        // macOS can keep the app in the menu bar while others hide (always below macOS 27).
        bool canBeShown = true;
        bool canChange = true;
        // The notice's text and the notice itself.
        std::optional<std::string> notice;
        std::optional<AppHidingRows::Notice> noticeKind;
        bool canPersonalise = false;
        std::optional<std::string> customName;
        std::optional<IconChoice> customIcon;
        std::optional<CaptionPicture> captionPicture;

        bool operator==(const Row&) const = default;
    };

    // What the model reads and writes, from the object graph.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        // The source of menu bar pictures; none: rows have no glyphs and the editor no picture.
        std::shared_ptr<CapturedImageProvider> images;
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        // The rows' pictures of app bundles by path, kept by whoever makes the list again each time it
        // shows, so that a list made later finds the pictures an earlier one made.
        std::shared_ptr<AppIconTable> rowIcons;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<FileSystem> fileSystem;
        // Draws symbols, emoji and stored images of the caption pictures; none: those have no picture.
        std::shared_ptr<CustomIconRenderer> renderer;
        // Makes hiding one of the privacy guard's clients, or not; may be empty.
        std::function<void(bool active)> setPrivacyClient;
        std::string ownBundleID = AppHidingRows::kDefaultOwnBundleID;
    };

    // The size a glyph picture of `picture` points takes in a row's strip: scaled down, never up, into
    // 32 × 16 points; a square of 16 points for a picture without a finite positive size.
    static Size glyphSize(Size picture);

    // Whether the table of macOS system items offers any of them on this macOS: otherwise the list has
    // no System Items at all.
    static bool systemItemsApply(const OSVersionFlags& flags);

    // The model, built and observing.
    static std::shared_ptr<AppHidingListModel> make(Services services, OSVersionFlags flags);
    AppHidingListModel(Services services, OSVersionFlags flags);
    AppHidingListModel(const AppHidingListModel&) = delete;
    AppHidingListModel& operator=(const AppHidingListModel&) = delete;

    const std::string& searchText() const { return searchText_.get(); }
    // A different text is stored and the rows rebuilt; the same text again does nothing.
    void setSearchText(const std::string& text) override;
    // The search trimmed of whitespace is not empty.
    bool isSearching() const;
    const std::vector<Row>& rows() const { return rows_.get(); }
    bool hasApps() const { return hasApps_.get(); }
    bool hasHiddenIcons() const { return hasHiddenIcons_.get(); }
    const std::vector<SystemItemRows::Row>& systemRows() const { return systemRows_.get(); }
    bool hasSystemItems() const { return hasSystemItems_.get(); }
    const std::optional<std::string>& removedSystemItemName() const { return removedSystemItemName_.get(); }
    bool systemItemsApply() const { return systemItemsApply_; }
    const OSVersionFlags& flags() const { return flags_; }
    const std::shared_ptr<Preferences>& preferences() const { return services_.preferences; }
    // The number of the observation cycle in force; not observable.
    int64_t observationGeneration() const { return observationGeneration_; }

    // The switches. A request that does not apply (an unknown or protected app, an unlisted or
    // unhideable system item, a state that already holds) does nothing.
    void setApp(const std::string& id, bool shown);
    void setSystemItem(const std::string& id, bool shown);
    // Takes back the hiding of a system item chosen on an earlier macOS.
    void forgetSystemItemChoice(const std::string& id);
    // Lets the panel show a system item again that macOS hides; no reconcile.
    void showSystemItemInPanel(const std::string& id);

    std::optional<std::string> listedName(const std::string& ownerID) const override;
    // True when some app of the list has exactly this id, whatever the search shows.
    bool hasApp(const std::string& ownerID) const override;
    // The editor's context for a row: the first of its icons that has a picture, at 28 points.
    AppEditorContext editorContext(const Row& row);
    std::optional<AppEditorContext> editorContext(const std::string& ownerID) override;

    // The full refresh: inputs from the catalog, the rows, and a new observation cycle.
    void rebuild();
    // The app's icon: the program's picture of its bundle path, 20 × 20 points.
    std::shared_ptr<const Image> icon(const std::string& ownerID) const;

private:
    // A picture of a menu bar item and whether it is drawn as a template.
    struct Picture {
        Image image;
        bool isTemplate = false;
    };

    void rebuildRows();
    bool rebuildSystemRows();
    void commit(const std::string& id, bool hidden);
    void trackInputs() const;
    void startObserving();
    void rebuildIfCurrent(int64_t generation);
    bool hasPicture(const MenuBarItem& item) const;
    std::optional<Picture> picture(const MenuBarItem& item, double pointSize) const;
    const MenuBarItem* firstItemWithPicture(const std::string& ownerID) const;
    bool hasCapturedGlyph(const MenuBarItem& item) const;
    std::vector<Glyph> rowGlyphs(const std::string& ownerID) const;
    std::optional<CaptionPicture> captionPicture(const std::string& ownerID, const IconChoice& icon);
    Image captionIcon(const std::string& ownerID);

    Services services_;
    OSVersionFlags flags_;
    const AppHidingRows::OwnerIDs owners_;
    bool systemItemsApply_ = false;
    // Every unit's shown name, else its id.
    std::map<std::string, std::string> unitNames_;

    Observable<std::string> searchText_;
    Observable<std::vector<Row>> rows_;
    Observable<bool> hasApps_{false};
    Observable<bool> hasHiddenIcons_{false};
    Observable<std::vector<SystemItemRows::Row>> systemRows_;
    Observable<bool> hasSystemItems_{false};
    Observable<std::optional<std::string>> removedSystemItemName_;

    std::vector<AppHidingRows::Input> inputs_;
    std::map<std::string, std::vector<MenuBarItem>> itemsByApp_;
    std::map<std::string, std::string> iconPaths_;
    std::vector<SystemItemUnits::Record> systemRecords_;
    std::set<std::string> listedUnitIDs_;
    int64_t observationGeneration_ = 0;
    std::map<std::string, Image> captionIcons_;
};

}  // namespace ombrix
