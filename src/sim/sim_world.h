// SimWorld: the simulated Mac.
//
// One model holds everything the platform interfaces show: the macOS version, displays and their menu
// bars, running processes, every status item and the window server's windows, Accessibility trees,
// other apps' preference domains, the pointer and the keyboard, permissions. `platform()` hands out
// the interfaces of src/platform/ implemented over this model; the system only ever sees those. Hosts
// and tests drive the world through the calls below (launch and quit apps, move the pointer, click,
// ⌘-drag, press keys, change domains) and read what is on screen through `screen()`.
//
// Threads. Every member is thread-safe: one mutex guards the model, and Accessibility and window-list
// reads come from the scanner's queue. Nothing calls out while the mutex is held: observers of the
// platform (Accessibility notifications, running-list changes, workspace and distributed
// notifications) and the world's change observers are posted to the current runtime's main loop, never
// run inline in the call that caused them.
//
// Time. The world reads the current runtime's clock. An Accessibility message to a slow or hung app
// says how long it takes and the runtime spends that time (`Runtime::spend`): live, the caller waits;
// on virtual time a read that times out returns exactly the messaging timeout later, with no real wait,
// and reads made side by side in a parallel map spend their time side by side.
//
// Ownership. Make a world with `SimWorld::make`. The platform adaptors share the world's model, so the
// interfaces stay usable as long as the system holds its `Platform`, even after the world is gone.
#pragma once

#include <sys/types.h>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/appearance.h"
#include "platform/bundle.h"
#include "platform/color_panel.h"
#include "platform/os_version.h"
#include "platform/platform.h"
#include "platform/window_accessibility.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/property_list.h"
#include "runtime/subscription.h"
#include "sim/sim_app_open.h"
#include "sim/sim_capture_switches.h"
#include "sim/sim_child_processes_model.h"
#include "sim/sim_feedback_model.h"
#include "sim/sim_files_ui_model.h"
#include "sim/sim_login_items_model.h"
#include "sim/sim_quartz_record.h"
#include "sim/sim_restriction_switches.h"
#include "sim/sim_scenario.h"
#include "sim/sim_software_update_model.h"
#include "sim/sim_system_settings.h"

namespace ombrix {

class SimModel;  // the world's state, private to src/sim/

using SimItemID = uint64_t;
using SimWindowNumber = uint32_t;

// Modifier flags as key events carry them.
namespace SimModifier {
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
}  // namespace SimModifier

// Key codes the world understands.
namespace SimKeyCode {
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t command = 55;
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t downArrow = 125;
inline constexpr uint16_t upArrow = 126;
}  // namespace SimKeyCode

// A mouse button: the left, the right, or one of the others (a middle button or a side button).
enum class SimMouseButton { left, right, other };

// The event types and the pressed-buttons bit of a button.
EventType mouseDownType(SimMouseButton button);
EventType mouseUpType(SimMouseButton button);
uint64_t pressedButtonBit(SimMouseButton button);

// The two services of audio and camera devices.
enum class SimDeviceService {
    audio,   // CoreAudio: audio devices and processes
    camera,  // CoreMediaIO: cameras
};

// A picture ready to draw: a built-in symbol by name, or an image.
struct SimPicture {
    std::string symbol;
    std::shared_ptr<const Image> image;
    bool isTemplate = true;

    bool isEmpty() const { return symbol.empty() && !image; }
};

// ---- What is on screen: an immutable copy taken by `screen()` ----

struct SimDisplayView {
    uint32_t displayID = 0;
    Rect bounds;  // window-server coordinates
    double scale = 2;
    std::optional<Rect> notch;  // the camera housing's gap, window-server coordinates
    bool hasMenuBar = true;
    double menuBarHeight = 24;
    bool isMain = false;
    // The desktop picture and how it is drawn; none draws the default gradient.
    std::shared_ptr<const Image> desktopPicture;
    DesktopImageOptions desktopOptions;
};

// One title of the front app's menus (the Apple menu first, then the app's name in bold).
struct SimMenuTitleView {
    std::string title;
    Rect frame;  // window-server coordinates
    bool isAppleMenu = false;
    bool isAppName = false;
};

struct SimStatusItemView {
    SimItemID id = 0;
    pid_t ownerPID = 0;  // the process whose item it is
    std::string ownerName;
    std::optional<std::string> ownerBundleIdentifier;
    std::string autosaveName;
    std::optional<std::string> identifier;  // "AXIdentifier"
    std::string title;
    SimPicture picture;
    double length = SimItemSpec::kVariableLength;
    bool isVisible = true;
    bool isSystem = false;    // Control Center, the clock and other system items
    bool isOwn = false;       // an item of the program itself
    Rect frame;               // its status window, window-server coordinates
    bool isOnScreen = false;  // drawn in a menu bar
    SimWindowNumber windowNumber = 0;
    pid_t windowOwnerPID = 0;
    bool isHighlighted = false;  // its menu is open
    std::optional<double> preferredPosition;
    // Own items: what the program drew over the button, back to front, covering its frame.
    std::vector<std::shared_ptr<const Image>> overlays;
};

enum class SimWindowKind { desktop, menuBar, statusItem, menu, app, own };

// ---- Faults the window server can show (SimWorld's switches) ----

// How the window list answers as a whole.
enum class SimWindowListFault {
    none,
    noList,              // the call gives nothing
    notAList,            // a dictionary instead of an array
    entryOfAnotherKind,  // the array holds an entry that is no dictionary
};

// What happens to one key of the window list's entries.
enum class SimWindowKeyFault {
    missing,   // the key is left out
    mistyped,  // the key holds a value of another kind (a number as text, a text as a number, ...)
};

// Which call of the active display list fails.
enum class SimDisplayListFault { none, countFails, listFails };

// How a press posted at the session tap reaches the program's window it lands on.
enum class SimSessionTapDelivery {
    prompt,  // at once
    late,    // after a delay
    never,   // it is lost
};

// One row of a menu of the program as the window server draws it.
struct SimMenuRowView {
    std::string text;           // a tick, the title and the subtitle
    std::string keyEquivalent;  // its modifiers' symbols and its key ("⌃⌥⌘H"); empty for none
    bool isSeparator = false;
    bool isSectionHeader = false;
    bool isEnabled = true;
    bool hasSubmenu = false;
    bool isSelected = false;  // the row the arrows or type-select lit up
};

// An alert the system draws in a window of its own (a privacy prompt, the update framework's windows):
// the app's icon, a bold headline, a message and buttons stacked under it, the default one first.
struct SimAlertView {
    std::string appName;  // the app it speaks for, whose icon it shows
    std::string headline;
    std::vector<std::string> messageLines;  // the message, wrapped to the alert's width
    std::vector<std::string> buttons;       // top to bottom; the first is the default
    bool showsProgress = false;             // an indeterminate progress bar under the message

