/*
 * Builds a picker in the style the environment names: a row of segment buttons, a column of radio
 * rows, or a bezeled pop-up given a function that builds its menu. Every style chooses through one
 * shared closure. That closure skips disabled options and, unless rechoosesChosen is set, skips
 * the option already chosen. With Full Keyboard Access, a segmented picker keeps a focus state and
 * a keyboard segment that the arrows move and Space chooses, while a radio group's arrows choose
 * directly. The finished view is dimmed when disabled.
 */
#include "ui/picker.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/menu.h"
#include "ui/containers.h"
#include "ui/control_look.h"
#include "ui/detail/elements.h"
#include "ui/detail/pop_up_element.h"
#include "ui/key_press.h"
#include "ui/keyboard_navigation.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

// The padding and the minimum height are shared by the segments and the pop-up bezel, so both
// styles keep the same height floor.
constexpr double kPickerCornerRadius = 5;
constexpr double kHorizontalPadding = 8;
constexpr double kVerticalPadding = 3;
constexpr double kMinHeight = 22;
constexpr double kChevronSpacing = 6;
// A radio button: its circle and the dot of the chosen one.
constexpr double kRadioSide = 14;
constexpr double kRadioDot = 6;
constexpr double kRadioSpacing = 6;
constexpr double kRowSpacing = 6;
// The outline of the segment Space would choose.
constexpr double kKeySegmentOutline = 2;

// A stroke at the control look's edge width, used for the bezel and segment outlines and for the
// border of an unchosen radio circle.
render::StrokeStyle hairline() {
    render::StrokeStyle edge;
    edge.lineWidth = control_look::kEdgeWidth;
    return edge;
}

// Padding comes before the frame, so the minimum height includes it. A 13-high label becomes 19
// and is then raised to 22.
View bezeled(View content, ShapeStyle fill) {
    const Shape shape = Shape::roundedRectangle(kPickerCornerRadius);
    return content
        .padding(EdgeInsets{kVerticalPadding, kHorizontalPadding, kVerticalPadding, kHorizontalPadding})
        .frame(FrameLimits{.minHeight = kMinHeight})
        .background(shape.fill(std::move(fill)))
        .overlay(shape.strokeBorder(ShapeStyle::separator(), hairline()));
}

// A button of the picker labelled with an option, chosen or not.
View optionButton(View content, const std::string& option, bool chosen, std::function<void()> choose) {
    // The pressable carries only the choose action. The combined accessibility element reads as
    // one button named by the option, with selected added for the chosen one.
    View button(detail::makePressable(std::move(content), {{}, std::move(choose)}));
    View element = button.accessibilityElement(AccessibilityChildBehavior::combine)
                       .accessibilityLabel(option)
                       .accessibilityAddTraits(AccessibilityTrait::button);
    return chosen ? element.accessibilityAddTraits(AccessibilityTrait::selected) : element;
}

View radioCircle(bool chosen, const EnvironmentValues& environment) {
    if (chosen) {
        return Shape::circle()
            .fill(ShapeStyle::accent())
            .overlay(Shape::circle().fill(render::Color::white()).frame(kRadioDot, kRadioDot))
            .frame(kRadioSide, kRadioSide);
    }
    return Shape::circle()
        .fill(control_look::bezelColor(environment, false))
        .overlay(Shape::circle().strokeBorder(ShapeStyle::separator(), hairline()))
        .frame(kRadioSide, kRadioSide);
}

// The segment Space chooses: the one the arrow keys moved to, else the chosen one, else the first.
std::size_t keyboardSegment(std::size_t moved, std::size_t chosen, std::size_t count) {
    // With 3 segments, moved 7 and chosen 1 give 1, and moved 7 and chosen 4 give 0.
    if (moved < count) {
        return moved;
    }
    return chosen < count ? chosen : 0;
}

// The next segment from `from` towards `forward` that can be chosen; `from` itself at either end.
template <class IsDisabled>
std::size_t neighbourSegment(std::size_t from, bool forward, std::size_t count, IsDisabled isDisabled) {
    // Each pass steps first and tests after, so `from` itself is never returned as a neighbour.
    // With 4 segments, going forward from 1 with 2 disabled gives 3. If 2 and 3 are both disabled,
    // it gives 1.
    for (std::size_t i = from; forward ? i + 1 < count : i > 0;) {
        i = forward ? i + 1 : i - 1;
        if (!isDisabled(i)) {
            return i;
        }
    }
    return from;
}

