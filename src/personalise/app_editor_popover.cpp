/*
 * Runs one popover editor at a time for an app's name and icon, hung from an invisible anchor view
 * placed behind each row's pencil. Anchors register in a map keyed by app ID as they enter a
 * window. open looks up the live anchor, builds the model, hosting view and popover, and stores
 * them only once the popover is actually shown. Every close path, whether close() or the popover's
 * own delegate callbacks, ends in finishClose. finishClose hands the popover and content to the
 * main loop, stamps the close time and may post a focus-return request to the shared state.
 */
#include "personalise/app_editor_popover.h"

#include <utility>

#include "personalise/app_editor_view.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// Lets go of what the popover showed at the next turn: the close may run inside a callback of the
// popover or of a view of its content.
void releaseLater(std::shared_ptr<Popover> popover, std::unique_ptr<ui::HostingView> hosting) {
    // Nothing to hand over, so no empty task is posted.
    if (!popover && !hosting) {
        return;
    }
    // Both owners move into one shared pair so the copyable lambda can carry them. They stay alive
    // until the posted task runs at the next turn, where the hosting view is reset.
    auto held = std::make_shared<std::pair<std::shared_ptr<Popover>, std::unique_ptr<ui::HostingView>>>(
        std::move(popover), std::move(hosting));
    Runtime::current().mainLoop().post([held] { held->second.reset(); });
}

// Stamps closes and measures the reopen guard.
Instant now() {
    return Runtime::current().clock().now();
}

}  // namespace

PencilRequest PencilRequest::next(const std::optional<PencilRequest>& current, std::string ownerID) {
    // The serial counts on from the previous request whatever app it named, starting at 1. From
    // {"a", 4}, next for "a" gives {"a", 5}, so an observer sees a change even for the same app.
    return PencilRequest{std::move(ownerID), current ? current->serial + 1 : 1};
}

void AppEditorPopover::toggle(const std::string& ownerID, const std::string& appName,
                              const AppEditorContext& context, const std::shared_ptr<Outside>& outside) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A second toggle on the pencil whose editor is open closes it and returns focus to that
    // pencil.
    if (state_.openOwnerID() == ownerID) {
        close(true);
        return;
    }
    // Closed at t and toggled at t+150 ms, the toggle is the click that dismissed the popover and
    // is dropped. At t+400 ms or later, or for another app, it opens.
    if (lastClose_ && lastClose_->ownerID == ownerID && now() - lastClose_->at < kReopenGuard) {
        return;
    }
    // A toggle always opens with the name focused.
    open(ownerID, appName, context, SettingsHandoff::Focus::name, outside);
}

