// A symbol library for tests: every symbol is a square of the point size ("wide." symbols twice as
// wide), drawn as its primary colour on the left half and its secondary colour on the right half.
// "missing" is not a symbol.
#pragma once

#include <string_view>

#include "ui/symbol_source.h"

namespace ombrix::testing {

class BoxSymbolSource final : public ui::SymbolSource {
public:
    std::optional<Size> size(std::string_view name,
                             const ui::SymbolConfiguration& configuration) const override {
        if (name == "missing") {
            return std::nullopt;
        }
        const double side = configuration.pointSize;
        return Size{name.starts_with("wide.") ? 2 * side : side, side};
    }

    bool draw(render::Canvas& canvas, std::string_view name, const Rect& rect, const ui::SymbolConfiguration&,
              const ui::SymbolColors& colors) const override {
        if (name == "missing") {
            return false;
        }
        const double half = rect.width() / 2;
        canvas.fillRect(Rect(rect.minX(), rect.minY(), half, rect.height()), colors.primary);
        canvas.fillRect(Rect(rect.minX() + half, rect.minY(), half, rect.height()), colors.secondary);
        return true;
    }
};

}  // namespace ombrix::testing
