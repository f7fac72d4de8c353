/*
 * Wraps a control according to the environment. A disabled control is returned unchanged. With
 * Full Keyboard Access off, the control is marked to be passed by. With it on, the control is made
 * focusable and given a Space handler.
 */
#include "ui/keyboard_navigation.h"

#include <utility>

#include "ui/detail/elements.h"
#include "ui/key_press.h"

namespace ombrix::ui {

View spaceActivated(View control, const EnvironmentValues& environment, std::function<void()> act) {
    if (!environment.isEnabled) {
        return control;
    }
    if (!environment[fullKeyboardAccessKey]) {
        return View(detail::makeControlTabPassesBy(std::move(control)));
    }
    return control.focusable().onKeyPress([act = std::move(act)](const KeyPress& press) {
        // Space with any device-independent modifier, and any other key, is left for other
        // handlers.
        if (press.keyCode != KeyCode::space || press.deviceIndependentModifiers() != 0) {
            return KeyPressResult::ignored;
        }
        if (act) {
            act();
        }
        return KeyPressResult::handled;
    });
}

}  // namespace ombrix::ui