void AppEditorPopover::open(const std::string& ownerID, const std::string& appName,
                            const AppEditorContext& context, SettingsHandoff::Focus focus,
                            const std::shared_ptr<Outside>& outside) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // No services means no object graph: this returns before anything else, even before closing
    // another app's open editor.
    std::optional<AppEditorModel::Services> services = outside ? outside->editorServices() : std::nullopt;
    if (!services) {
        return;
    }
    // Only one editor at a time: the previous one closes without returning focus, and its name is
    // committed before the new model is made.
    if (state_.openOwnerID()) {
        close(false);
    }
    const std::shared_ptr<AppEditorAnchorView> anchor = liveAnchor(ownerID);
    const std::shared_ptr<Window> window = anchor ? anchor->window() : nullptr;
    const std::optional<Rect> anchorFrame = anchor ? anchor->frameInWindow() : std::nullopt;
    const std::shared_ptr<Windows> windows = outside->windows();
    // Without a live anchor in a visible window there is nowhere to hang the popover. The app
    // beeps when an application is available, and any previous editor stays closed.
    if (!window || !window->isVisible() || !anchorFrame || !windows) {
        if (services->application) {
            services->application->beep();
        }
        return;
    }

    // The callbacks hold the controller and Outside weakly, so the model and view do not keep them
    // alive.
    const std::weak_ptr<AppEditorPopover> weak = weak_from_this();
    const std::weak_ptr<Outside> weakOutside = outside;
    const std::shared_ptr<CustomIconStore> store = services->iconStore;
    std::shared_ptr<AppEditorModel> model =
        AppEditorModel::make(std::move(*services), generations_, {ownerID, appName, context, focus},
                             {.close =
                                  [weak] {
                                      // A close asked for by the editor returns focus to the
                                      // pencil.
                                      if (const auto self = weak.lock()) {
                                          self->close(true);
                                      }
                                  },
                              .openSafety =
                                  [weak, weakOutside] {
                                      // Closes first without returning focus, then asks Outside to
                                      // show the Safety tab.
                                      if (const auto self = weak.lock()) {
                                          self->close(false);
                                      }
                                      if (const auto held = weakOutside.lock()) {
                                          held->showSafety();
                                      }
                                  }});
    // Seeds the name that Escape restores before the field has ever gained focus.
    model->setNameAtFocus(model->name());

    std::shared_ptr<Popover> popover = windows->makePopover();
    // Nothing has been stored yet, so returning here leaves the controller closed.
    if (!popover) {
        return;
    }
    popover->setBehavior(PopoverBehavior::semitransient);
    // With the controller as delegate, closes the popover makes by itself reach popoverWillClose
    // and popoverDidClose.
    popover->setDelegate(weak);
    const std::weak_ptr<Popover> weakPopover = popover;
    // The popover takes the size the editor asks for, also as the editor grows and shrinks.
    ui::View content = ui::View(AppEditorView{.model = model,
                                              .announcements = outside->announcements(),
                                              .fullKeyboardAccess =
                                                  [weakOutside] {
                                                      const auto held = weakOutside.lock();
                                                      return held && held->fullKeyboardAccess();
                                                  }})
                           .onGeometryChange(ui::CoordinateSpace::local(), [weakPopover](const Rect& frame) {
                               // Only a real change is written, so equal frames do not resize the
                               // popover again.
                               const auto shown = weakPopover.lock();
                               if (shown && shown->contentSize() != frame.size) {
                                   shown->setContentSize(frame.size);
                               }
                           });
    // A provisional kWidth square, replaced just below by the measured editor frame when the graph
    // holds an AppEditorView.
    popover->setContentSize(Size{AppEditorView::kWidth, AppEditorView::kWidth});
    auto hosting =
        std::make_unique<ui::HostingView>(std::move(content), popover->contentWindow(), outside->hosting());
    // Runs one layout pass now, so the popover opens at the editor's measured size rather than the
    // square.
    hosting->graph().update();
    if (const std::optional<ui::ViewNode> editorView = hosting->graph().root().find<AppEditorView>()) {
        popover->setContentSize(editorView->frame().size);
    }
    popover->show(*anchorFrame, window, RectEdge::minY);
    // A popover that did not appear is let go of at the next turn. Nothing was stored, so the
    // controller stays closed.
    if (!popover->isShown()) {
        releaseLater(std::move(popover), std::move(hosting));
        return;
    }
    // Stored only after a successful show, so a non-null popover_ goes with an open owner ID in
    // state_.
    popover_ = std::move(popover);
    hosting_ = std::move(hosting);
    editor_ = std::move(model);
    editorStore_ = store;
    openAnchor_ = anchor;
    openOutside_ = outside;
    // Starts false; the closing path decides whether focus returns.
    returnsFocus_ = false;
    state_.setOpenOwnerID(ownerID);
    installKeyMonitor(*outside);
    // Making the content window key lets the name field take typing at once.
    if (const std::shared_ptr<Window> editorWindow = popover_->contentWindow()) {
        editorWindow->makeKeyAndOrderFront();
    }
}

void AppEditorPopover::close(bool returningFocus) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // With nothing open this does nothing, so calling it again after a close is a no-op.
    if (!popover_) {
        return;
    }
    if (editor_) {
        // Stores the typed name before anything is torn down. A chooser owned by this editor is
        // cancelled; one owned by another model is left running.
        editor_->commitName();
        if (editorStore_ && editorStore_->isChoosing() && editorStore_->chooserOwner() == editor_) {
            editorStore_->cancelChooser();
        }
    }
    // The flag makes any delegate callbacks triggered by popover_->close() return early.
    // finishClose then runs once, here, with the caller's focus choice.
    isClosingItself_ = true;
    popover_->close();
    isClosingItself_ = false;
    returnsFocus_ = returningFocus;
    finishClose();
}

