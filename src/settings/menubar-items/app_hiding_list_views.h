// The app list of Settings › Menu Bar Items and of onboarding's "Choose Apps to Hide": one row per menu
// bar app with its "Show in menu bar" switch, the search field above the rows (full variant), and the
// line that says why there is no row.
//
// Values rebuilt from the observed model on every render; main thread. They change settings only through
// the model's operations. The compact variant (onboarding) leaves out the search field and the detail
// line, and keeps the notices, the glyph strip and the running dot.
#pragma once

#include <memory>
#include <string>

#include "personalise/app_editor_popover.h"
#include "settings/menubar-items/app_hiding_list_model.h"
#include "ui/view.h"

namespace ombrix {

// A menu bar picture of a row's strip: a template drawn in the text colour, a coloured one on the backing
// its bar tone asks for.
struct GlyphImage {
    AppHidingListModel::Glyph glyph;

    ui::View body() const;
};

struct AppHidingRowView {
    static constexpr double kSpacing = 10;
    static constexpr double kIconSide = 20;
    static constexpr double kGlyphSpacing = 4;
    static constexpr double kGlyphHeight = 16;
    static constexpr double kLineSpacing = 2;
    static constexpr double kNameSpacing = 6;
    static constexpr double kDotSide = 6;
    static constexpr double kNotDotOpacity = 0.4;

    std::shared_ptr<AppHidingListModel> model;
    AppHidingListModel::Row row;
    bool compact = false;
    // The name and icon editor: none offers no pencil, menu or caption.
    std::shared_ptr<AppEditorPopover> editor{};
    std::shared_ptr<AppEditorPopover::Outside> editorOutside{};

    // The panel's name for a personalised app: its custom name, or its own when only the picture is
    // custom; none when the panel shows the app as it is.
    static std::optional<std::string> panelName(const AppHidingListModel::Row& row);

    // The symbol of a notice: "info.circle", "lock.fill" or "eye.slash" by its kind.
    static const char* noticeSymbol(AppHidingRows::Notice::Kind kind);
    // The switch's tooltip: the notice of a switch that cannot change, else what flipping it does.
    static std::string tooltip(const AppHidingListModel::Row& row);

    ui::View body() const;
    // A row equal to the one drawn before is not built again: typing a search rebuilds the model's rows,
    // and the ones it keeps stay laid out as they were.
    bool operator==(const AppHidingRowView&) const = default;
};

struct AppHidingListSection {
    static constexpr double kHeaderSpacing = 12;
    static constexpr double kSearchSpacing = 8;
    static constexpr double kSearchMaxWidth = 260;
    static constexpr double kEmptyPadding = 8;

    std::shared_ptr<AppHidingListModel> model;
    bool compact = false;
    std::shared_ptr<AppEditorPopover> editor{};
    std::shared_ptr<AppEditorPopover::Outside> editorOutside{};

    // The line shown instead of rows: no app matches the search, or no app is known yet.
    static std::string emptyText(const AppHidingListModel& model);

    ui::View body() const;
};

// The app section alone in a grouped form of its own, as onboarding shows it.
struct AppHidingList {
    std::shared_ptr<AppHidingListModel> model;
    bool compact = false;

    ui::View body() const;
};

}  // namespace ombrix
