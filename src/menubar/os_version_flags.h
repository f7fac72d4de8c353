// OSVersionFlags: the running macOS version and the one flag every subsystem reads to choose between the
// macOS 15 to 26 behaviour (the divider) and the macOS 27 behaviour (the restriction service). Every such
// difference in the system is decided by these flags, never by version checks of its own: each difference
// is a named predicate here, and the major number and the releases the predicates draw their lines at are
// private. The flags hand out only the minor number (for the rules that look within a release) and the
// major number as text (for the lines that name it), so a comparison of releases elsewhere does not
// compile against them. Code that needs a difference takes the flags value, never a number.
//
// A plain value with no default: the application builds it once at launch from the platform's operating
// system and hands it at construction to every service that needs it; it never changes in a running
// program. A test builds it from the version of the world it makes, so one test binary covers macOS 15,
// 26 and 27 side by side. The patch number is dropped: no rule looks at it, and a version read back
// compares by major and minor. Copyable; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/os_version.h"

namespace ombrix {

// The releases whose differences the system keeps in tables rather than rules: the system item table has a
// column for each, and the glass readings were measured on some of them.
enum class MacOSRelease { macOS15, macOS26, macOS27 };

class OSVersionFlags {
public:
    explicit OSVersionFlags(OSVersion version) : version_(version) { version_.patch = 0; }
    // The version the platform's operating system reports.
    static OSVersionFlags of(const OperatingSystem& operatingSystem) {
        return OSVersionFlags(operatingSystem.operatingSystemVersion());
    }

    // The minor number within the running release, for the rules that look at it there. Every difference
    // between releases is one of the predicates below.
    int minor() const { return version_.minor; }
    // The major number as the texts that name the release show it ("27").
    std::string majorText() const { return std::to_string(version_.major); }
    // The running release when a table has a column for it; none on a release no table knows.
    std::optional<MacOSRelease> tabulatedRelease() const {
        switch (major()) {
            case kSystemItemKeys15Major:
                return MacOSRelease::macOS15;
            case kSystemItemKeys26Major:
                return MacOSRelease::macOS26;
            case kRestrictionServiceMajor:
                return MacOSRelease::macOS27;
            default:
                return std::nullopt;
        }
    }
    // True below macOS 27: the divider hides icons; false from 27 on: the restriction service does.
    bool usesSeparatorMechanism() const { return major() < kRestrictionServiceMajor; }
    // The other side of the same line, from macOS 27 on: the restriction service hides an app's icons
    // by not drawing them; a hidden icon keeps the frame its app reports, and a press there still
    // reaches the app. Pictures come from the menu bar window.
    bool usesRestrictionService() const { return !usesSeparatorMechanism(); }
    // From macOS 27 on the menu bar agent draws the system items that had an owner of their own before.
    bool drawsSystemItemsInMenuBarAgent() const { return major() >= kMenuBarAgentItemsMajor; }
    // Below macOS 26 each app owns the status windows of its items, and a hidden one can be pictured;
    // from 26 on Control Center hosts them all and a hidden one pictures nothing.
    bool appsOwnStatusWindows() const { return major() < kHostedStatusWindowsMajor; }
    // Below macOS 26 System Settings names the pane that holds the menu bar's items Control Center.
    bool namesMenuBarSettingsControlCenter() const { return major() < kMenuBarSettingsPaneMajor; }
    // Only on macOS 26 does what a Control Center or System UI Server item opens belong to another owner
    // than on every other version: Control Center owns its items' status windows, and Siri's menu opens in
    // Notification Center's process.
    bool hasSpecialMenuOwners() const { return major() == kSpecialMenuOwnersMajor; }
    // Below macOS 26 a peek first narrows the divider so that the icon shows beside the chevron.
    bool narrowsDividerForPeek() const { return major() < kUnnarrowedPeekMajor; }
    // Below macOS 26 a direct move of an icon goes under a shield window covering the bar.
    bool movesUnderShield() const { return major() < kUnshieldedMoveMajor; }
    // From macOS 26 on a direct move hides the pointer while it places an icon.
    bool hidesPointerForDirectMove() const { return major() >= kHiddenPointerMoveMajor; }
    // Only on macOS 26 do Control Center's units move within Control Center's own status windows, and does
    // a restart of Control Center redraw every system item.
    bool drawsControlCenterUnitsInOwnWindows() const { return major() == kControlCenterUnitWindowsMajor; }
    // Only on macOS 26 is a hidden icon without a picture pictured the next time it shows.
    bool picturesHiddenIconsWhenShown() const { return major() == kPicturedWhenShownMajor; }
    // From macOS 26 on windows draw Liquid Glass; before it, the translucent visual-effect material.
    bool hasLiquidGlass() const { return major() >= kLiquidGlassMajor; }
    // From macOS 26 on the window manager and the wallpaper agent draw the desktop picture; before it,
    // the Dock does.
    bool drawsDesktopByWallpaperAgent() const { return major() >= kWallpaperAgentMajor; }
    // From macOS 27 on the desktop may show the system's placeholder picture, and the wallpaper agent
    // keeps one more desktop window off screen.
    bool hasWallpaperPlaceholder() const { return major() >= kWallpaperPlaceholderMajor; }

    bool operator==(const OSVersionFlags&) const = default;

private:
    // The major version from which the restriction service hides icons instead of the divider.
    static constexpr int kRestrictionServiceMajor = 27;
    // The major version from which the menu bar agent draws the system items.
    static constexpr int kMenuBarAgentItemsMajor = 27;
    // The major version from which Control Center hosts the status windows of every app's items.
    static constexpr int kHostedStatusWindowsMajor = 26;
    // The releases whose macOS system items keep their visibility under keys of their own, one table each
    // (macOS 27's are the restriction service's).
    static constexpr int kSystemItemKeys15Major = 15;
    static constexpr int kSystemItemKeys26Major = 26;
    // The major version from which System Settings calls the menu bar's pane Menu Bar, not Control Center.
    static constexpr int kMenuBarSettingsPaneMajor = 26;
    // The major version from which windows and panels draw Liquid Glass, clear or regular.
    static constexpr int kLiquidGlassMajor = 26;
    // The major version from which the window manager and the wallpaper agent draw the desktop picture.
    static constexpr int kWallpaperAgentMajor = 26;
    // The major version from which the desktop may show the system's placeholder picture.
    static constexpr int kWallpaperPlaceholderMajor = 27;
    // The one major version with owners of their own for what some system items open.
    static constexpr int kSpecialMenuOwnersMajor = 26;
    // The major version from which a divider that hides icons is no longer narrowed for a peek, and the
    // direct move of an icon goes without the shield that covered the bar before it and hides the pointer.
    static constexpr int kUnnarrowedPeekMajor = 26;
    static constexpr int kUnshieldedMoveMajor = 26;
    static constexpr int kHiddenPointerMoveMajor = 26;
    // The one major version on which Control Center draws its own units in status windows it owns.
    static constexpr int kControlCenterUnitWindowsMajor = 26;
    // The one major version on which a hidden icon is pictured when it next shows.
    static constexpr int kPicturedWhenShownMajor = 26;

    int major() const { return version_.major; }

    OSVersion version_;
};

}  // namespace ombrix
