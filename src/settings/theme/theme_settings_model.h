// ThemeSettingsModel: the model behind the Theme section of Settings › Panel, and the only writer of the
// panel theme from Settings.
//
// It reads the stored theme of the main panel (the record "main" of the stored document, else the
// document's own theme) and turns it into what the section shows: the selected preset, the Custom values,
// the selected preset's adjustment, the resolved theme of every swatch and of the preview, the warning
// caption and the footer. Every edit of the section (a swatch, the Custom glass, tint style, colours and
// Blend points, the Strength, Glass level and Liquid Glass Tint sliders, Reset) goes through it and ends
// in one of three writes: `commit` (the Custom values), `commitAdjustment` (one preset's tuning) or
// `select` (the preset). Each goes through `Preferences::setMainTheme`, which writes nothing for an
// unchanged document.
//
// Writes are few. While a slider or a Blend point is dragged, edits only go into two drafts (the Custom
// values, the selected preset's adjustment) that the swatches and the preview show at once; the drag's end
// writes them once. Colour-panel changes, which arrive continuously, are written 0.3 s after the last one.
// The legibility warning is held at its value from a drag's start until the drag ends, and a new warning
// is spoken to VoiceOver once, at low priority: at once when a drag ends, 0.5 s after an edit outside a
// drag (a later edit replaces the pending announcement). A warning that stays is not spoken again.
//
// Owner and thread. The Panel tab's model makes one and keeps it for as long as it lives itself. Main
// thread only. Every read registers its observations (the stored document, the drafts, the Mac's
// appearance and accessibility options), so the section redraws when the theme changes from anywhere;
// each observable field is written only when its value changes. The delayed write and the delayed
// announcement are the only work it starts; each holds the model weakly, at most one of each is pending,
// and both are cancelled when the model goes.
#pragma once

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "config/rgba_color.h"
#include "config/theme_choice.h"
#include "menubar/menu_bar_item.h"
#include "panel/chevron/chevron_count_image.h"
#include "panel/panel_view_model.h"
#include "pictures/captured_image_provider.h"
#include "platform/announcements.h"
#include "platform/application.h"
#include "platform/preferences_domains.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "settings/theme/theme_wallpaper.h"
#include "themes/panel_theme.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_resolved.h"

namespace ombrix {

class ThemeSettingsModel : public std::enable_shared_from_this<ThemeSettingsModel> {
public:
    // The one footer the section shows, when one does.
    enum class Footer { reduceTransparency, macOS15, macOS15StoredClear };
    // The caption under the Liquid Glass Tint slider: which backgrounds make the labels hard to read.
    enum class ClearTintCaption { overLight, overDark };

    // One icon picture of the preview panel.
    struct PreviewPicture {
        Image image;
        // A template the panel tints.
        bool isTemplate = false;

        bool operator==(const PreviewPicture&) const = default;
    };
    // Asked for the stored picture of an item at a point size; none when it has none. Never captures.
    using PictureSource = std::function<std::optional<PreviewPicture>(const MenuBarItem&, double pointSize)>;
    // Makes a panel model for the record "main".
    using PreviewPanelMaker = std::function<std::shared_ptr<PanelViewModel>()>;
    // The chevron's closed picture for a menu bar symbol; none when it cannot be drawn.
    using ChevronPictureMaker = std::function<std::optional<ChevronPicture>(MenuBarSymbol)>;

    // The delays of the late writes and of the announcement.
    static constexpr Duration kColorWriteDelay = seconds(0.3);
    static constexpr Duration kAnnouncementDelay = seconds(0.5);
    // The point size the preview's pictures are asked at, and how many it shows.
    static constexpr double kPreviewPictureSize = 18;
    static constexpr std::size_t kMaxPreviewPictures = 8;
    // Where the menu bar's background setting is read.
    static constexpr const char* kMenuBarBlurKey = "SLSMenuBarUseBlurredAppearance";
    static constexpr const char* kGlobalDomain = "NSGlobalDomain";

