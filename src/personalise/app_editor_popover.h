// AppEditorPopover: the name and icon editor as a popover under the pencil of an app's row in Settings ›
// Menu Bar Items. It owns the open popover and the editor model it shows, the rows' anchors (one pencil
// view per app, registered as it comes into a window), and `AppEditorState`, which every pencil
// watches. At most one editor is open at a time; the controller stores nothing itself (the model does,
// through `Preferences`).
//
// Who owns it: the application, which makes one per program as the program starts and hands it to the
// Menu Bar Items tab, the rows' pencils and the panel's hand-off; it lives as long as the program. What
// it needs of the running program comes with each call that opens the editor, as
// an `Outside` that `src/app/` implements over the object graph; the controller keeps that weakly only
// while the editor it opened is open.
//
// Main thread only, including the key monitor and the popover's delegate calls. Opening: a live anchor
// in a visible window is needed, else one beep and nothing opens (an editor open for another app has
// been closed by then); without the object graph nothing happens at all. Closing, by whatever path,
// stores the typed name first and stamps the close; a pencil's toggle for the same app within 0.4 s of
// a close is ignored, so the click that closed the popover on its way down does not open it again. A
// close gives the pencil the focus back when the person closed by keyboard (Escape, Return, Done by key,
// a key the popover handles itself), never after a click elsewhere or a switch to another app. The popover
// and its content are let go of at the next turn of the main loop, never inside their own callbacks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "panel/app_editor_requests.h"
#include "personalise/app_editor_context.h"
#include "personalise/app_editor_model.h"
#include "platform/announcements.h"
#include "platform/event.h"
#include "platform/event_monitors.h"
#include "platform/popover.h"
#include "platform/windows.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "ui/custom_view.h"
#include "ui/hosting_view.h"
#include "ui/view.h"
#include "ui/view_representable.h"

namespace ombrix {

// A request that the pencil of one app take the keyboard back, or ring. Each request carries the serial
// of the one it replaces plus one, whatever app that one named, so two in a row for one app still differ.
struct PencilRequest {
    std::string ownerID;
    int64_t serial = 0;

    bool operator==(const PencilRequest&) const = default;
    // The request after `current` for `ownerID`.
    static PencilRequest next(const std::optional<PencilRequest>& current, std::string ownerID);
};

// What the row pencils watch. Observed; an equal assignment tells no one. Main thread.
class AppEditorState {
public:
    const std::optional<std::string>& openOwnerID() const { return openOwnerID_.get(); }
    const std::optional<PencilRequest>& focusReturn() const { return focusReturn_.get(); }
    const std::optional<PencilRequest>& ring() const { return ring_.get(); }

    void setOpenOwnerID(std::optional<std::string> owner) { openOwnerID_.setIfChanged(std::move(owner)); }
    void setFocusReturn(std::optional<PencilRequest> request) {
        focusReturn_.setIfChanged(std::move(request));
    }
    // Rings the pencil of `ownerID`.
    void ringPencil(const std::string& ownerID) {
        ring_.setIfChanged(PencilRequest::next(ring_.peek(), ownerID));
    }

private:
    Observable<std::optional<std::string>> openOwnerID_;
    Observable<std::optional<PencilRequest>> focusReturn_;
    Observable<std::optional<PencilRequest>> ring_;
};

class AppEditorAnchorView;

class AppEditorPopover final : public PopoverDelegate, public std::enable_shared_from_this<AppEditorPopover> {
public:
    // A pencil's toggle this soon after a close of the same app's editor is the click that closed it.
    static constexpr Duration kReopenGuard = milliseconds(400);

    // What the editor needs of the running program. Main thread.
    class Outside {
    public:
        virtual ~Outside() = default;
        // What the editor model works with; none while the object graph does not exist.
        virtual std::optional<AppEditorModel::Services> editorServices() = 0;
        virtual std::shared_ptr<Windows> windows() = 0;
        virtual EventMonitors* eventMonitors() = 0;
        virtual std::shared_ptr<Announcements> announcements() = 0;
        virtual bool fullKeyboardAccess() = 0;
        // How the popover's content is hosted (measurer, symbols, menus, pasteboard, input method).
        virtual ui::HostingView::Options hosting() = 0;
        // The Edit shortcuts of an app without a main menu (⌘X, ⌘C, ⌘V, ⌘A, ⌘Z, ⇧⌘Z); true when taken.
        virtual bool editKeyEquivalent(const Event& event) = 0;
        // Shows Settings' Safety tab.
        virtual void showSafety() = 0;
        // The Settings window exists and is the key window.
        virtual bool isSettingsKey() = 0;
    };

    // An anchor's rectangle and what shows of its surroundings, in its window's points.
    struct AnchorRects {
        Rect anchor;
        Rect visible;
    };

