// Where the parts of a system alert lie (see `SimAlertView`): shared by the compositor, which draws
// them, and the input model, which finds the button under a click. Pure; any thread.
//
// macOS draws an alert as a narrow panel centred on the main display a little above its middle: the
// app's icon at the top, the headline and the message centred under it, and the buttons stacked at the
// bottom at the full width, the default one first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"
#include "sim/sim_world.h"

namespace ombrix::SimAlertLayout {

inline constexpr double kWidth = 260;
inline constexpr double kPadding = 16;
inline constexpr double kIconSize = 64;
inline constexpr double kGap = 10;
inline constexpr double kHeadlineLineHeight = 18;
inline constexpr double kMessageLineHeight = 15;
inline constexpr double kProgressHeight = 6;
inline constexpr double kButtonHeight = 28;
inline constexpr double kButtonGap = 8;
inline constexpr double kCornerRadius = 12;
inline constexpr double kHeadlineFontSize = 13;
inline constexpr double kMessageFontSize = 11;
// Characters per line of the headline and the message at the alert's width.
inline constexpr size_t kHeadlineCharacters = 30;
inline constexpr size_t kMessageCharacters = 40;

// `text` broken at spaces into lines of at most `characters` characters (a longer word stands alone).
std::vector<std::string> wrap(std::string_view text, size_t characters);

double height(const SimAlertView& alert);
// The alert's frame on a display with these bounds.
Rect frame(const SimAlertView& alert, const Rect& display);
Rect iconFrame(const Rect& frame);
// The headline's lines, then the message's, each with its frame.
std::vector<Rect> headlineLines(const SimAlertView& alert, const Rect& frame);
std::vector<Rect> messageLines(const SimAlertView& alert, const Rect& frame);
Rect progressFrame(const SimAlertView& alert, const Rect& frame);
// One frame per button, top to bottom.
std::vector<Rect> buttonFrames(const SimAlertView& alert, const Rect& frame);

}  // namespace ombrix::SimAlertLayout