void AppEditorPopover::popoverWillClose(Popover& popover) {
    // Ignores callbacks caused by close() itself, callbacks arriving after the editor is gone, and
    // callbacks from a popover other than the current one.
    if (isClosingItself_ || !popover_ || &popover != popover_.get()) {
        return;
    }
    // A close made while a key goes down gives the pencil the keyboard back; one by the pointer leaves
    // the focus where the pointer put it.
    const std::shared_ptr<Outside> outside = openOutside_.lock();
    const std::shared_ptr<Windows> windows = outside ? outside->windows() : nullptr;
    const std::optional<Event> current = windows ? windows->currentEvent() : std::nullopt;
    // Focus return depends on the event behind the close: a key down such as Escape sets it, and a
    // click leaves it as it was.
    if (current && current->type == EventType::keyDown) {
        returnsFocus_ = true;
    }
    if (editor_) {
        editor_->commitName();
    }
}

void AppEditorPopover::popoverDidClose(Popover& popover) {
    if (isClosingItself_ || !popover_ || &popover != popover_.get()) {
        return;
    }
    finishClose();
}

void AppEditorPopover::finishClose() {
    // Both guards make a second call a no-op.
    if (!popover_ || !state_.openOwnerID()) {
        return;
    }
    // Copied before the state is cleared, because the close stamp and the focus request both need
    // the owner.
    const std::string owner = *state_.openOwnerID();
    // exchange empties the members now, so any later callback sees a closed controller, while the
    // objects themselves are released at the next turn.
    releaseLater(std::exchange(popover_, nullptr), std::exchange(hosting_, nullptr));
    if (editor_) {
        // The model is marked closed before the controller drops its reference.
        editor_->setClosed();
    }
    editor_.reset();
    editorStore_.reset();
    openAnchor_.reset();
    openOutside_.reset();
    keyMonitor_.reset();
    state_.setOpenOwnerID(std::nullopt);
    // Read by toggle's reopen guard.
    lastClose_ = Close{owner, now()};
    if (returnsFocus_) {
        // Each request takes the next serial, so two closes in a row for the same pencil still
        // notify observers.
        state_.setFocusReturn(PencilRequest::next(state_.focusReturn(), owner));
    }
    returnsFocus_ = false;
}

void AppEditorPopover::installKeyMonitor(Outside& outside) {
    // Drops any earlier monitor first, so at most one is installed.
    keyMonitor_.reset();
    EventMonitors* monitors = outside.eventMonitors();
    if (monitors == nullptr) {
        return;
    }
    const std::weak_ptr<AppEditorPopover> weak = weak_from_this();
    // The program has no main menu: without this the editor's fields would have no Edit shortcuts.
    keyMonitor_ = monitors->addLocalMonitor(eventMask(EventType::keyDown), [weak](const Event& event) {
        const auto self = weak.lock();
        const std::shared_ptr<Window> window =
            self && self->popover_ ? self->popover_->contentWindow() : nullptr;
        // Events for other windows, or arriving after the editor closed, pass through untouched.
        if (!window || event.windowNumber != window->windowNumber()) {
            return std::optional<Event>(event);
        }
        const std::shared_ptr<Outside> outside = self->openOutside_.lock();
        // A key that Outside takes as an Edit shortcut is swallowed by returning no event. Any
        // other key passes on.
        if (outside && outside->editKeyEquivalent(event)) {
            return std::optional<Event>();
        }
        return std::optional<Event>(event);
    });
}

bool AppEditorPopover::isOpen(const std::string& ownerID) const {
    // Needs both the state's owner and a popover still on screen.
    return state_.openOwnerID() == ownerID && popover_ && popover_->isShown();
}

std::shared_ptr<AppEditorAnchorView> AppEditorPopover::liveAnchor(const std::string& ownerID) const {
    const auto found = anchors_.find(ownerID);
    // Null when the app never registered or when its view has been destroyed.
    return found == anchors_.end() ? nullptr : found->second.lock();
}

