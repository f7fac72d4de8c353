// Setting up the toolkit the render layer draws with.
//
// Drawing text needs a Qt application object (fonts are found through it), and Qt insists that it is
// made on the process's main thread, once. The rule: call `initialize()` on the main thread at start-up,
// or let the first `Canvas` or `QtTextMeasurer` use on the main thread do it. When the host program has
// made its own Qt application already, that one is used; a host that wants its own (a widgets
// application, say) makes it before anything is drawn, since Qt allows only one. When none exists, one is
// made on Qt's "offscreen" platform if no platform was chosen (QT_QPA_PLATFORM) and no display is set,
// so the program and its tests draw headless; it lives until the process ends.
//
// Shapes and images draw on any thread without setup. Text drawn or measured on another thread before
// setup is not drawn (measurements fall back to fixed advances) and a warning is printed once, instead
// of Qt aborting the process.
#pragma once

namespace ombrix::render {

// Makes the Qt application when none exists. True when text can be drawn afterwards. Called off the
// main thread it makes nothing and reports whether one exists.
bool initialize();

// Whether text can be drawn: a Qt GUI application exists.
bool isInitialized();

}  // namespace ombrix::render
