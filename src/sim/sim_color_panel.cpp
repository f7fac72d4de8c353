#include "sim/sim_color_panel.h"

#include <cmath>
#include <utility>

namespace ombrix {

namespace {

// The sRGB transfer curve, which Display P3 shares, extended to values outside 0...1 by symmetry.
double linearized(double value) {
    const double magnitude = std::abs(value);
    const double linear =
        magnitude <= 0.04045 ? magnitude / 12.92 : std::pow((magnitude + 0.055) / 1.055, 2.4);
    return std::copysign(linear, value);
}

double encoded(double value) {
    const double magnitude = std::abs(value);
    const double curved =
        magnitude <= 0.0031308 ? magnitude * 12.92 : 1.055 * std::pow(magnitude, 1 / 2.4) - 0.055;
    return std::copysign(curved, value);
}

}  // namespace

void SimColorPanel::show(SRGBComponents initial, std::function<void(PanelColor)> colorChanged) {
    std::lock_guard lock(mutex_);
    // The panel comes forward for the new target without taking the keyboard.
    isVisible_ = true;
    ++shownCount_;
    shownColor_ = initial;
    target_ = std::move(colorChanged);
}

bool SimColorPanel::isVisible() const {
    std::lock_guard lock(mutex_);
    return isVisible_;
}

void SimColorPanel::removeTarget() {
    std::lock_guard lock(mutex_);
    // The panel stays on screen; its colour-changed action no longer reaches anyone.
    target_ = nullptr;
}

void SimColorPanel::setShowsAlpha(bool shows) {
    std::lock_guard lock(mutex_);
    showsAlpha_ = shows;
}

bool SimColorPanel::showsAlpha() const {
    std::lock_guard lock(mutex_);
    return showsAlpha_;
}

bool SimColorPanel::hasTarget() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(target_);
}

std::optional<SRGBComponents> SimColorPanel::convertedToSRGB(const PanelColor& color) const {
    switch (color.space) {
        case PanelColorSpace::sRGB:
            return SRGBComponents{color.red, color.green, color.blue, color.alpha};
        case PanelColorSpace::displayP3: {
            // Display P3 and sRGB share their white point and curve; their primaries differ.
            const double r = linearized(color.red);
            const double g = linearized(color.green);
            const double b = linearized(color.blue);
            return SRGBComponents{encoded(1.2249401 * r - 0.2249404 * g),
                                  encoded(-0.0420569 * r + 1.0420571 * g),
                                  encoded(-0.0196376 * r - 0.0786361 * g + 1.0982735 * b), color.alpha};
        }
        case PanelColorSpace::other:
            // A colour without components (a pattern, a catalogue colour) does not convert.
            return std::nullopt;
    }
    return std::nullopt;
}

int SimColorPanel::shownCount() const {
    std::lock_guard lock(mutex_);
    return shownCount_;
}

std::optional<SRGBComponents> SimColorPanel::shownColor() const {
    std::lock_guard lock(mutex_);
    return shownColor_;
}

bool SimColorPanel::pick(const PanelColor& color) {
    std::function<void(PanelColor)> target;
    {
        std::lock_guard lock(mutex_);
        if (!isVisible_) {
            return false;
        }
        target = target_;
    }
    // The panel sends its colour-changed action to its target, outside any lock of the simulation.
    if (target) {
        target(color);
    }
    return true;
}

}  // namespace ombrix