    bool operator==(const SimAlertView&) const = default;
};

// A prompt the system showed for the program: what it asked for ("accessibility", "screenRecording") and
// the button the person answered with (none while it is still up).
struct SimPromptRecord {
    std::string kind;
    std::optional<std::string> answer;

    bool operator==(const SimPromptRecord&) const = default;
};

struct SimWindowView {
    SimWindowNumber number = 0;
    pid_t ownerPID = 0;
    std::string ownerName;
    int layer = 0;
    Rect bounds;  // window-server coordinates
    double alpha = 1;
    bool isOnScreen = true;
    std::string name;
    SimWindowKind kind = SimWindowKind::app;
    std::optional<SimItemID> statusItem;   // for status windows and the menus they opened
    std::vector<std::string> menuEntries;  // for menus
    std::vector<SimMenuRowView> menuRows;  // for the program's menus: how each entry is drawn
    std::shared_ptr<const Image> picture;  // for the program's own windows: what they show
    // For the program's own windows: the material behind their content, and whether the window looks dark
    // (its own appearance, else the app's).
    std::optional<WindowMaterial> material;
    bool isDark = false;
    // For the program's own windows: whether the window server casts the window's shadow.
    bool hasShadow = false;
    // For the program's own windows, while a cross-fade runs: the fade, what the window showed before it
    // and how opaque that still is.
    std::optional<WindowCrossFade> crossFade;
    std::shared_ptr<const Image> crossFadeBefore;
    double crossFadeOpacity = 0;
    // For the program's own windows: what their content offers assistive apps, frames in window-server
    // coordinates.
    std::optional<WindowAccessibilityElement> accessibility;
    // For the program's own windows: the style (a titled one has a title bar above its bounds), the
    // toolbar and its selected item, and whether it is the key window.
    uint64_t styleMask = 0;
    std::optional<Toolbar> toolbar;
    std::optional<std::string> toolbarSelection;
    bool isKey = false;
    // For the system's alerts: what they show.
    std::optional<SimAlertView> alert;
};

struct SimProcessView {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::string name;
    std::string bundlePath;
    std::string executablePath;
    SimAppKind kind = SimAppKind::regular;
    Date launchDate;
    bool isSystem = false;  // Control Center, the Dock, ...
    bool isOwn = false;
};

struct SimScreenState {
    OSVersion version;
    bool barIsDark = false;            // the menu bar is drawn dark (its appearance is a dark one)
    bool menusAreDark = false;         // menus are drawn in the dark appearance
    bool increasedContrast = false;    // Accessibility's Increase Contrast is on
    bool reducedTransparency = false;  // Accessibility's Reduce Transparency is on
    // The person's accent colour under each appearance (indexed by `AccentAppearance`), which selected
    // toolbar items are drawn in.
    SimAccentColors accentColors = SimAppearance::kDefaultAccentColors;
    std::vector<SimDisplayView> displays;  // the first one is the main display
    std::optional<pid_t> frontApp;         // the app that owns the menu bar
    std::vector<SimMenuTitleView> menus;   // the front app's menus on every display with a bar
    std::vector<SimStatusItemView> items;  // left to right
    std::vector<SimWindowView> windows;    // front to back
    Point pointer;                         // window-server coordinates
    uint64_t pressedButtons = 0;           // bit 0 left, bit 1 right
    uint64_t modifierFlags = 0;
    Date date;              // the wall clock, for the clock's text
    std::string clockText;  // "Thu 15 Jan 09:00"
};

// How the menu of one status item opens when it is pressed or clicked, beyond the usual menu at once
// under the item (section 7 of the simulated Mac's behaviours).
struct SimMenuBehaviour {
    // From the press or click to the menu on screen.
    Duration delay{0};
    // Where it opens instead of under the item: far from the bar, beside the hidden icons, under the
    // drawn icon whatever the item's Accessibility frame says.
    std::optional<Rect> frame;
    // A popover or an ordinary window opens at a lower layer than a menu's 101.
    int layer = 101;
    // Where it moves during its first moments: each frame this long after it opened, in order.
    std::vector<std::pair<Duration, Rect>> moves;
    // It closes by itself this long after it opened.
    std::optional<Duration> closesAfter;
    // "AXPress" and "AXShowMenu" succeed but open nothing; only a click opens it.
    bool opensOnlyOnClick = false;
};

// ---- The world ----

class SimWorld {
public:
    // A world started from `scenario`. The files of its home folder (preferences, ...) lie in the host
    // folder `storage`; the simulated Mac knows its home by a fixed path (`home()`), whatever `storage`
    // is. The current runtime must be installed: the world reads its clock and posts to its main loop.
    static std::shared_ptr<SimWorld> make(SimScenario scenario, std::filesystem::path storage);

    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    // The platform interfaces over this world, for the system. Each call returns the same objects.
    Platform platform();

    // The person's home folder as the simulated Mac knows it: `SimScenario::kHomeFolder`.
    const std::filesystem::path& home() const;
    OSVersion version() const;

