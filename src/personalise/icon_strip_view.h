// IconStripView: the six square tiles under the editor's "Icon" label from which the person picks
// where an app's panel picture comes from: Automatic, Menu Bar, App, Symbol, Emoji and Image. Each
// tile shows the picture it would give and its name; the tile in use carries a solid accent ring, a
// Symbol, Emoji or Image tile pressed before anything of its kind is stored a dashed one, and at most
// one tile is ringed. A press goes to the editor model, which stores at once or waits for the value.
// VoiceOver meets the strip as one radio group titled "Icon" whose selection is the stored tile.
//
// A value rebuilt from the observed model and settings on every render; main thread. It keeps no state
// but each tile's hover. `valueDescription` names a stored choice in a few words; Settings' rows use it
// too.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/icon_choice.h"
#include "personalise/app_editor_model.h"
#include "runtime/geometry.h"
#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix {

struct IconStripView {
    static constexpr double kTileWidth = 56;
    static constexpr double kSquareWidth = 52;
    static constexpr double kSquareHeight = 40;
    static constexpr double kCornerRadius = 8;
    static constexpr double kLabelSpacing = 4;
    static constexpr double kLabelFontSize = 10.5;
    static constexpr double kBorderWidth = 0.5;
    static constexpr double kRingWidth = 2;
    static constexpr double kPendingRingWidth = 1.5;
    static constexpr double kPendingDashOn = 3;
    static constexpr double kPendingDashOff = 2;
    static constexpr double kHoverOpacity = 0.1;
    static constexpr double kRestOpacity = 0.045;
    static constexpr double kPicturePointSize = 22;
    static constexpr double kPictureMaxWidth = 30;
    static constexpr double kPictureMaxHeight = 22;
    // A picture is never drawn larger than twice its own size.
    static constexpr double kPictureMaxScale = 2;
    static constexpr double kPlaceholderFontSize = 17;

    std::shared_ptr<AppEditorModel> model;
    // Which tile has the keyboard; the editor view's, so it can move the focus. None: not followed.
    std::optional<ui::Binding<std::optional<IconTile>>> focusedTile;
    // Whether VoiceOver is on the strip; the editor view's.
    std::optional<ui::Binding<bool>> accessibilityFocus;

    static std::string tileLabel(IconTile tile);
    static std::string tileFullName(IconTile tile);
    // The tile's tooltip; none for Symbol, Emoji and Image.
    static std::optional<std::string> tooltip(IconTile tile, const AppEditorModel& model);
    static const char* placeholderSymbol(IconTile tile);
    // The tile's spoken value: the panel's caption for Automatic, the stored choice for its own kind.
    static std::string tileValue(IconTile tile, const AppEditorModel& model);
    static std::string tileAccessibilityLabel(IconTile tile, const AppEditorModel& model);
    // A stored choice in a few words ("symbol: Star", "emoji: 😀", "custom image"); none for the
    // automatic kinds.
    static std::optional<std::string> valueDescription(IconChoice::Kind kind,
                                                       const std::optional<std::string>& value);
    // Where a tile draws a picture of `size` points: at most 30 across, 22 high and twice its size;
    // 22 × 22 for a size that is not a positive number.
    static Size pictureSize(Size size);
    // The tile that carries the solid ring: the stored one while nothing is pending.
    static bool isCurrent(IconTile tile, const AppEditorModel& model);

    ui::View body() const;
};

}  // namespace ombrix
