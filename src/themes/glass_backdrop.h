// The rounded, translucent backdrop behind a window's content that looks native on each macOS version:
// the system glass from macOS 26, the popover visual-effect material with a rounded mask before.
//
// Main thread (windows are main-thread objects). Pure setup: nothing is kept here; the window holds its
// material.
#pragma once

#include "menubar/os_version_flags.h"
#include "platform/window.h"

namespace ombrix::GlassBackdrop {

// The backdrop's material for the running macOS: regular glass with `cornerRadius`, or the popover
// material blending what lies behind the window, masked to `cornerRadius`.
WindowMaterial material(const OSVersionFlags& osVersion, double cornerRadius);

// Gives `window` the backdrop.
void make(Window& window, const OSVersionFlags& osVersion, double cornerRadius);

// Re-rounds a backdrop `make` gave the window; a window without a material is left alone.
void setCornerRadius(Window& window, double cornerRadius);

}  // namespace ombrix::GlassBackdrop