    // -- Processes --
    // Launches an app of the scenario that is not running, by bundle identifier or name. None when the
    // scenario has no such app or no pid is free (the reason is logged).
    std::optional<pid_t> launch(const std::string& bundleIdentifierOrName);
    // Launches a new app (its items appear at once). None when no pid is free (the reason is logged).
    std::optional<pid_t> launch(SimAppSpec app);
    // The process ends: its windows and status items go away. False when no such process runs.
    bool quit(pid_t pid);
    bool quit(const std::string& bundleIdentifierOrName);
    // Makes an app the front app (its menus take the bar's left end).
    bool activate(pid_t pid);
    pid_t ownPID() const;
    std::optional<pid_t> pidOf(const std::string& bundleIdentifierOrName) const;
    std::vector<SimProcessView> processes() const;
    // A termination signal. Another process ends; the program's own process gets the signal through
    // `Processes::observeSignal` (delivered on the main loop), or ends when nothing observes it.
    void sendSignal(pid_t pid, int signal);
    // A system process (Control Center, the menu bar agent, the Dock, Notification Center's UI, ...)
    // restarts: it ends and starts again with a new pid, drawing its status items anew where they were.
    // None when no such system process runs or no pid is free.
    std::optional<pid_t> restartSystemProcess(const std::string& bundleIdentifier);

    // -- Status items --
    std::optional<SimItemID> findItem(pid_t owner, const std::string& autosaveNameOrIdentifier) const;
    // A running app makes one more status item, as an app that sets up its icons one by one does; none
    // when no such process runs.
    std::optional<SimItemID> addStatusItem(pid_t owner, const SimItemSpec& item);
    bool setItemLength(SimItemID item, double length);
    bool setItemTitle(SimItemID item, std::string title);
    bool setItemVisible(SimItemID item, bool visible);
    // macOS takes a system item off the bar (after a move across a divider) and switches it off in its
    // own settings: the item goes away and its visibility value in `domain` becomes `off`. False when no
    // such system item exists.
    bool removeSystemItem(SimItemID item, const std::string& domain, const std::string& key, bool currentHost,
                          PropertyListValue off);
    // The program's items made from now on come without a button, as AppKit may give none.
    void setOwnStatusItemsWithoutButton(bool without);
    // The program's image asset `name` cannot be loaded (or, `missing` false, loads again).
    void setAssetMissing(const std::string& name, bool missing = true);
    // On 27, macOS ends the expanded-interface session of the program's item named `autosaveName`; false
    // when it has none.
    bool endExpandedInterfaceSession(const std::string& autosaveName);
    // macOS keeps the item beside Control Center whenever its place would leave it undrawn (a pin), or
    // keeps it out of the bar (its window's frame empty). False when there is no such item.
    bool setItemPinned(SimItemID item, bool pinned);
    bool setItemKeptOutOfBar(SimItemID item, bool keptOut);
    // The item's app reports its frame this far off its drawn window from now on, or (`unreadable`)
    // cannot report it at all: "AXPosition" and "AXSize" fail. False when there is no such item.
    bool setReportedFrameOffset(SimItemID item, Point offset);
    bool setReportedFrameUnreadable(SimItemID item, bool unreadable);
    // How the item's menu opens from now on. False when there is no such item.
    bool setMenuBehaviour(SimItemID item, SimMenuBehaviour behaviour);

    // -- The person's pointer, mouse and keyboard (window-server coordinates) --
    // The pointer stays on the screens: a point off every display takes it to the nearest point of the
    // nearest one; a coordinate that is not a number leaves that coordinate as it was.
    void movePointer(Point to);
    void mouseDown(SimMouseButton button = SimMouseButton::left);
    void mouseUp(SimMouseButton button = SimMouseButton::left);
    // Down and up at `at`.
    void click(Point at, SimMouseButton button = SimMouseButton::left);
    // Command held, down at `from`, drag, up at `to`, Command released.
    void commandDrag(Point from, Point to);
    // Modifiers held by the person (the flags `NSEvent.modifierFlags` reads).
    void setModifierFlags(uint64_t flags);
    // An open menu of the program's takes the key (Escape, the arrows, Return, type-select, key
    // equivalents); Escape closes an app's open menu; any other key goes to the program's key window,
    // typing what the US layout types with these modifiers and those held.
    void keyDown(uint16_t keyCode, uint64_t modifiers = 0);
    // Types `text` into the program's key window one character at a time: a character of the layout as
    // its key (with Shift when it needs it), an accented one a dead key composes ("é", "ü", "ñ") as the
    // dead key with Option and then the letter's key, through the input method as a person types it,
    // and anything else (an emoji, a character of another script) as a key typing the committed
    // character, as the character palette inserts it. While one of the program's menus is open the keys
    // go to it. False when the program has neither a key window nor an open menu.
    bool typeText(const std::string& text);
    // A scroll of the wheel or trackpad at the pointer, bound for the window under it whether or not the
    // program is active: deltas in points when precise, else in lines; positive moves the content down
    // (y) or right (x). Phases as a trackpad gesture and its momentum have them.
    void scrollWheel(double deltaX, double deltaY, EventPhase phase = EventPhase::none,
                     EventPhase momentumPhase = EventPhase::none, bool precise = true);
    // The person drags files (their file URLs) from the Finder to `to`: the program's window under it
    // hears the drag come in and move, a window it left hears it leave. `endFileDrag` drops the files
    // where the drag is, or (`drop` false) takes them away. A drag from a browser carries web links
    // among the URLs, in the order the person picked them, and the window hears them as they are.
    void dragFiles(std::vector<std::string> fileURLs, Point to);
    void endFileDrag(bool drop = true);

    // -- The program's own menus: the person's choice or dismissal --
    // Chooses the enabled item titled `title` in the program's open menu (or one of its submenus); false
    // when no menu of the program is open or it has no such item.
    bool chooseMenuItem(const std::string& title);
    // The same with `modifiers` held as the person chooses, so that an item's Option alternate stands in
    // its place.
    bool chooseMenuItem(const std::string& title, uint64_t modifiers);
    // Dismisses the program's open menu; false when none is open.
    bool dismissMenu();