// With Full Keyboard Access a segmented picker is one stop of the Tab loop; the arrow keys move the
// keyboard's segment and Space chooses it. Losing the focus forgets the moved segment.
template <class Choose, class IsDisabled>
View keyboardSegmented(View content, State<bool> isFocused, State<std::size_t> keySegment, std::size_t key,
                       std::size_t count, Choose choose, IsDisabled isDisabled) {
    // Setting the focus to false both records it and resets keySegment, so the two states change
    // together whichever side drops the focus.
    Binding<bool> focus([isFocused] { return isFocused.get(); },
                        [isFocused, keySegment](bool focused) {
                            isFocused.set(focused);
                            if (!focused) {
                                keySegment.set(Picker::kNone);
                            }
                        });
    return content.focused(std::move(focus))
        .onKeyPress([keySegment, key, count, choose, isDisabled](const KeyPress& press) {
            // An empty picker takes no keys, so Space never chooses a segment that does not exist.
            if (count == 0 || press.deviceIndependentModifiers() != 0) {
                return KeyPressResult::ignored;
            }
            if (press.keyCode == KeyCode::space) {
                // choose(key) returns the action and the trailing call runs it. The disabled and
                // rechoose checks inside it still apply.
                choose(key)();
                return KeyPressResult::handled;
            }
            const std::optional<SpecialKey> special = press.specialKey();
            if (special != SpecialKey::leftArrow && special != SpecialKey::rightArrow) {
                return KeyPressResult::ignored;
            }
            // Arrows only move the keyboard segment; nothing is chosen until Space. `key` was
            // fixed when the body was built, so each press starts from the segment currently
            // outlined.
            keySegment.set(neighbourSegment(key, special == SpecialKey::rightArrow, count, isDisabled));
            return KeyPressResult::handled;
        });
}

// With Full Keyboard Access macOS puts every control in the Tab loop, and the arrow keys move a radio
// group's choice to its neighbour.
template <class Choose>
View arrowNavigable(View content, std::size_t chosen, std::size_t count, Choose choose) {
    // Unlike the segmented handler, these arrows choose at once and do not skip disabled options.
    // If the target is disabled, choose ignores it and the choice stays where it was.
    return content.focusable().onKeyPress([chosen, count, choose](const KeyPress& press) {
        const std::optional<SpecialKey> key = press.specialKey();
        const bool back = key == SpecialKey::leftArrow || key == SpecialKey::upArrow;
        const bool forward = key == SpecialKey::rightArrow || key == SpecialKey::downArrow;
        if ((!back && !forward) || count == 0 ||
            (press.modifiers & ModifierFlag::deviceIndependentMask) != 0) {
            return KeyPressResult::ignored;
        }
        // Clamped at both ends: with 3 options, back from 0 stays 0 and forward from 2 stays 2.
        // Forward from an out-of-range 9 gives 2.
        const std::size_t next = back ? (chosen == 0 ? 0 : chosen - 1) : std::min(chosen + 1, count - 1);
        choose(next)();
        return KeyPressResult::handled;
    });
}

}  // namespace