std::optional<AppEditorPopover::AnchorRects> AppEditorPopover::anchorRects(const std::string& ownerID) const {
    const std::shared_ptr<AppEditorAnchorView> anchor = liveAnchor(ownerID);
    if (!anchor) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = anchor->frameInWindow();
    const std::optional<Rect> visible = anchor->visibleRectInWindow();
    // Either rectangle missing, such as for a view outside a window, gives no result.
    if (!frame || !visible) {
        return std::nullopt;
    }
    return AnchorRects{*frame, *visible};
}

bool AppEditorPopover::scrollAnchorToMiddle(const std::string& ownerID) {
    const std::shared_ptr<AppEditorAnchorView> anchor = liveAnchor(ownerID);
    return anchor && anchor->scrollFrameToMiddle();
}

void AppEditorPopover::registerAnchor(const std::shared_ptr<AppEditorAnchorView>& view,
                                      const std::string& ownerID) {
    // An empty owner ID is never registered. A newer view for the same ID replaces the older
    // entry.
    if (!ownerID.empty()) {
        anchors_[ownerID] = view;
    }
}

void AppEditorPopover::anchorMoved(const std::string& ownerID) {
    const std::shared_ptr<AppEditorAnchorView> anchor = liveAnchor(ownerID);
    // Only the anchor of the open editor moves the popover.
    if (!popover_ || !anchor || anchor != openAnchor_.lock()) {
        return;
    }
    if (const std::optional<Rect> frame = anchor->frameInWindow()) {
        popover_->setPositioningRect(*frame);
    }
}

void AppEditorPopover::unregister(const AppEditorAnchorView* view, const std::string& ownerID) {
    if (const auto found = anchors_.find(ownerID);
        found != anchors_.end() && found->second.lock().get() == view) {
        anchors_.erase(found);
    }
    // An editor hanging from the departing view closes without returning focus.
    if (view != nullptr && openAnchor_.lock().get() == view) {
        close(false);
    }
}

// ---- the anchor

void AppEditorAnchorView::setOwnerID(const std::string& ownerID) {
    // Same owner: nothing to move.
    if (ownerID == ownerID_) {
        return;
    }
    const auto popover = popover_.lock();
    // Registration happens only while the view is in a window, as in viewDidMoveToWindow. Out of a
    // window, only the ID changes, and the next move into a window registers it.
    const bool inWindow = window() != nullptr;
    if (popover && inWindow) {
        popover->unregister(this, ownerID_);
    }
    ownerID_ = ownerID;
    if (popover && inWindow) {
        popover->registerAnchor(shared_from_this(), ownerID_);
    }
}

void AppEditorAnchorView::viewDidMoveToWindow() {
    const auto popover = popover_.lock();
    if (!popover) {
        return;
    }
    // Entering a window registers under the current owner ID, and leaving one unregisters.
    if (window()) {
        popover->registerAnchor(shared_from_this(), ownerID_);
    } else {
        popover->unregister(this, ownerID_);
    }
}

std::shared_ptr<ui::CustomView> AppEditorAnchor::makeView(const ui::RepresentableContext&) const {
    // Each view gets the controller weakly, as the representable holds it.
    return std::make_shared<AppEditorAnchorView>(popover);
}

void AppEditorAnchor::updateView(ui::CustomView& view, const ui::RepresentableContext&) const {
    // An update with a new owner ID moves the registration through setOwnerID.
    static_cast<AppEditorAnchorView&>(view).setOwnerID(ownerID);
}

ui::View appEditorAnchor(const std::shared_ptr<AppEditorPopover>& popover, const std::string& ownerID) {
    const std::weak_ptr<AppEditorPopover> weak = popover;
    return ui::representable(AppEditorAnchor(popover, ownerID))
        .onGeometryChange(ui::CoordinateSpace::global(), [weak, ownerID](const Rect&) {
            if (const auto held = weak.lock()) {
                held->anchorMoved(ownerID);
            }
        });
}

}  // namespace ombrix
