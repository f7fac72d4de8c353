// PanelNameCaption: the line under an app's row title in Settings › Menu Bar Items that says which name,
// and which picture, the panel uses for the app ("In the panel: …"). The sentence stays small and
// secondary; only the picture and the name stand out in the primary colour, on one line cut at the end.
// A translation that does not hold the name is shown as plain text without the picture. VoiceOver reads
// the sentence, with the picture's description after the name, never the picture itself.
//
// A value; main thread.
#pragma once

#include <optional>
#include <string>

#include "personalise/caption_picture.h"
#include "ui/view.h"

namespace ombrix {

struct PanelNameCaption {
    // The inline picture's baseline lies this far below the text's.
    static constexpr double kPictureBaselineDrop = 2;
    static constexpr double kPictureSide = 12;

    // The name the panel uses: the custom name, or the app's own when only the picture is custom.
    std::string name;
    std::optional<CaptionPicture> picture;

    // The sentence split around the name's last occurrence; none when the sentence lacks the name.
    struct Parts {
        std::string before;
        std::string after;

        bool operator==(const Parts&) const = default;
    };
    static std::optional<Parts> split(const std::string& caption, const std::string& name);
    static std::string text(const std::string& name);
    static std::string accessibilityLabel(const std::string& name,
                                          const std::optional<CaptionPicture>& picture);

    ui::View body() const;
};

}  // namespace ombrix
