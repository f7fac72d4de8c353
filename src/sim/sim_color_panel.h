// The simulated Mac's shared colour panel: it records each time it was shown and the colour it showed,
// and the person's picks (from the world or the script) go to the target the last `show` named. It
// converts Display P3 to sRGB as the system does, and a colour of another space not at all.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "platform/color_panel.h"

namespace ombrix {

class SimColorPanel final : public ColorPanel {
public:
    void show(SRGBComponents initial, std::function<void(PanelColor)> colorChanged) override;
    bool isVisible() const override;
    void removeTarget() override;
    void setShowsAlpha(bool shows) override;
    std::optional<SRGBComponents> convertedToSRGB(const PanelColor& color) const override;

    // How many times the panel was shown, and the colour it showed last.
    int shownCount() const;
    std::optional<SRGBComponents> shownColor() const;
    bool showsAlpha() const;
    bool hasTarget() const;
    // The person picks `color`: it goes to the target on the calling (main) thread. False while the
    // panel is not shown.
    bool pick(const PanelColor& color);

private:
    mutable std::mutex mutex_;
    bool isVisible_ = false;
    bool showsAlpha_ = false;
    int shownCount_ = 0;
    std::optional<SRGBComponents> shownColor_;
    std::function<void(PanelColor)> target_;
};

}  // namespace ombrix