    // -- The program's own application object --
    // Starts the program as macOS starts an agent app: the delegate's did-finish-launching runs.
    void launchOwnApplication();
    // The person opens the app again (Finder, Dock, Spotlight): should-handle-reopen.
    void reopenOwnApplication();
    // Whether the program's process has ended (terminate, exit or a signal nobody observed).
    bool ownProcessEnded() const;
    // The status the program's process ended with through an exit (terminating is an exit with 0); none
    // while it runs or when a signal's default action ended it.
    std::optional<int> ownExitStatus() const;
    // Every action message the program sent along its responder chain ("copy:", "undo:", ...).
    std::vector<std::string> sentActions() const;
    // The person opens the program again after its process ended: a new process of the same app starts
    // with the next free pid, in the same home with the same defaults; the caller then starts the program
    // and `launchOwnApplication`. None while the program still runs (or when no pid is free).
    std::optional<pid_t> relaunchOwnProcess();
    // Whether the program's own app was opened again since the last ask, after its process ended (the
    // relaunch script of a move to Applications opens the copy so): a new process of it runs from the
    // bundle that was opened, and the caller starts the program in it as after `relaunchOwnProcess`.
    bool takeOwnOpenedAgain();

    // -- Other apps' preferences domains --
    void setDomainValue(const std::string& domain, const std::string& key,
                        std::optional<PropertyListValue> value, bool currentHost = false);
    std::optional<PropertyListValue> domainValue(const std::string& domain, const std::string& key,
                                                 bool currentHost = false) const;

    // -- What the person sets in System Settings --
    // Each given field replaces the world's, with the notice macOS posts for it: the appearance, the
    // display options and the accent colour reach their observers; the preferred languages are read
    // afresh, and the program's texts follow them at its next launch (`ownLocalization`), as an app's do.
    void applySystemSettings(const SimSystemSettings& settings);
    std::vector<std::string> preferredLanguages() const;
    // The localization macOS chooses for the program's bundle (English, its development language, and
    // Turkish) from the preferred languages: the language its texts are in when it launches now.
    std::string ownLocalization() const;

    // -- Appearance and display settings, as the person changes them in System Settings --
    void setEffectiveAppearance(AppearanceName appearance);
    void setAccessibilityDisplayOptions(const AccessibilityDisplayOptions& options);
    // The accent colour under each appearance (indexed by `AccentAppearance`); none fails its conversion.
    void setAccentColors(const std::array<std::optional<Rgba8>, 4>& colors);
    void setScrollerStyle(ScrollerStyle style);
    // Every system colour's conversion to sRGB fails while set.
    void setSystemColorConversionFails(bool fails);

    // -- How apps answer Accessibility --
    // Replaces how a running process answers from now on (latency, hung, extras menu bar), as an app
    // that becomes busy or recovers; a message already waiting for its answer keeps the cost it was sent
    // with. False when no such process runs.
    bool setAccessibility(pid_t pid, SimAccessibilitySpec accessibility);
    // On 27, the agent's wrapper of `item` fails to give `attribute` ("AXPosition", "AXChildren",
    // "AXIdentifier", ...) with `error` from now on, or once it has answered `answersFirst` more reads of
    // it (a read that fails only the second time); none answers it again.
    void setWrapperFault(SimItemID item, const std::string& attribute, std::optional<AXError> error,
                         int answersFirst = 0);
    // On 27, the agent reports the wrapper of `item` shifted by `offset` from where the icon is drawn, so
    // that it may lie over a neighbour's, as icons stack where the bar overflows; (0, 0) ends it.
    void setWrapperOffset(SimItemID item, Point offset);
    // On 27, the agent shows its overflow button at `frame` on the main bar, among the icons, whether or
    // not the bar is full; none puts it back where and when the bar's fullness puts it.
    void setOverflowButtonFrame(std::optional<Rect> frame);
    // On 27, the agent has no room for `item` (a bar full after a revealed app came in): it leaves the icon
    // out of its list and shows its overflow button « »; false puts it back. The chevron too.
    void setItemInOverflow(SimItemID item, bool inOverflow);
    // On 27, the agent draws `item` squashed to `width` points, as it does when the bar is nearly full;
    // none draws it at its own width again.
    void setWrapperWidth(SimItemID item, std::optional<double> width);
    // Observers of processes with this bundle identifier cannot be made (`error`) from now on; none lets
    // them be made again.
    void setObserverCreationFault(const std::string& bundleIdentifier, std::optional<AXError> error);
    // Processes with this bundle identifier answer `error` to registering `notification` on their
    // application element (or, `onWindows`, on their windows) from now on; none accepts it again.
    void setNotificationRefusal(const std::string& bundleIdentifier, bool onWindows,
                                const std::string& notification, std::optional<AXError> error);

    // -- The Dock and Notification Center's UI --
    // Pins the bundle at `bundlePath` to the Dock: its tile stays while the app does not run. A path
    // pinned twice shows two tiles.
    void pinToDock(const std::string& bundlePath);
    // The badge text on the tile of the bundle at `bundlePath`, as a script sets it; none takes it off.
    void setDockBadge(const std::string& bundlePath, std::optional<std::string> text);
    // The badge the app of this bundle shows on its Dock tile; none without one.
    std::optional<std::string> dockBadge(const std::string& bundlePath) const;
    // The status label of that tile fails with `error` from now on; none answers it again.
    void setDockLabelFault(const std::string& bundlePath, std::optional<AXError> error);
    // Every attribute of that tile but its role fails with `error` from now on (the Dock cannot read
    // it); none answers again.
    void setDockTileFault(const std::string& bundlePath, std::optional<AXError> error);
    // The Dock shows no tile list (false) or shows it again.
    void setDockHasList(bool hasList);
    // The bundle paths of the Dock's application tiles, in its order.
    std::vector<std::string> dockTilePaths() const;
    // A notification shows a banner: Notification Center's UI creates a window and an element. False
    // when it does not run.
    bool showBanner();

