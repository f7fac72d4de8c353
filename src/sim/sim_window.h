// One of the program's windows on the simulated Mac (see platform/window.h). Main thread.
//
// A handle on a window of the model's own-windows part: letting go of the last handle takes the window
// off the screen for good.
#pragma once

#include <memory>

#include "platform/window.h"

namespace ombrix {

// SimWindow holds the model only through a shared pointer, so a declaration is enough here.
class SimModel;

// Copies are deleted, so each id has exactly one SimWindow. Handles to it are shared through the
// shared_ptr that SimWindows::makeWindow returns, and SimWindows keeps only a weak reference to
// it.
class SimWindow final : public Window {
public:
    // `id` is the key ownWindows.createLocked returned. Holding the model by shared pointer keeps
    // the model alive for as long as any window handle exists.
    SimWindow(std::shared_ptr<SimModel> model, uint64_t id) : model_(std::move(model)), id_(id) {}
    // Runs when the last shared_ptr that makeWindow handed out is released.
    ~SimWindow() override;
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // This is the model's own key for the window, the one SimWindows::handles_ is keyed by. It is
    // separate from windowNumber(), the number the window server lists.
    uint64_t id() const { return id_; }
    // How often the shadow was recomputed, for tests.
    uint64_t shadowInvalidations() const;

    WindowNumber windowNumber() const override;
    uint64_t styleMask() const override;
    std::string title() const override;
    void setTitle(std::string title) override;
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    bool setFrameAutosaveName(const std::string& name) override;
    void center() override;
    void setContentSize(const Size& size) override;
    Size contentMinSize() const override;
    void setContentMinSize(const Size& size) override;
    std::optional<DisplayID> screen() const override;
    double backingScaleFactor() const override;
    int level() const override;
    void setLevel(int level) override;
    double alphaValue() const override;
    void setAlphaValue(double alpha) override;
    bool ignoresMouseEvents() const override;
    void setIgnoresMouseEvents(bool ignores) override;
    std::optional<AppearanceName> appearance() const override;
    void setAppearance(std::optional<AppearanceName> appearance) override;
    uint64_t collectionBehavior() const override;
    void setCollectionBehavior(uint64_t behavior) override;
    bool hasShadow() const override;
    void setHasShadow(bool shadow) override;
    bool hidesOnDeactivate() const override;
    void setHidesOnDeactivate(bool hides) override;
    bool canBecomeKey() const override;
    void setCanBecomeKey(bool can) override;
    bool isVisible() const override;
    bool isKeyWindow() const override;
    void orderFront() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void close() override;
    void performClose() override;
    bool isMiniaturized() const override;
    void miniaturize() override;
    void deminiaturize() override;
    void setToolbar(std::optional<Toolbar> toolbar, ToolbarAction action) override;
    std::optional<Toolbar> toolbar() const override;
    std::optional<std::string> selectedToolbarItemIdentifier() const override;
    void setSelectedToolbarItemIdentifier(std::optional<std::string> identifier) override;
    ToolbarStyle toolbarStyle() const override;
    void setToolbarStyle(ToolbarStyle style) override;
    void setKeyEquivalentHandler(std::function<bool(const Event&)> handler) override;
    void addChildWindow(const std::shared_ptr<Window>& child) override;
    void removeChildWindow(const std::shared_ptr<Window>& child) override;
    void setPicture(Image picture) override;
    void setEventHandler(std::function<void(const Event&)> handler) override;
    void setDraggingHandler(std::function<bool(const DraggingInfo&)> handler) override;
    void setInsertTextHandler(std::function<void(const std::string&)> handler) override;
    void setActionHandler(std::function<bool(const std::string&)> handler) override;
    Subscription addDisplayLink(std::function<void(double targetTimestamp)> tick) override;
    void animate(const WindowAnimation& animation, std::function<void()> completion) override;
    void invalidateShadow() override;
    std::optional<WindowMaterial> material() const override;
    void setMaterial(std::optional<WindowMaterial> material) override;
    void addCrossFade(const WindowCrossFade& fade) override;
    Subscription observe(WindowNotification notification, std::function<void()> handler) override;
    void setAccessibilityContent(std::optional<WindowAccessibilityElement> root,
                                 WindowAccessibilityPerformer perform) override;
    std::optional<WindowAccessibilityElement> accessibilityContent() const override;

private:
    // Shared with SimWindows and every other window handle; SimWindow keeps no state apart from
    // this and `id_`.
    std::shared_ptr<SimModel> model_;
    // Fixed for the handle's whole life.
    uint64_t id_;
};

}  // namespace ombrix
