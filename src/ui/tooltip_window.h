// Tooltips of a hosted graph shown as the window server shows them: a small borderless window under the
// view, at the tooltip level, that ignores the mouse and never becomes key.
//
// The window is made on the first tooltip and reused; it hangs from the host window as a child, so it
// moves and leaves with it. Main thread; owned by the hosting view.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/window.h"
#include "platform/windows.h"
#include "render/text_measurer.h"
#include "ui/tooltip_presenter.h"

namespace ombrix::ui {

class TooltipWindow final : public TooltipPresenter {
public:
    // Tooltips lie above the pop-up menus' level.
    static constexpr int kLevel = WindowLevel::popUpMenu + 1;
    static constexpr double kFontSize = 11;
    static constexpr double kPadding = 4;
    // The gap between the view and the tooltip under it.
    static constexpr double kGap = 4;

    // `measurer` none: the Qt measurer, which matches what is drawn.
    TooltipWindow(std::shared_ptr<Windows> windows, std::weak_ptr<Window> host,
                  const render::TextMeasurer* measurer = nullptr);
    ~TooltipWindow() override;
    TooltipWindow(const TooltipWindow&) = delete;
    TooltipWindow& operator=(const TooltipWindow&) = delete;

    void show(const std::string& text, const Rect& anchor, std::optional<ColorScheme> appearance) override;
    void hide() override;

    const std::shared_ptr<Window>& window() const { return window_; }

private:
    std::shared_ptr<Windows> windows_;
    std::weak_ptr<Window> host_;
    const render::TextMeasurer& measurer_;
    std::shared_ptr<Window> window_;
};

}  // namespace ombrix::ui
