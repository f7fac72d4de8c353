// ImagePart: the sub-editor under the icon tiles while Image is chosen. A 48-point well that shows the
// app's stored picture and takes a dropped file, beside a "Choose Image…" button that opens the file
// chooser, and under it the accepted types or, after a failed import, why it failed.
//
// The well always shows what is stored, never what is being imported: the stored copy on the filled
// well with its solid edge, or, with nothing to draw (nothing stored, or the copy gone or unreadable),
// only a dashed edge. While a drag that the well would take lies over it, a 2-point accent border shows
// over either. A drop hands the first file URL among the dropped items to the editor model, which
// imports it; a drop without one (a web link) is refused and changes nothing. The view does not look at
// the file's type: a file that is no picture ends as the model's error line.
//
// A value rebuilt from the observed model on every render; main thread. Its one state is whether a drag
// is over the well, false whenever the sub-editor is made anew.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "personalise/app_editor_model.h"
#include "personalise/editor_picture.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ImagePart {
    static constexpr double kSpacing = 10;
    static constexpr double kColumnSpacing = 6;
    static constexpr double kPictureSide = 28;
    static constexpr double kEmptyBorderWidth = 1;
    static constexpr double kEmptyDashOn = 3;
    static constexpr double kEmptyDashOff = 2;
    static constexpr double kTargetedBorderWidth = 2;

    std::shared_ptr<AppEditorModel> model;
    ui::State<bool> isTargeted{false};

    // The file name of the stored copy when the app's stored picture is an image.
    static std::optional<std::string> storedImageName(const AppEditorModel& model);
    // What the well draws; none leaves it empty.
    static std::optional<EditorPicture> wellPicture(const AppEditorModel& model);
    // Takes a drop of `urls`, in the drop's order: the first file URL is imported and the drop
    // accepted; without one the drop is refused.
    static bool acceptDrop(AppEditorModel& model, const std::vector<std::string>& urls);

    ui::View body() const;
};

}  // namespace ombrix
