// The window that shows the simulated Mac's screen and passes the person's mouse and keyboard to it.
//
// It draws the compositor's picture of every display, scaled to fit the window and kept in proportion,
// and redraws when the world reports a change (`refresh`, called by the host on the main loop) or the
// clock's text changes. The pointer follows the host's mouse; presses, releases and keys go to the
// world as the person's. The host keyboard stands in for the Mac's modifiers: Alt is ⌘ (Command),
// the Super (Windows) key is ⌥ (Option), Ctrl is ⌃ (Control) and Shift is ⇧.
//
// Main thread only; the world and the compositor outlive the window.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QWidget>

#include "runtime/image.h"
#include "sim/compositor.h"
#include "sim/sim_world.h"

namespace ombrix {

class ScreenWindow final : public QWidget {
public:
    ScreenWindow(SimWorld& world, Compositor& compositor);

    // Draws the screen again when anything visible changed since the last picture.
    void refresh();

    // Every display at one window pixel per point.
    QSize sizeHint() const override;

    // The Mac modifier flags for the host's modifier keys (see above).
    static uint64_t macModifierFlags(Qt::KeyboardModifiers modifiers);
    // The Mac key code for a host key; none for keys the Mac keyboard lacks.
    static std::optional<uint16_t> macKeyCode(int qtKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Where the screen is drawn in the window, and how many window pixels make a point.
    QRectF screenArea() const;
    Point worldPoint(QPointF windowPoint) const;
    void passModifiers(Qt::KeyboardModifiers modifiers);

    SimWorld& world_;
    Compositor& compositor_;
    Rect screenBounds_;
    Image picture_;
    QImage shown_;
    uint64_t shownGeneration_ = 0;
    std::string shownClock_;
    bool hasPicture_ = false;
    uint64_t passedModifiers_ = 0;
};

}  // namespace ombrix