View Picker::body() const {
    const EnvironmentValues& current = environment();
    // The closures below capture a binding and a copied disabled list rather than the picker
    // itself, because they run later from buttons, menus and key handlers.
    const std::size_t chosen = selection.get();
    const Binding<std::size_t> bound = selection;
    const std::vector<std::size_t> disabled = disabledOptions;
    const auto isDisabled = [disabled](std::size_t index) {
        return std::find(disabled.begin(), disabled.end(), index) != disabled.end();
    };
    // choose(i) makes the action for option i. It sets the selection only for an enabled option
    // and, unless `again` is set, only when that option differs from the selection read at the
    // time it runs.
    auto choose = [bound, isDisabled, again = rechoosesChosen](std::size_t index) {
        return [bound, index, isDisabled, again] {
            if ((again || bound.get() != index) && !isDisabled(index)) {
                bound.set(index);
            }
        };
    };
    View content;
    switch (current[pickerStyleKey]) {
        case PickerStyle::segmented: {
            // A disabled picker gets neither the keyboard outline nor the key handler.
            const bool byKeyboard = current[fullKeyboardAccessKey] && current.isEnabled;
            const std::size_t key = keyboardSegment(keySegment.get(), chosen, options.size());
            std::vector<View> segments;
            for (std::size_t i = 0; i < options.size(); ++i) {
                const bool isChosen = i == chosen;
                View segment = text(options[i])
                                   .padding(EdgeInsets{kVerticalPadding, kHorizontalPadding, kVerticalPadding,
                                                       kHorizontalPadding})
                                   .foregroundStyle(isChosen ? ShapeStyle(render::Color::white())
                                                             : ShapeStyle::primary())
                                   .background(isChosen ? ShapeStyle::accent() : ShapeStyle::clear());
                // The outline marks the keyboard segment only while the picker holds the focus.
                if (byKeyboard && isFocused.get() && i == key) {
                    render::StrokeStyle outline;
                    outline.lineWidth = kKeySegmentOutline;
                    segment = segment.overlay(Shape::roundedRectangle(kPickerCornerRadius)
                                                  .strokeBorder(ShapeStyle::accent(), outline));
                }
                segments.push_back(optionButton(std::move(segment), options[i], isChosen, choose(i)));
            }
            const Shape shape = Shape::roundedRectangle(kPickerCornerRadius);
            // clipShape trims the segment backgrounds to the rounded corners. The outline on top
            // ignores hits, so clicks reach the segments beneath it.
            content =
                hstack(VerticalAlignment::center, 0, std::move(segments))
                    .frame(FrameLimits{.minHeight = kMinHeight})
                    .background(shape.fill(control_look::bezelColor(current, false)))
                    .clipShape(shape)
                    .overlay(shape.strokeBorder(ShapeStyle::separator(), hairline()).allowsHitTesting(false))
                    .accessibilityElement(AccessibilityChildBehavior::contain)
                    .accessibilityLabel(title);
            if (byKeyboard) {
                content = keyboardSegmented(std::move(content), isFocused, keySegment, key, options.size(),
                                            choose, isDisabled);
            }
            break;
        }
        case PickerStyle::radioGroup: {
            std::vector<View> rows;
            for (std::size_t i = 0; i < options.size(); ++i) {
                const bool isChosen = i == chosen;
                View row = hstack(VerticalAlignment::center, kRadioSpacing,
                                  {radioCircle(isChosen, current), text(options[i])});
                rows.push_back(optionButton(std::move(row), options[i], isChosen, choose(i)));
            }
            content = vstack(HorizontalAlignment::leading, kRowSpacing, std::move(rows))
                          .accessibilityElement(AccessibilityChildBehavior::contain)
                          .accessibilityLabel(title);
            break;
        }
        case PickerStyle::automatic:
        case PickerStyle::menu: {
            // An out-of-range selection shows an empty title rather than indexing past the
            // options.
            const std::string shown = chosen < options.size() ? options[chosen] : std::string();
            const std::vector<std::string> titles = options;
            const std::vector<std::size_t> dividers = dividersBefore;
            // Captures the titles, dividers, chosen index and closures by value, so the menu is
            // built from this body's values whenever it is built.
            auto makeMenu = [titles, chosen, choose, dividers, isDisabled]() {
                std::shared_ptr<Menu> menu = Menu::make();
                // The options' enabling is set here; the menu must not redo it.
                menu->autoenablesItems = false;
                for (std::size_t i = 0; i < titles.size(); ++i) {
                    // An index i in dividersBefore puts a separator before option i. An index
                    // listed twice still adds one separator, and an index of options.size() or
                    // more adds none.
                    if (std::find(dividers.begin(), dividers.end(), i) != dividers.end()) {
                        menu->addItem(MenuItem::separator());
                    }
                    std::shared_ptr<MenuItem> item = MenuItem::make(titles[i], choose(i));
                    // The chosen option's item is on and the rest are off. A disabled option's
                    // item stays listed but is not enabled.
                    item->state = i == chosen ? ControlState::on : ControlState::off;
                    item->isEnabled = !isDisabled(i);
                    menu->addItem(std::move(item));
                }
                return menu;
            };
            View label = hstack(VerticalAlignment::center, kChevronSpacing,
                                {text(shown), spacer(0), symbol("chevron.up.chevron.down")});
            View bezel = bezeled(std::move(label), control_look::bezelColor(current, false));
            if (current[fullKeyboardAccessKey]) {
                // Inside the pop-up, so that Space on it reaches the pop-up, which opens its menu.
                bezel = bezel.focusable();
            }
            // Inside the pop-up, which gives the one element its press.
            bezel = bezel.accessibilityElement()
                        .accessibilityLabel(title)
                        .accessibilityValue(shown)
                        .accessibilityAddTraits(AccessibilityTrait::button)
                        .accessibilityRole("AXPopUpButton");
            content = View(detail::makePopUp(std::move(bezel), std::move(makeMenu)));
            break;
        }
    }
    // The arrow handler wraps the whole radio group rather than each row, making the group one
    // focus stop.
    if (current[fullKeyboardAccessKey] && current[pickerStyleKey] == PickerStyle::radioGroup) {
        content = arrowNavigable(std::move(content), chosen, options.size(), choose);
    }
    // Dimming is applied last, so it covers the keyboard and accessibility layers as well.
    return control_look::dimmedWhenDisabled(std::move(content), current);
}

}  // namespace ombrix::ui
