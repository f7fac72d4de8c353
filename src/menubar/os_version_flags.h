// OSVersionFlags: the running macOS version and the one flag every subsystem reads to choose between the
// macOS 15 to 26 behaviour (the divider) and the macOS 27 behaviour (the restriction service). Every such
// difference in the system is decided by these flags, never by version checks of its own.
//
// A plain value with no default: the application builds it once at launch from the platform's operating
// system and hands it at construction to every service that needs it; it never changes in a running
// program. A test builds it from the version of the world it makes, so one test binary covers macOS 15,
// 26 and 27 side by side. The patch number is dropped: no rule looks at it, and a version read back
// compares by major and minor. Copyable; any thread.
#pragma once

#include <cstdint>

#include "platform/os_version.h"

namespace ombrix {

// The major version from which the restriction service hides icons instead of the divider.
inline constexpr int64_t kRestrictionServiceMajor = 27;
// The major version from which Control Center hosts the status windows of every app's items.
inline constexpr int64_t kHostedStatusWindowsMajor = 26;
// The releases whose macOS system items keep their visibility under keys of their own, one table each
// (macOS 27's are the restriction service's).
inline constexpr int64_t kSystemItemKeys15Major = 15;
inline constexpr int64_t kSystemItemKeys26Major = 26;
// The major version from which System Settings calls the menu bar's pane Menu Bar, not Control Center.
inline constexpr int64_t kMenuBarSettingsPaneMajor = 26;
// The major version from which windows and panels draw Liquid Glass, clear or regular.
inline constexpr int64_t kLiquidGlassMajor = 26;
// The major version from which the window manager and the wallpaper agent draw the desktop picture, not
// the Dock.
inline constexpr int64_t kWallpaperAgentMajor = 26;
// The major version from which the desktop may show the system's placeholder picture, and the wallpaper
// agent keeps a desktop window off screen.
inline constexpr int64_t kWallpaperPlaceholderMajor = 27;
// The one major version on which Control Center owns the status windows of its items itself and Siri's
// item opens its menu in Notification Center's process.
inline constexpr int64_t kSpecialMenuOwnersMajor = 26;
// The major version from which a divider that hides icons is no longer narrowed for a peek, and the
// direct move of an icon goes without the shield that covered the bar before it.
inline constexpr int64_t kUnnarrowedPeekMajor = 26;
inline constexpr int64_t kUnshieldedMoveMajor = 26;
// The one major version on which Control Center draws its own units in status windows it owns: they move
// within its windows, and a restart of it redraws every system item.
inline constexpr int64_t kControlCenterUnitWindowsMajor = 26;

class OSVersionFlags {
public:
    explicit OSVersionFlags(OSVersion version) : version_(version) { version_.patch = 0; }
    // The version the platform's operating system reports.
    static OSVersionFlags of(const OperatingSystem& operatingSystem) {
        return OSVersionFlags(operatingSystem.operatingSystemVersion());
    }

    // The running version, without its patch number.
    OSVersion version() const { return version_; }
    // The running macOS major version.
    int64_t major() const { return version_.major; }
    // True below macOS 27: the divider hides icons; false from 27 on: the restriction service does.
    bool usesSeparatorMechanism() const { return major() < kRestrictionServiceMajor; }
    // The other side of the same line, from macOS 27 on: the restriction service hides an app's icons
    // by not drawing them; a hidden icon keeps the frame its app reports, and a press there still
    // reaches the app. Pictures come from the menu bar window.
    bool usesRestrictionService() const { return !usesSeparatorMechanism(); }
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
    // Only on macOS 26 do Control Center's units move within Control Center's own status windows, and does
    // a restart of Control Center redraw every system item.
    bool drawsControlCenterUnitsInOwnWindows() const { return major() == kControlCenterUnitWindowsMajor; }
    // From macOS 26 on windows draw Liquid Glass; before it, the translucent visual-effect material.
    bool hasLiquidGlass() const { return hasLiquidGlass(major()); }
    // The same for a major version alone, for the pure rules that take only the number.
    static constexpr bool hasLiquidGlass(int64_t major) { return major >= kLiquidGlassMajor; }
    // From macOS 26 on the window manager and the wallpaper agent draw the desktop picture; before it,
    // the Dock does.
    static constexpr bool drawsDesktopByWallpaperAgent(int64_t major) {
        return major >= kWallpaperAgentMajor;
    }
    // From macOS 27 on the desktop may show the system's placeholder picture, and the wallpaper agent
    // keeps one more desktop window off screen.
    static constexpr bool hasWallpaperPlaceholder(int64_t major) {
        return major >= kWallpaperPlaceholderMajor;
    }

    bool operator==(const OSVersionFlags&) const = default;

private:
    OSVersion version_;
};

}  // namespace ombrix