    struct Services {
        std::shared_ptr<Preferences> preferences;
        // The program's one theme environment.
        std::shared_ptr<PanelThemeEnvironment> environment;
        // Made together with the model; the section drives it.
        std::shared_ptr<ThemeWallpaper> wallpaper;
        // None: nothing is announced.
        std::shared_ptr<Announcements> announcements;
        // Where the menu bar's background setting is read; none reads it as off.
        std::shared_ptr<PreferencesDomains> preferencesDomains;
        // None: the preview shows no panel.
        PreviewPanelMaker makePreviewPanel;
        // Tells when the program becomes active again; none: never.
        std::shared_ptr<Application> application;
        // None: the preview's menu bar has no chevron.
        ChevronPictureMaker chevronPicture;
    };

    // The model with no drafts and no drag, the preview panel shown, `previewPictures` as given, and the
    // warning in force now taken as already announced.
    static std::shared_ptr<ThemeSettingsModel> make(Services services,
                                                    std::vector<PreviewPicture> previewPictures = {});
    ~ThemeSettingsModel();
    ThemeSettingsModel(const ThemeSettingsModel&) = delete;
    ThemeSettingsModel& operator=(const ThemeSettingsModel&) = delete;

    // ---- reading; each registers what it reads
    // The stored main theme: the record "main"'s, else the document's; may be none.
    std::optional<ThemeChoice> storedTheme() const;
    // The draft when there is one, else the stored Custom values.
    PanelTheme::CustomValues custom() const;
    PanelTheme::Preset preset() const;
    // `preset` when this macOS offers it, else system.
    PanelTheme::Preset selectedSwatch() const;
    // The Custom glass when this macOS offers it, else frosted.
    PanelTheme::Glass customGlass() const;
    struct SliderRows {
        bool showsStrength = false;
        bool showsGlassLevel = false;
        bool operator==(const SliderRows&) const = default;
    };
    SliderRows sliderRows() const;
    // The choice `preset` is drawn with here, drafts included.
    std::optional<ThemeChoice> choice(PanelTheme::Preset preset) const;
    // The adjustment draft, else the stored adjustment of `preset`, else an empty one.
    ThemeAdjustment adjustment() const;
    // The selected preset's built-in strength for the Mac's appearance; 0 for Custom.
    double baseStrength() const;
    PanelTheme::Resolved resolved(PanelTheme::Preset preset) const;
    // The warning the section shows: the held one while something is dragged.
    PanelTheme::StrengthWarning strengthWarning() const;
    std::optional<ClearTintCaption> clearTintCaption() const;
    std::optional<Footer> footer() const;

    // The values the rows show.
    double strengthValue() const;
    double glassLevelValue() const;
    double clearTintValue() const;

    const std::optional<PanelTheme::CustomValues>& draft() const { return draft_.get(); }
    const std::optional<ThemeAdjustment>& adjustmentDraft() const { return adjustmentDraft_.get(); }
    bool isDraggingStrength() const { return isDraggingStrength_.get(); }
    bool isDraggingPoint() const { return isDraggingPoint_.get(); }
    const std::vector<PreviewPicture>& previewPictures() const { return previewPictures_.get(); }
    const std::shared_ptr<PanelViewModel>& previewPanel() const { return previewPanel_.get(); }
    bool isPreviewPanelShown() const { return isPreviewPanelShown_.get(); }
    bool showsMenuBarBackground() const { return showsMenuBarBackground_.get(); }
    const std::shared_ptr<ThemeWallpaper>& wallpaper() const { return services_.wallpaper; }
    const std::shared_ptr<PanelThemeEnvironment>& environment() const { return services_.environment; }
    const std::shared_ptr<Preferences>& preferences() const { return services_.preferences; }
    // The chevron's closed picture for the person's menu bar symbol; registers the symbol's read.
    std::optional<ChevronPicture> chevronPicture() const;
    PanelTheme::StrengthWarning announcedWarning() const { return announcedWarning_; }