    AppEditorPopover() = default;
    AppEditorPopover(const AppEditorPopover&) = delete;
    AppEditorPopover& operator=(const AppEditorPopover&) = delete;

    AppEditorState& state() { return state_; }
    const AppEditorState& state() const { return state_; }
    // The model of the open editor; none while closed.
    const std::shared_ptr<AppEditorModel>& editor() const { return editor_; }
    const std::shared_ptr<Popover>& popover() const { return popover_; }
    bool hasKeyMonitor() const { return keyMonitor_.has_value(); }

    // The pencil: closes the app's open editor (focus back to the pencil), ignores a toggle within
    // 0.4 s of closing it, else opens on the name.
    void toggle(const std::string& ownerID, const std::string& appName, const AppEditorContext& context,
                const std::shared_ptr<Outside>& outside);
    // Opens the editor for the app at its pencil; one beep when the app has no pencil on screen.
    void open(const std::string& ownerID, const std::string& appName, const AppEditorContext& context,
              SettingsHandoff::Focus focus, const std::shared_ptr<Outside>& outside);
    // Closes the open editor, if any, storing the typed name.
    void close(bool returningFocus);
    bool isOpen(const std::string& ownerID) const;
    std::optional<AnchorRects> anchorRects(const std::string& ownerID) const;
    // Scrolls the app's row to the middle of its scroll view; false when it has no anchor in a window
    // inside one.
    bool scrollAnchorToMiddle(const std::string& ownerID);

    // ---- the anchors
    void registerAnchor(const std::shared_ptr<AppEditorAnchorView>& view, const std::string& ownerID);
    // The app's anchor moved in its window (its row grew, the list scrolled): the editor open at it follows.
    void anchorMoved(const std::string& ownerID);
    // Removes the app's entry when it is this view's, and closes an editor open at this view.
    void unregister(const AppEditorAnchorView* view, const std::string& ownerID);

    // ---- the popover's delegate
    void popoverWillClose(Popover& popover) override;
    void popoverDidClose(Popover& popover) override;

private:
    std::shared_ptr<AppEditorAnchorView> liveAnchor(const std::string& ownerID) const;
    void finishClose();
    void installKeyMonitor(Outside& outside);

    AppEditorState state_;
    std::shared_ptr<Popover> popover_;
    std::unique_ptr<ui::HostingView> hosting_;
    std::shared_ptr<AppEditorModel> editor_;
    // The icon actions of every editor this controller opens, so that one opened later supersedes an
    // import an earlier one started.
    const std::shared_ptr<AppEditorModel::IconGenerations> generations_ =
        std::make_shared<AppEditorModel::IconGenerations>();
    std::shared_ptr<CustomIconStore> editorStore_;
    std::weak_ptr<AppEditorAnchorView> openAnchor_;
    std::weak_ptr<Outside> openOutside_;
    std::map<std::string, std::weak_ptr<AppEditorAnchorView>> anchors_;
    std::optional<Subscription> keyMonitor_;
    struct Close {
        std::string ownerID;
        Instant at;
    };
    std::optional<Close> lastClose_;
    bool returnsFocus_ = false;
    bool isClosingItself_ = false;
};

// The invisible view behind a pencil that the popover hangs from. A click falls through it to the
// pencil, and VoiceOver never meets it. It registers itself under its app as it comes into a window and
// leaves the registry as it goes. Main thread.
class AppEditorAnchorView final : public ui::CustomView,
                                  public std::enable_shared_from_this<AppEditorAnchorView> {
public:
    explicit AppEditorAnchorView(std::weak_ptr<AppEditorPopover> popover) : popover_(std::move(popover)) {}

    const std::string& ownerID() const { return ownerID_; }
    // A different app moves the registration to it.
    void setOwnerID(const std::string& ownerID);

    bool hitTest(Point) const override { return false; }
    void viewDidMoveToWindow() override;

private:
    std::weak_ptr<AppEditorPopover> popover_;
    std::string ownerID_;
};

// The anchor as a view, placed behind the pencil so that it has the pencil's frame.
struct AppEditorAnchor final : ui::ViewRepresentable {
    std::weak_ptr<AppEditorPopover> popover;
    std::string ownerID;

    AppEditorAnchor(std::weak_ptr<AppEditorPopover> popover, std::string ownerID)
        : popover(std::move(popover)), ownerID(std::move(ownerID)) {}
    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override;
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override;
};

// The anchor behind a pencil as a view, which the editor open at it follows as it moves in its window.
ui::View appEditorAnchor(const std::shared_ptr<AppEditorPopover>& popover, const std::string& ownerID);

}  // namespace ombrix