    // -- Permissions --
    void setAccessibilityTrusted(bool trusted);
    void setScreenCaptureAllowed(bool allowed);
    void setPostEventAllowed(bool allowed);
    // How the screen capture service misbehaves from now on.
    void setScreenCaptureSwitches(SimScreenCaptureSwitches switches);
    SimScreenCaptureSwitches screenCaptureSwitches() const;
    // How often the program fetched shareable content, and the screenshots it asked for (the latest
    // ones: every record the world keeps of the program's calls keeps its last `kSimRecordsKept`
    // entries at least, sim_record_history.h).
    int shareableContentFetches() const;
    std::vector<SimScreenshotRecord> screenshots() const;
    // How many latest entries each of those records keeps from now on (0: none). A long run that reads
    // none back keeps none, so that the records' memory does not pass for the program's.
    void setRecordsKept(std::size_t kept);
    // How often the Accessibility prompt was shown (only the first request with the prompt shows it).
    int accessibilityPromptCount() const;
    // How often the Screen Recording prompt was shown (only the first request while denied shows it).
    int screenCapturePromptCount() const;
    // Every prompt the system showed for the program, oldest first, with the person's answer.
    std::vector<SimPromptRecord> prompts() const;
    // The person clicks the button titled `button` in the front-most alert that has one (a prompt, an
    // update window); false when no alert shows such a button.
    bool answerAlert(const std::string& button);

    // -- Audio and camera devices (listeners hear of every change on their own queues) --
    // A new audio device with input streams, output streams or both; not running. Answers its id.
    uint32_t addAudioDevice(std::string name, bool hasInput, bool hasOutput);
    bool removeAudioDevice(uint32_t device);
    // The device runs for some process (recording or playing) or stops.
    bool setAudioDeviceRunning(uint32_t device, bool running);
    // A process becomes an audio client; not running input. Answers its audio object id.
    uint32_t addAudioProcess(pid_t pid);
    bool removeAudioProcess(uint32_t process);
    // The process runs input on these devices; none stops its input.
    bool setAudioProcessInput(uint32_t process, std::vector<uint32_t> inputDevices);
    uint32_t addCamera(std::string name);
    bool removeCamera(uint32_t camera);
    bool setCameraRunning(uint32_t camera, bool running);
    // Reads of one property (a four-character selector) of a service fail from now on, or every read
    // when no selector is given; `failing` false answers again.
    void setDeviceReadFault(SimDeviceService service, std::optional<uint32_t> selector, bool failing);
    // Listener registrations of a service fail while set.
    void setDeviceListenerFault(SimDeviceService service, bool failing);
    // How many listeners are registered with a service.
    size_t deviceListenerCount(SimDeviceService service) const;
    // The power sources IOKit lists, by type; none makes the information unreadable. A Mac starts as a
    // desktop, with none listed.
    void setPowerSources(std::optional<PowerSources::SourceTypes> types);
    // A laptop (one source of type "InternalBattery") or a desktop (none).
    void setHasInternalBattery(bool has);

    // -- The desktop picture --
    // The screen of `display` shows the picture at `url` (none: no picture, only the fill), drawn with
    // `options`; the compositor draws a readable file that way and the default gradient otherwise. False
    // for an unknown display.
    bool setDesktopPicture(uint32_t display, std::optional<std::string> url,
                           DesktopImageOptions options = {});

    // -- Faults of the window server (the platform's reads only; `screen()` is unaffected) --
    void setWindowListFault(SimWindowListFault fault);
    // Entries of the window list leave `key` ("kCGWindowNumber", ...) out or give it a value of another
    // kind: every entry, or only window `window`'s. A later fault for the same key and window replaces
    // the earlier one.
    void setWindowKeyFault(const std::string& key, SimWindowKeyFault fault,
                           std::optional<SimWindowNumber> window = std::nullopt);
    void clearWindowKeyFaults();
    void setDisplayListFault(SimDisplayListFault fault);
    // The screen of display `display` leaves "NSScreenNumber" out of its device description (or gives it
    // again); false when there is no such display.
    bool setScreenNumberMissing(uint32_t display, bool missing);
    // The screen locks (the session dictionary lists "CGSSessionScreenIsLocked" true) or unlocks.
    void setScreenLocked(bool locked);
    // The window server takes this long to answer a window list (zero: at once).
    void setWindowListReadTime(Duration duration);
    // A newly drawn status item slides into its place over `delay` (zero: it is in place at once), as the
    // window list and the menu bar agent report it.
    void setNewItemSettleDelay(Duration delay);
    // Every status item keeps moving in the window list and the agent's reads: the bar never settles.
    void setBarNeverSettles(bool neverSettles);
    // After the program changes the length of one of its own items, the bar redraws over `delay`: every
    // status item passes through in-between places, then holds (zero: in place at once).
    void setResizeSettleDelay(Duration delay);
    // The bar keeps moving for `duration` from now, as a bar that never settles does, then holds where it
    // was; zero ends a motion under way. A later call replaces the earlier one.
    void moveBarFor(Duration duration);
    // When the bar's motion (from `moveBarFor` or the scenario's "barMovesFor") ends; none when it is over.
    std::optional<Instant> barMovesUntil() const;

    // The menu bar hides (full screen, or hidden automatically): the bar windows go and every status
    // window is off screen until it shows again; each change posts the menu bar hiding notification.
    void setMenuBarHidden(bool hidden);
    // The bar is hidden the way an automatically hidden bar is while it is away: its window stays in
    // the list at alpha 0.01 and every status window is off screen. Clicks reach no status item.
    void setMenuBarFaded(bool faded);
    // The person turns mirroring of a display on or off in System Settings: the display joins or leaves
    // the mirror set, and the application posts did-change-screen-parameters. False for an unknown id.
    bool setDisplayMirrored(uint32_t displayID, bool mirrored);
    // The person drags a display (not the first one, which stays at the origin) to another place in the
    // arrangement, its top-left corner to `origin` in window-server coordinates; the application posts
    // did-change-screen-parameters. False for an unknown id or the first display.
    bool moveDisplay(uint32_t displayID, Point origin);
    // The screen saver starts: its engine runs (launched now unless it runs already), active, with a
    // window over every display; answers the engine's pid (none when no pid is free).
    std::optional<pid_t> startScreenSaver();
    // The screen saver ends: its windows go and "com.apple.screensaver.didstop" is posted; the engine
    // keeps running, inactive, as macOS often leaves it.
    void stopScreenSaver();