    // ---- editing
    void select(PanelTheme::Preset preset);
    void commit(const PanelTheme::CustomValues& values);
    void commitAdjustment(const ThemeAdjustment& adjustment, PanelTheme::Preset preset);
    void setTintStyle(PanelTheme::TintStyle style);
    // `color` as the colour panel hands it, in sRGB; one whose conversion failed (a component that is not
    // finite) is ignored. Written 0.3 s after the last change.
    void setColor(const RGBAColor& color, std::size_t index);
    void removeColor(std::size_t index);
    std::optional<std::size_t> addPoint();
    std::optional<std::size_t> addPoint(double x, double y);
    void movePoint(std::size_t index, double x, double y, bool ended);
    void setPointColor(const RGBAColor& color, std::size_t index);
    void removePoint(std::size_t index);
    void setStrength(double value);
    void setCustomStrength(double value);
    void setFrost(double value);
    // The Glass level slider: it shows 1 − frost and writes 1 − its value.
    void setGlassLevel(double value);
    void setClearTint(double value);
    void setDraggingStrength(bool dragging);
    // Reset: the selected preset's tuning removed.
    void reset();

    // ---- lifecycle
    void showPreviewPanel();
    // The preview's chevron: the panel hidden to show the picture alone, or shown again.
    void togglePreviewPanel();
    // While the subscription lives, each time the program becomes active the menu bar's background
    // setting is read again (the person may have changed it in System Settings meanwhile).
    Subscription refreshMenuBarBackgroundOnActivation();
    // The section went away: the preview's panel model goes with it.
    void hidePreviewPanel();
    void refreshMenuBarBackground();
    void endEditing();
    void flushColorWrite();
    void announceWarning();
    void scheduleWarningAnnouncement(Duration delay);

    // The preview's pictures: hidden owners' items first, then the others, each in snapshot order; the
    // program's own items and repeated keys left out; at most eight. No source gives none.
    static std::vector<PreviewPicture> makePreviewPictures(const std::vector<MenuBarItem>& items,
                                                           const std::set<std::string>& hiddenOwners,
                                                           const PictureSource& images, pid_t ownPID);
    static std::vector<PreviewPicture> makePreviewPictures(
        const MenuBarCatalog& catalog, const std::set<std::string>& hiddenOwners,
        const std::shared_ptr<CapturedImageProvider>& images, pid_t ownPID);

private:
    explicit ThemeSettingsModel(Services services);
    bool isDragging() const { return isDraggingStrength_.peek() || isDraggingPoint_.peek(); }
    // The adjustment with `change` applied, drafted during a slider drag or written at once.
    void editAdjustment(ThemeAdjustment adjustment);
    void editCustom(const PanelTheme::CustomValues& values);
    // The values put into the draft and written late.
    void draftColorChange(PanelTheme::CustomValues values);
    std::optional<std::size_t> appendPoint(PanelTheme::CustomValues values, double x, double y);
    static Task<void> writeColorLater(std::weak_ptr<ThemeSettingsModel> weak);
    static Task<void> announceLater(std::weak_ptr<ThemeSettingsModel> weak, Duration delay);

    Services services_;
    Observable<std::optional<PanelTheme::CustomValues>> draft_;
    Observable<std::optional<ThemeAdjustment>> adjustmentDraft_;
    Observable<bool> isDraggingStrength_{false};
    Observable<bool> isDraggingPoint_{false};
    Observable<std::vector<PreviewPicture>> previewPictures_;
    Observable<std::shared_ptr<PanelViewModel>> previewPanel_;
    Observable<bool> isPreviewPanelShown_{true};
    Observable<bool> showsMenuBarBackground_{false};
    PanelTheme::StrengthWarning heldWarning_ = PanelTheme::StrengthWarning::none;
    PanelTheme::StrengthWarning announcedWarning_ = PanelTheme::StrengthWarning::none;
    TaskHandle colorWrite_;
    TaskHandle warningAnnouncement_;
};

}  // namespace ombrix
