// The platform: every macOS service the system calls, bundled.
//
// The host (or a test) builds one `Platform` and hands it to the system once, at launch; the system
// keeps it for the life of the process. Every pointer is set. The services' own headers say which
// threads may call them.
#pragma once

#include <memory>

#include "platform/accessibility.h"
#include "platform/announcements.h"
#include "platform/appearance.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/child_processes.h"
#include "platform/code_signatures.h"
#include "platform/color_panel.h"
#include "platform/device_objects.h"
#include "platform/displays.h"
#include "platform/distributed_notifications.h"
#include "platform/event_monitors.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/haptic_feedback.h"
#include "platform/hid_state.h"
#include "platform/hot_keys.h"
#include "platform/image_sources.h"
#include "platform/input_method.h"
#include "platform/keyboard_layouts.h"
#include "platform/login_items.h"
#include "platform/login_session.h"
#include "platform/menus.h"
#include "platform/open_panels.h"
#include "platform/os_version.h"
#include "platform/pasteboard.h"
#include "platform/pdf_documents.h"
#include "platform/permissions.h"
#include "platform/power_sources.h"
#include "platform/preferences_domains.h"
#include "platform/private_window_server.h"
#include "platform/process_activities.h"
#include "platform/process_log.h"
#include "platform/processes.h"
#include "platform/quartz_events.h"
#include "platform/restriction_framework.h"
#include "platform/save_panels.h"
#include "platform/screen_capture.h"
#include "platform/screens.h"
#include "platform/software_update.h"
#include "platform/status_bar.h"
#include "platform/symbol_library.h"
#include "platform/symbolic_hot_keys.h"
#include "platform/window_list.h"
#include "platform/windows.h"
#include "platform/workspace.h"

namespace ombrix {

class UserDefaults;

struct Platform {
    std::shared_ptr<OperatingSystem> operatingSystem;
    std::shared_ptr<Application> application;
    std::shared_ptr<Bundles> bundles;
    std::shared_ptr<CodeSignatures> codeSignatures;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Displays> displays;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<StatusBar> statusBar;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<PreferencesDomains> preferencesDomains;
    std::shared_ptr<DistributedNotificationCenter> distributedNotifications;
    std::shared_ptr<Permissions> permissions;
    // Shareable content and screenshots of windows and displays.
    std::shared_ptr<ScreenCapture> screenCapture;
    std::shared_ptr<Processes> processes;
    std::shared_ptr<FileSystem> fileSystem;
    std::shared_ptr<SymbolLibrary> symbols;
    std::shared_ptr<Appearance> appearance;
    // The program's own defaults domain ("com.velmorn.ombrix"), shared with the status bar, which keeps
    // the preferred positions of the program's items there as macOS does.
    std::shared_ptr<UserDefaults> standardDefaults;
    // The macOS 27 menu bar restriction framework, and the activities that keep the program from idling.
    std::shared_ptr<RestrictionFramework> restrictionFramework;
    std::shared_ptr<ProcessActivities> processActivities;
    // CoreAudio and CoreMediaIO: audio devices and processes, cameras.
    std::shared_ptr<DeviceObjects> audioObjects;
    std::shared_ptr<DeviceObjects> mediaIOObjects;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<Windows> windows;
    std::shared_ptr<Menus> menus;
    // Events received: event monitors, the HID system's state, and the window server's private functions.
    std::shared_ptr<EventMonitors> eventMonitors;
    std::shared_ptr<HIDState> hidState;
    std::shared_ptr<PrivateWindowServer> privateWindowServer;
    std::shared_ptr<LoginSession> loginSession;
    // The general pasteboard, and the input method text fields offer their keys to first.
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<InputMethod> inputMethod;
    // VoiceOver announcements and trackpad haptics.
    std::shared_ptr<Announcements> announcements;
    std::shared_ptr<HapticFeedbackPerformer> haptics;
    // Synthetic events: making, posting, the pointer and the cursor.
    std::shared_ptr<QuartzEvents> quartzEvents;
    // IOKit's power sources: whether the Mac has a built-in battery.
    std::shared_ptr<PowerSources> powerSources;
    // ServiceManagement: the program as a login item.
    std::shared_ptr<LoginItems> loginItems;
    // The system's own global shortcuts, and the keyboard layout that names keys.
    std::shared_ptr<SymbolicHotKeys> symbolicHotKeys;
    std::shared_ptr<KeyboardLayouts> keyboardLayouts;
    // The file chooser, the image decoder and the PDF parser.
    std::shared_ptr<OpenPanels> openPanels;
    std::shared_ptr<ImageSources> imageSources;
    std::shared_ptr<PdfDocuments> pdfDocuments;
    // The imported software-update framework.
    std::shared_ptr<SoftwareUpdate> softwareUpdate;
    // Child processes the program starts (the relaunch after a move).
    std::shared_ptr<ChildProcesses> childProcesses;
    // The unified log of the program's own process, read back.
    std::shared_ptr<ProcessLog> processLog;
    // The chooser of where a file the program writes goes.
    std::shared_ptr<SavePanels> savePanels;
    // The shared colour panel.
    std::shared_ptr<ColorPanel> colorPanel;
};

}  // namespace ombrix
