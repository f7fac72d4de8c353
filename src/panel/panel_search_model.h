// PanelSearchModel: typing in the panel. With typing to filter on (the panel document's
// `filtersWhileTyping`), the query of the search field filters the cells, the best match takes the
// focus, the panel keeps the shape it had when the first character filtered, and VoiceOver hears the
// number of matches half a second after the last change. With it off, typed letters move the focus to
// the next cell that begins with them (type-select, within a second of event time between keys).
//
// One per panel model, which owns it; it holds its panel weakly and does nothing once the panel is
// gone. Main thread only. The search field view hands over its field (`setField`), held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_cell.h"
#include "panel/panel_grid_plan.h"
#include "platform/announcements.h"
#include "platform/appearance.h"
#include "platform/application.h"
#include "runtime/observation.h"
#include "runtime/task.h"
#include "ui/key_press.h"

namespace ombrix {

class PanelViewModel;

class PanelSearchModel {
public:
    // The search field as the model drives it.
    class Field {
    public:
        virtual ~Field() = default;
        // Gives the field the keyboard focus.
        virtual void focus() = 0;
        // The same, with the insertion point at the end of the text.
        virtual void focusAtEnd() = 0;
        // Takes the keyboard focus away.
        virtual void release() = 0;
        // An input method is composing text in the field.
        virtual bool hasMarkedText() const = 0;
    };

    struct Services {
        // VoiceOver's state; may be none (VoiceOver off).
        std::shared_ptr<Appearance> appearance;
        // May be none: nothing is announced.
        std::shared_ptr<Announcements> announcements;
        // The beep; may be none.
        std::shared_ptr<Application> application;
    };

    // The match count waits this long after the last change of the query.
    static constexpr double kAnnouncementDelay = 0.5;
    // Type-select keys further apart than this start a new prefix.
    static constexpr double kTypeSelectTimeout = 1.0;

    PanelSearchModel(Services services, std::weak_ptr<PanelViewModel> panel);
    PanelSearchModel(const PanelSearchModel&) = delete;
    PanelSearchModel& operator=(const PanelSearchModel&) = delete;
    ~PanelSearchModel();

    // ---- observed
    const std::string& query() const { return query_.get(); }
    bool isFieldVisible() const { return isFieldVisible_.get(); }
    const std::optional<PanelGridPlan::Shape>& frozenShape() const { return frozenShape_.get(); }
    bool isSuspended() const { return isSuspended_.get(); }
    // The field's binding may hide or show it.
    void setFieldVisible(bool visible) { isFieldVisible_.setIfChanged(visible); }

    bool isRevealed() const { return isRevealed_; }
    bool showsFieldForVoiceOver() const { return showsFieldForVoiceOver_; }
    void setField(std::weak_ptr<Field> field) { field_ = std::move(field); }

    // The panel's `filtersWhileTyping`; false without a panel.
    bool filtersWhileTyping() const;
    // Typing filters and the query holds more than whitespace.
    bool isFiltering() const;
    // Typing filters and no rename holds the search.
    bool isActive() const;

    // The only way the query changes while the panel is open; an empty text is always taken.
    void setQuery(const std::string& text);
    // The cells that match the query, in their order; all of them when not filtering.
    std::vector<PanelCell> filter(const std::vector<PanelCell>& cells) const;
    std::optional<int64_t> bestMatch(const std::vector<PanelCell>& cells) const;

    // The add picker takes the keyboard from the field while it shows, and gives it back.
    void releaseField() {
        if (auto held = field()) {
            held->release();
        }
    }
    void focusField() {
        if (auto held = field()) {
            held->focus();
        }
    }

    // Every opening starts clean, with VoiceOver's state sampled once.
    void reset();
    void updateFieldVisibility();
    // ⌘F: shows the field even with an empty query; the beep while typing does not filter or a rename
    // holds the search.
    void reveal();
    // Shows the field while an input method composes text that is not in the query yet.
    void revealIfComposing();
    // A letter or digit typed without Command, Control or Option; true when it was used here.
    bool handleTyping(const ui::KeyPress& press);
    // Clears a query, else hides a revealed field; false lets Escape go on.
    bool handleEscape();
    // A rename sets the search aside, and gives it back.
    void suspend();
    void resume();
    void scheduleAnnouncement();
    // The panel closed: a pending announcement is dropped.
    void cancelAnnouncement();

    // The type-select state, for the panel's tests.
    const std::string& typeSelectBuffer() const { return typeSelectBuffer_; }

private:
    static Task<void> announceLater(std::weak_ptr<PanelViewModel> panel);
    static Task<void> revealLater(std::weak_ptr<PanelViewModel> panel);
    bool isVoiceOverEnabled() const;
    std::shared_ptr<Field> field() const { return field_.lock(); }
    void beep() const;

    Services services_;
    std::weak_ptr<PanelViewModel> panel_;
    std::weak_ptr<Field> field_;

    Observable<std::string> query_;
    Observable<bool> isFieldVisible_{false};
    Observable<std::optional<PanelGridPlan::Shape>> frozenShape_;
    Observable<bool> isSuspended_{false};

    bool isRevealed_ = false;
    bool showsFieldForVoiceOver_ = false;
    TaskHandle announcement_;
    std::string typeSelectBuffer_;
    std::optional<double> lastTypedAt_;
};

// The text VoiceOver hears for a number of matches.
std::string matchCountText(int64_t count);

}  // namespace ombrix