    // -- Records for tests and reports (each keeps its latest `kSimRecordsKept` entries at least) --
    std::vector<std::string> openedURLs() const;
    // What the Finder was asked to show selected, one list per request, oldest first.
    std::vector<std::vector<std::string>> revealedInFinder() const;
    // The URL opens nothing from now on (it is still recorded as asked for).
    void refuseURL(const std::string& url);
    // Every request to open an app at a path, oldest first.
    std::vector<SimAppOpen> appOpens() const;
    // How often the workspace was asked for the icon of the file at `path`, and for the generic
    // application icon: each ask draws the icon anew, as macOS does.
    int workspaceIconReads(const std::string& path) const;
    int genericApplicationIconReads() const;
    // Switch: the app at `path` refuses to open (the workspace answers an error).
    void refuseAppOpen(const std::string& path);
    // The workspace answers a request to open an app this long after it (the app launches at once).
    void setAppOpenTime(Duration time);
    int beepCount() const;
    // How often the program brought up the character palette (Emoji & Symbols).
    int characterPaletteOrders() const;
    // The person picks `text` in the character palette: it goes into the program's key window's first
    // responder as committed text, as the palette inserts it. False while the program never brought the
    // palette up or has no key window.
    bool pickFromCharacterPalette(const std::string& text);
    // How often the program asked to become the active app.
    int ownActivationRequests() const;
    // VoiceOver announcements and haptic taps the program made, oldest first.
    std::vector<SimAnnouncementRecord> announcements() const;
    std::vector<SimHapticRecord> haptics() const;

    // -- Assistive apps acting on the program's own windows --
    // Performs `action` ("AXPress", "AXIncrement", "AXDecrement" or a view's own name) on the element
    // labelled (or identified) `label` in the front-most shown own window that has one; the program gets
    // it on the main loop. False when no such element offers that action.
    bool performAccessibilityAction(const std::string& label, const std::string& action = "AXPress");

    // -- The program as a login item --
    // The status the system reports from now on, as a change in System Settings makes it.
    void setLoginItemStatus(int64_t status);
    int64_t loginItemStatus() const;
    void setLoginItemSwitches(SimLoginItemSwitches switches);
    SimLoginItemRecord loginItemRecord() const;

    // -- The software-update framework --
    // Every start of an updater fails with this description from now on; none lets it start.
    void setUpdaterStartError(std::optional<std::string> description);
    bool updaterAutomaticallyChecks() const;
    // A scheduled check of the started updater finds `version`: the driver asks the program whether to
    // show it and shows its window only when told to. False when no updater has started.
    bool findUpdateByScheduledCheck(const std::string& version);
    // The framework installs `version`: will install, should relaunch (and will relaunch when answered
    // yes), then the program quits as the installer ends it, or (`quits` false) the cycle aborts with an
    // error and the driver ends its session. False when no updater has started.
    bool installUpdate(const std::string& version, bool quits);
    SimSoftwareUpdateRecord softwareUpdateRecord() const;
    // The feed cannot be read from now on: a check the person starts ends in the framework's error window
    // with this description (none: checks find what the feed offers).
    void setUpdateCheckError(std::optional<std::string> description);

    // -- Child processes the program starts --
    // Every launch fails with this description from now on; none lets them start.
    void setChildLaunchFailure(std::optional<std::string> description);
    // Every launch, oldest first, with what became of it.
    std::vector<SimChildLaunch> childLaunches() const;
    // Switch: moving items to the Trash fails from now on (false: it works again).
    void setTrashFails(bool fails);
    // What was moved to the Trash, oldest first.
    std::vector<std::string> trashedItems() const;
    // A copy takes this long from now on (spent by the copying thread; zero: at once).
    void setCopyTime(Duration time);

    // -- The program's own windows as the person handles them --
    // The person drags the window's corner until its content is `size` (held to the window's minimum);
    // false when no own window has that number or it cannot be resized.
    bool resizeOwnWindow(SimWindowNumber window, Size size);
    // Whether the window sits in the Dock.
    bool isOwnWindowMiniaturized(SimWindowNumber window) const;
    // The Mac shows Space `space` (1 is the first): the program's windows on other Spaces leave the screen
    // and the workspace posts the Space change.
    void switchToSpace(int space);
    int activeSpace() const;
    // The Space an own window was last shown on; 0 when it never was or there is no such window.
    int spaceOfOwnWindow(SimWindowNumber window) const;

    // -- The macOS 27 restriction framework, process activities, the exam app's policy store --
    void setRestrictionSwitches(SimRestrictionSwitches switches);
    SimRestrictionSwitches restrictionSwitches() const;
    // The assertions whose restriction is in force, oldest first; the newest governs what is drawn.
    std::vector<SimAssertionView> liveAssertions() const;
    std::vector<SimActivityView> openActivities() const;
    // The "late drawer" persona: once a restriction that allowed the app ends, the agent still draws its
    // icons for `linger` (none: the app is an ordinary one again).
    void setLateDrawer(const std::string& bundleIdentifier, std::optional<Duration> linger);
    // An exam app locks the Mac through assessment mode (the policy store appears) or ends the exam.
    void setAssessmentPolicyStore(bool present);
    // The path of the assessment agent's policy store in the world's home.
    std::filesystem::path assessmentPolicyStorePath() const;

