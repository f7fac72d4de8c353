// The family the render layer draws text in.
#pragma once

#include <string>
#include <string_view>

namespace ombrix::render {

// The Mac's system font is not on Linux. Inter (Debian's fonts-inter, which scripts/install-deps.sh
// installs) is drawn for screens like it and comes closest to it in width, so the fixed widths the
// views are designed around (a 56 point tile, a settings column) hold the texts they hold on a Mac.
inline constexpr std::string_view kSystemFontFamily = "Inter";

// The family text is drawn in: `kSystemFontFamily`, or when it is missing the toolkit's default, with
// an error logged once saying how to install it. Sets the toolkit up on first use when it can; empty
// while it cannot.
std::string drawnFontFamily();

}  // namespace ombrix::render
