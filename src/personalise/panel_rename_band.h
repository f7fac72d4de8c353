// The views of a rename in the panel. In the grid the panel shows `PanelRenameBand` in its 32-point band
// row: the renamed cell's picture, the name field and, once the name reaches 40 characters, a short
// limit caption. In the list the renamed row lays the same field and caption over itself.
// `PanelRenameField` is the name field of one rename session, `PanelRenameLimitText` the caption and
// `PanelRenamePicture` a cell's picture at band size (never enlarged, at most 1.5 times as wide as high).
//
// Main thread. Values re-rendered from the observed rename and panel models; they keep no state. Every
// callback holds the rename model weakly and does nothing (or answers false) once it is gone.
#pragma once

#include <memory>
#include <string>

#include "menubar/os_version_flags.h"
#include "panel/panel_cell.h"
#include "personalise/panel_rename_model.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct PanelRenameLimitText {
    static constexpr double kFontSize = 11;

    std::string text;

    ui::View body() const;
};

struct PanelRenameField {
    std::shared_ptr<PanelRenameModel> rename;
    PanelRenameModel::Session session;
    OSVersionFlags osVersion;

    ui::View body() const;
};

struct PanelRenamePicture {
    PanelCell cell;
    // The picture's height in points.
    double side = 16;

    ui::View body() const;
};

struct PanelRenameBand {
    static constexpr double kHeight = 32;
    static constexpr double kSpacing = 6;
    static constexpr double kSidePadding = 8;
    static constexpr double kPictureSide = 16;

    std::shared_ptr<PanelViewModel> model;
    std::shared_ptr<PanelRenameModel> rename;
    OSVersionFlags osVersion;

    ui::View body() const;
};

// The field and, from 40 characters on, the limit caption, side by side: what the band and a renamed
// list row show.
ui::View renameFieldWithCaption(const std::shared_ptr<PanelRenameModel>& rename,
                                const PanelRenameModel::Session& session, const OSVersionFlags& osVersion);

}  // namespace ombrix