    // -- Notifications macOS posts on its own (delivered on the main loop) --
    void postDistributedNotification(const std::string& name);
    // Wake, session, Space and screen-parameter changes, as the workspace and application post them.
    void postWorkspaceNotification(WorkspaceNotification notification);
    // Fast user switching: another user takes the console (the session dictionary's
    // "kCGSessionOnConsoleKey" turns false) and the workspace posts session-did-resign-active; coming
    // back turns it true and posts session-did-become-active.
    void switchUserAway();
    void switchUserBack();
    // The Mac goes to sleep: from now until it wakes, the wall and continuous clocks go on as the runtime
    // moves them, but uptime (event timestamps, the HID state's clock) stands still.
    void goToSleep();
    // The Mac wakes from sleep: uptime runs again, and the workspace posts did-wake, then
    // screens-did-wake.
    void wakeFromSleep();
    // The Mac sleeps for `asleep` and wakes: on virtual time the wall and continuous clocks jump ahead
    // at once (nothing runs meanwhile; timers that fell due fire after the wake), uptime stands still;
    // then it wakes as `wakeFromSleep` says.
    void sleepAndWake(Duration asleep);

    // -- Notification Center --
    // Notification Center's panel slides in `open` after the clock opened it and out `close` after it
    // was closed (zero: at once).
    void setNotificationCenterSlide(Duration open, Duration close);
    // Clicks on the clock are lost from now on (false: the clock takes them again); "AXPress" still works.
    void setClockIgnoresClicks(bool ignores);

    // -- Global hot keys --
    // Another app holds a combination (a key code and Carbon modifier bits): exclusively, so that the
    // program's exclusive registration of it is refused and the app takes its presses, or shared.
    void holdHotKeyInAnotherApp(uint32_t keyCode, uint32_t carbonModifiers, bool exclusive = true);
    // What installing the program's hot-key handler answers from now on; 0 lets it install.
    void setHotKeyHandlerInstallStatus(int32_t status);
    // How many presses reached the program's hot-key handler.
    int hotKeyPressesDelivered() const;
    // From now on macOS refuses to register the combination with `status` (0: success without a
    // reference); none lets it register again.
    void refuseHotKey(uint32_t keyCode, uint32_t carbonModifiers, std::optional<int32_t> status);
    // How many registration calls the program made.
    int hotKeyRegistrationCalls() const;
    // The presses other apps' exclusive hot keys took, by the holder's name ("another app" for a holding
    // of `holdHotKeyInAnotherApp`).
    std::map<std::string, int> hotKeyPressesTakenByOtherApps() const;
    // What `CopySymbolicHotKeys` answers from now on: a status (non-zero fails the call) and the array of
    // the system's shortcuts, taken as given (none: no array).
    void setSymbolicHotKeys(int32_t status, std::optional<PropertyListValue> hotKeys);
    // The symbolic hot-key mode: whether the program holds it pushed now, and how many pushes and pops
    // (of a token still pushed) it made.
    bool symbolicHotKeysDisabled() const;
    int symbolicHotKeyModePushes() const;
    int symbolicHotKeyModePops() const;
    // The person switches the keyboard layout ("us", "dvorak", "german", "turkish", "controls"); false,
    // and nothing changes, for another name.
    bool setKeyboardLayout(const std::string& name);

    // -- Files on the simulated disk (bundles are items too) --
    bool fileExists(const std::string& path) const;
    // Puts a plain item at `path` (a file the person left there).
    void placeItem(const std::string& path);
    // Sets or clears an extended attribute ("com.apple.quarantine") on an item, and with `wholeTree` on
    // everything below it, as a download is marked.
    void setExtendedAttribute(const std::string& path, const std::string& name, bool present = true,
                              bool wholeTree = true);
    // The item and the items below it that carry the attribute.
    std::vector<std::string> itemsWithExtendedAttribute(const std::string& path,
                                                        const std::string& name) const;
    // Every copy fails with this errno from now on; none lets copies work.
    void setCopyFailure(std::optional<int> errorCode);
    // Switch: the file manager names no Application Support folder.
    void setHasApplicationSupport(bool has);
    // Every write of a file's contents fails with this errno from now on (a full disk: ENOSPC); none lets
    // writes work.
    void setFileWriteFailure(std::optional<int> errorCode);
    // Sets the content modification date of a file in the home, as a coarse or odd clock leaves it.
    bool setModificationDate(const std::string& path, Date date);
    // -- Open panels and the image decoder --
    // The open panels shown, in order, the open one last.
    std::vector<SimFilesUIModel::ShownPanel> openPanels() const;
    // The person chooses the file at `path` in the open panel ("~/" is the home), or presses Cancel when
    // none. False when no panel is open.
    bool chooseFile(std::optional<std::string> path);
    // How many images the decoder decoded (thumbnails made; header reads do not count).
    int imageDecodes() const;
    // Switches: every decode fails; every decode takes `duration` of the caller's time.
    void setImageDecodeFails(bool fails);
    void setImageDecodeTime(Duration duration);
    // Puts a text resource into the program's bundle ("name.ext"), or takes it away with none.
    void setBundleTextResource(const std::string& file, std::optional<std::string> text);
    // -- The shared colour panel --
    // How many times the program showed it, and the colour it showed last.
    int colorPanelShownCount() const;
    std::optional<SRGBComponents> colorPanelShownColor() const;
    // Whether the panel shows its opacity control, and whether it has a target for the person's picks.
    bool colorPanelShowsAlpha() const;
    bool colorPanelHasTarget() const;
    // The person picks `color` in the colour panel. False while the panel is not shown.
    bool pickColor(const PanelColor& color);
    // The save panels shown, in order, the open one last.
    std::vector<SimFilesUIModel::ShownSavePanel> savePanels() const;
    // The person saves under the suggested name in `folder` ("~" is the home) in the open save panel, or
    // presses Cancel when none. False when no save panel is open.
    bool saveFile(const std::optional<std::string>& folder);
    // Switch: the program's log store does not open, failing with `description`; none lets it open.
    void setLogStoreFailure(std::optional<std::string> description);
    // Puts a folder with this owner and these permission bits at `path`, or a symbolic link to `target`.
    void placeFolder(const std::string& path, uint32_t owner, int permissions);
    void placeSymbolicLink(const std::string& path, const std::string& target);
    // Puts a file with these contents at `path`, anywhere on the disk ("/System/Library/...", the home):
    // reads of its contents and resource values find it; `values` none makes the values unreadable.
    void placeFile(const std::string& path, std::string bytes,
                   std::optional<FileResourceValues> values = FileResourceValues{});
    // The folders the program made or a test placed, and the user's temporary folder.
    std::vector<std::string> folders() const;
    std::string temporaryDirectory() const;
    // The bundle's signature holds for `checks` more validity checks, then breaks, as if the bundle
    // changed on disk between them (copies made meanwhile carry the count). False when no bundle lies there.
    bool setBundleSignatureChecksLeft(const std::string& bundlePath, int checks);
    // Gives the bundle at `bundlePath` an image resource. False when no bundle lies there.
    bool setBundleImageResource(const std::string& bundlePath, const std::string& name,
                                BundleImageResource resource);
    // Re-signs (or breaks) a bundle on disk. False when no bundle lies there.
    bool setBundleSignature(const std::string& bundlePath, SimSignatureSpec signature);

