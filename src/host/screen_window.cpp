/*
 * Shows the compositor's picture of the simulated screen in a Qt widget and turns the host's mouse
 * and keyboard events into calls on the world. `refresh` draws a new picture only when the world's
 * generation or the clock text has changed, and `paintEvent` scales that picture into
 * `screenArea`, the largest rectangle of the screen's proportions that fits the window.
 * `worldPoint` runs that mapping backwards, so every mouse event first moves the simulated pointer
 * to the matching screen point. Each mouse and key event first passes the current modifiers
 * through `passModifiers`, which tells the world only when they change.
 */
#include "host/screen_window.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "host/script/key_codes.h"

namespace ombrix {

namespace {

// Keys the Mac keyboard has that the key-name table does not spell as one character.
std::optional<uint16_t> specialKeyCode(int qtKey) {
    // Each of these keys is looked up by its name in the key-code table; the Mac name can differ
    // from Qt's, so Backspace becomes "delete" and Delete becomes "forwardDelete".
    switch (qtKey) {
        case Qt::Key_Escape:
            return KeyCodes::keyCodeNamed("escape");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyCodes::keyCodeNamed("return");
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return KeyCodes::keyCodeNamed("tab");
        case Qt::Key_Space:
            return KeyCodes::keyCodeNamed("space");
        case Qt::Key_Backspace:
            return KeyCodes::keyCodeNamed("delete");
        case Qt::Key_Delete:
            return KeyCodes::keyCodeNamed("forwardDelete");
        case Qt::Key_Left:
            return KeyCodes::keyCodeNamed("left");
        case Qt::Key_Right:
            return KeyCodes::keyCodeNamed("right");
        case Qt::Key_Up:
            return KeyCodes::keyCodeNamed("up");
        case Qt::Key_Down:
            return KeyCodes::keyCodeNamed("down");
        case Qt::Key_Home:
            return KeyCodes::keyCodeNamed("home");
        case Qt::Key_End:
            return KeyCodes::keyCodeNamed("end");
        case Qt::Key_PageUp:
            return KeyCodes::keyCodeNamed("pageUp");
        case Qt::Key_PageDown:
            return KeyCodes::keyCodeNamed("pageDown");
        default:
            break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        // The function keys are consecutive in Qt, so the offset gives the number: Key_F5 gives
        // "f5". Keys past F12 fall through to none.
        return KeyCodes::keyCodeNamed("f" + std::to_string(qtKey - Qt::Key_F1 + 1));
    }
    return std::nullopt;
}

}  // namespace

ScreenWindow::ScreenWindow(SimWorld& world, Compositor& compositor) : world_(world), compositor_(compositor) {
    // Mouse tracking delivers move events with no button held, so the simulated pointer follows
    // the host mouse all the time. Strong focus lets the widget receive key events.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The attribute is allowed because `paintEvent` fills the whole rectangle with black before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const SimScreenState screen = world_.screen();
    screenBounds_ = Compositor::screenBounds(screen);
    setWindowTitle(QString::fromUtf8("Ombrix — simulated Mac, macOS ") +
                   QString::fromStdString(screen.version.text()));
}

QSize ScreenWindow::sizeHint() const {
    // Rounding up keeps a fractional point width from cutting off the last column or row.
    return QSize(static_cast<int>(std::ceil(screenBounds_.width())),
                 static_cast<int>(std::ceil(screenBounds_.height())));
}

void ScreenWindow::refresh() {
    const SimScreenState screen = world_.screen();
    const uint64_t generation = world_.generation();
    // Nothing visible changed since the last picture, so no new one is drawn and no repaint is
    // asked for.
    if (hasPicture_ && generation == shownGeneration_ && screen.clockText == shownClock_) {
        return;
    }
    screenBounds_ = Compositor::screenBounds(screen);
    // The ratio is never taken below 1, so the picture always has at least one pixel per point.
    picture_ = compositor_.drawScreen(screen, std::max(1.0, devicePixelRatioF()));
    // QImage wraps `picture_`'s bytes without copying them, so `picture_` must stay alive and
    // unchanged for as long as `shown_` is drawn. Both members are replaced together here.
    shown_ = QImage(picture_.bytes().data(), picture_.width(), picture_.height(),
                    static_cast<qsizetype>(picture_.bytesPerRow()), QImage::Format_RGBA8888);
    shownGeneration_ = generation;
    shownClock_ = screen.clockText;
    hasPicture_ = true;
    update();
}

QRectF ScreenWindow::screenArea() const {
    if (screenBounds_.isEmpty()) {
        return QRectF(rect());
    }
    // Uses the smaller of the two scale factors so the whole screen fits. For example, an 800×600
    // window and a 1440×900 screen give fit ≈ 0.556, an area of 800×500, and a 50-pixel black band
    // above and below.
    const double fit = std::min(width() / screenBounds_.width(), height() / screenBounds_.height());
    const double w = screenBounds_.width() * fit;
    const double h = screenBounds_.height() * fit;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

Point ScreenWindow::worldPoint(QPointF windowPoint) const {
    const QRectF area = screenArea();
    if (area.width() <= 0 || area.height() <= 0) {
        return screenBounds_.origin;
    }
    const double fit = area.width() / screenBounds_.width();
    // Clamping keeps a point in the side bands inside the screen. In the example above, window
    // (400, 300) maps to screen offset (720, 450).
    const double x = std::clamp((windowPoint.x() - area.x()) / fit, 0.0, screenBounds_.width() - 1);
    const double y = std::clamp((windowPoint.y() - area.y()) / fit, 0.0, screenBounds_.height() - 1);
    return Point{screenBounds_.minX() + x, screenBounds_.minY() + y};
}

void ScreenWindow::paintEvent(QPaintEvent*) {
    if (!hasPicture_) {
        // The first paint can come before any call to `refresh`. The `update()` that refresh makes
        // then asks for one more paint, and that paint finds the picture already in place.
        refresh();
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!shown_.isNull()) {
        painter.drawImage(screenArea(), shown_);
    }
}

uint64_t ScreenWindow::macModifierFlags(Qt::KeyboardModifiers modifiers) {
    uint64_t flags = 0;
    if (modifiers & Qt::AltModifier) {
        flags |= SimModifier::command;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= SimModifier::option;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= SimModifier::control;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= SimModifier::shift;
    }
    return flags;
}

std::optional<uint16_t> ScreenWindow::macKeyCode(int qtKey) {
    if (auto special = specialKeyCode(qtKey)) {
        return special;
    }
    // Letters, digits and punctuation of the US layout map by their character.
    if (qtKey >= 0x20 && qtKey < 0x7F) {
        const char character = static_cast<char>(qtKey);
        return KeyCodes::keyCodeNamed(std::string_view(&character, 1));
    }
    return std::nullopt;
}

void ScreenWindow::passModifiers(Qt::KeyboardModifiers modifiers) {
    const uint64_t flags = macModifierFlags(modifiers);
    // The world hears about modifiers only when the flags change, so repeated events with the same
    // modifiers send nothing.
    if (flags != passedModifiers_) {
        passedModifiers_ = flags;
        world_.setModifierFlags(flags);
    }
}

void ScreenWindow::mouseMoveEvent(QMouseEvent* event) {
    passModifiers(event->modifiers());
    world_.movePointer(worldPoint(event->position()));
}

void ScreenWindow::mousePressEvent(QMouseEvent* event) {
    passModifiers(event->modifiers());
    // The pointer moves before the press, so the press lands where the host mouse is. Buttons
    // other than left and right move the pointer and press nothing.
    world_.movePointer(worldPoint(event->position()));
    if (event->button() == Qt::LeftButton) {
        world_.mouseDown(SimMouseButton::left);
    } else if (event->button() == Qt::RightButton) {
        world_.mouseDown(SimMouseButton::right);
    }
}

void ScreenWindow::mouseReleaseEvent(QMouseEvent* event) {
    passModifiers(event->modifiers());
    world_.movePointer(worldPoint(event->position()));
    if (event->button() == Qt::LeftButton) {
        world_.mouseUp(SimMouseButton::left);
    } else if (event->button() == Qt::RightButton) {
        world_.mouseUp(SimMouseButton::right);
    }
}

void ScreenWindow::keyPressEvent(QKeyEvent* event) {
    passModifiers(event->modifiers());
    if (auto code = macKeyCode(event->key())) {
        // Uses the flags that `passModifiers` has just stored, so the key carries the modifiers of
        // this same event.
        world_.keyDown(*code, passedModifiers_);
    }
}

void ScreenWindow::keyReleaseEvent(QKeyEvent* event) {
    // A key's release sends no key-up to the world; only a change in the modifiers is passed on.
    passModifiers(event->modifiers());
}

}  // namespace ombrix
