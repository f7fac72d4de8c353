// The program's own status items in the simulated bar. Main thread.
#pragma once

#include <memory>

#include "platform/status_bar.h"
#include "sim/sim_world.h"

namespace ombrix {

// Declared only; the handles hold the model through a shared_ptr.
class SimModel;

// StatusBarButton is inherited privately, so callers reach the button members only through the
// pointer button() returns.
class SimStatusItem final : public StatusItem, private StatusBarButton {
public:
    // hasButton decides whether button() can ever return this item; it defaults to true.
    SimStatusItem(std::shared_ptr<SimModel> model, SimItemID id, bool hasButton = true)
        : model_(std::move(model)), id_(id), hasButton_(hasButton) {}

    // Lets SimStatusBar::removeStatusItem find the model item behind a handle.
    SimItemID itemID() const { return id_; }

    double length() const override;
    void setLength(double length) override;
    bool isVisible() const override;
    void setVisible(bool visible) override;
    std::string autosaveName() const override;
    void setAutosaveName(std::string name) override;
    // Null once the item is gone or when it was made without a button.
    StatusBarButton* button() override;
    std::shared_ptr<Menu> menu() const override;
    void setMenu(std::shared_ptr<Menu> menu) override;
    bool respondsToExpandedInterface() const override;
    void setExpandedInterfaceDelegate(std::weak_ptr<ExpandedInterfaceDelegate> delegate) override;
    std::shared_ptr<ExpandedInterfaceSession> expandedInterfaceSession() const override;

private:
    // The button members below are private here but overrides of StatusBarButton, reached through
    // button().
    std::string title() const override;
    void setTitle(std::string title) override;
    std::optional<Image> image() const override;
    void setImage(std::optional<Image> image) override;
    std::string toolTip() const override;
    void setToolTip(std::string toolTip) override;
    void setAction(std::function<void()> action) override;
    void performClick() override;
    bool isHighlighted() const override;
    void setHighlighted(bool highlighted) override;
    std::optional<Rect> windowFrame() const override;
    uint32_t windowNumber() const override;
    uint64_t highlightMask() const override;
    void setHighlightMask(uint64_t mask) override;
    bool isAccessibilityElement() const override;
    void setAccessibilityElement(bool isElement) override;
    std::shared_ptr<StatusBarButtonOverlay> makeOverlay() override;
    bool imageIsTemplate() const override;
    void setImageIsTemplate(bool isTemplate) override;
    bool appearsDisabled() const override;
    void setAppearsDisabled(bool disabled) override;
    std::string accessibilityLabel() const override;
    void setAccessibilityLabel(std::string label) override;
    std::optional<std::string> accessibilityValue() const override;
    void setAccessibilityValue(std::optional<std::string> value) override;
    bool isAccessibilityExpanded() const override;
    void setAccessibilityExpanded(bool expanded) override;
    Rect imageRect() const override;
    double fittingWidth() const override;
    AppearanceName effectiveAppearance() const override;
    Subscription observeEffectiveAppearance(std::function<void()> handler) override;

    // Shared, so the model outlives every handle, even one whose item was removed.
    std::shared_ptr<SimModel> model_;
    // May name an item already removed; each accessor checks again, so the handle stays usable.
    SimItemID id_;
    // Fixed at construction; the item never gains or loses its button later.
    bool hasButton_ = true;
};

// Makes the program's items and removes them; the handles it returns share its model.
class SimStatusBar final : public StatusBar {
public:
    explicit SimStatusBar(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    double thickness() const override;
    std::shared_ptr<StatusItem> statusItem(double length) override;
    void removeStatusItem(const std::shared_ptr<StatusItem>& item) override;

private:
    // The same model every item it makes is handed.
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