    // -- What is on screen --
    SimScreenState screen() const;
    // Grows by one whenever anything visible changes.
    uint64_t generation() const;
    // Called on the main loop after changes (coalesced), until the subscription ends.
    [[nodiscard]] Subscription observeChanges(std::function<void()> observer);

    // -- The workspace's running list --
    // The app's localized name changes (the person switched language); the running list reports it.
    // False when no such app runs.
    bool setLocalizedName(pid_t pid, std::optional<std::string> name);
    // Switch: apps that quit from now on stay listed, marked terminated.
    void setListsEndedApps(bool lists);
    // Switch: the app at `pid` refuses a normal terminate request (it asks to save first and the person
    // cancels); a forced termination still ends it. Held by the process, so a later process with the same
    // pid answers again. False when no such process runs.
    bool setRefusesTerminate(pid_t pid, bool refuses);
    // Lists an entry with pid 0 among the running applications.
    void listPIDZeroEntry(const std::optional<std::string>& bundleIdentifier, const std::string& name);

    // -- The disk --
    void addDiskEntry(const SimDiskEntrySpec& entry);
    bool removeDiskEntry(const std::string& path);
    // Switches: listing the folder fails; the entry's properties cannot be read (paths as resolved).
    void setFolderListingFails(const std::string& path, bool fails);
    void setEntryPropertiesUnreadable(const std::string& path, bool unreadable);

    // -- Events received, the HID state and the window server's private functions --
    // Global event monitors are refused from now on (false: they can be added again).
    void setGlobalMonitorsRefused(bool refused);
    // How many event monitors the program holds.
    size_t eventMonitorCount() const;
    // Every "seconds since the last event" of the HID state answers this (negative or not a number);
    // none answers the true age again.
    void setHIDAgeFault(std::optional<double> seconds);
    // Releases of the mouse are lost to the program from now on; the HID state still has the button up.
    void setMouseUpsLost(bool lost);
    // How presses posted at the session tap reach the program's windows from now on.
    void setSessionTapDelivery(SimSessionTapDelivery delivery, Duration delay = Duration{0});
    // A left-down posted at the session tap at `global`, carrying `timestamp` (uptime nanoseconds) and
    // `sourceUserData` (field 42). True when it landed on one of the program's windows.
    bool postSessionTapPress(Point global, uint64_t timestamp, int64_t sourceUserData);
    // A private window-server function ("CGSGetWindowOwner", ...) is not found by name, or is again.
    void setPrivateFunctionMissing(const std::string& name, bool missing);
    // How often the program called any private window-server function.
    int privateFunctionCalls() const;
    // Whether the program set "SetsCursorInBackground" on its connection.
    bool setsCursorInBackground() const;
    // A window of another process in front of every other window (a menu at layer 101, a window over
    // the program's, a cursor window); answers its number.
    SimWindowNumber placeWindow(pid_t owner, int layer, Rect bounds, double alpha = 1);
    bool removePlacedWindow(SimWindowNumber number);
    // -- Synthetic Quartz events the program posts (sim_quartz_model.h) --
    // Making any event fails from now on (false: events are made again).
    void setEventCreationFails(bool fails);
    // The pointer cannot be read from a fresh event from now on.
    void setPointerUnreadable(bool unreadable);
    // How direct moves land from now on; `delay` is how late a late one lands.
    void setDirectMoveLanding(SimDirectMoveLanding landing, Duration delay = Duration{0});
    // A ⌘-dragged item (the person's or a posted drag) lands this long after the release (zero: at once).
    void setCommandDragLandingDelay(Duration delay);
    // Every post, warp, association and cursor call, oldest first (the latest `kSimRecordsKept` at least).
    std::vector<SimQuartzRecord> quartzRecords() const;
    void clearQuartzRecords();
    // Cursor hides not yet shown again.
    int cursorHideDepth() const;
    // Whether mouse and cursor are associated (a warp dissociates them until re-associated).
    bool isMouseAssociated() const;
    // Runs after every post, on the posting thread with the world unlocked, so a test can act (press,
    // move the mouse) between any two steps; none removes it.
    void setAfterPost(std::function<void(const SimQuartzRecord&)> hook);
    // Whether the program's connection may set the cursor in the background, as if it had set it.
    void setCursorSettableInBackground(bool settable);
    // -- The general pasteboard, as other apps read and write it --
    std::optional<std::string> pasteboardString() const;
    // Another app copies `text`: a new generation of the pasteboard.
    void copyToPasteboard(std::string text);

    // -- Time --

    // The model, for the platform adaptors in src/sim/.
    const std::shared_ptr<SimModel>& model() const { return model_; }

private:
    SimWorld(SimScenario scenario, std::filesystem::path storage);

    std::shared_ptr<SimModel> model_;
    std::once_flag platformOnce_;
    Platform platform_;
};

}  // namespace ombrix
