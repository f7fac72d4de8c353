// Values a view inherits from the views around it: the appearance (colour scheme, contrast, accent),
// Reduce Motion, the text settings (font, line limit, truncation, shrinking, alignment), the foreground
// style and the symbol rendering mode, plus keys a subsystem declares for itself.
//
// A view reads the values in force where it stands with `ui::environment()` in its body; a modifier
// (`.font`, `.foregroundStyle`, `.environment(key, value)`, ...) changes them for everything inside it.
// A body that reads the environment runs again when the values it sees change.
//
// A key of its own is an `EnvironmentKey<T>` with a default, declared once (an `inline const` at
// namespace scope) and identified by its address:
//
//   inline const ui::EnvironmentKey<double> panelCollateralOpacity{0.6};
//   ... .environment(panelCollateralOpacity, 0.4)
//   double opacity = ui::environment()[panelCollateralOpacity];
//
// A value of a type without `==` counts as changed whenever it is written again.
#pragma once

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "render/color.h"
#include "ui/font.h"
#include "ui/shape_style.h"

namespace ombrix::ui {

enum class ColorScheme { light, dark };
enum class ColorSchemeContrast { standard, increased };
enum class TruncationMode { head, middle, tail };
enum class TextAlignment { leading, center, trailing };
// How a symbol's layers are coloured: all in the foreground colour, in the foreground at falling
// opacities, or in the symbol's own colours.
enum class SymbolRenderingMode { monochrome, hierarchical, multicolor };

template <class T>
class EnvironmentKey {
public:
    explicit EnvironmentKey(T defaultValue) : default_(std::move(defaultValue)) {}
    EnvironmentKey(const EnvironmentKey&) = delete;
    EnvironmentKey& operator=(const EnvironmentKey&) = delete;

    const T& defaultValue() const { return default_; }

private:
    T default_;
};

namespace detail {

struct EnvironmentEntry {
    virtual ~EnvironmentEntry() = default;
    virtual bool equals(const EnvironmentEntry& other) const = 0;
};

template <class T>
struct TypedEnvironmentEntry final : EnvironmentEntry {
    explicit TypedEnvironmentEntry(T v) : value(std::move(v)) {}
    bool equals(const EnvironmentEntry& other) const override {
        if constexpr (std::equality_comparable<T>) {
            const auto* typed = dynamic_cast<const TypedEnvironmentEntry*>(&other);
            return typed != nullptr && typed->value == value;
        } else {
            return this == &other;
        }
    }
    T value;
};

}  // namespace detail

class EnvironmentValues {
public:
    ColorScheme colorScheme = ColorScheme::light;
    ColorSchemeContrast colorSchemeContrast = ColorSchemeContrast::standard;
    bool accessibilityReduceMotion = false;
    // None: the system blue of the colour scheme.
    std::optional<render::Color> accentColor;
    Font font;
    // None: as many lines as the text needs.
    std::optional<int> lineLimit;
    TruncationMode truncationMode = TruncationMode::tail;
    // How far text may shrink (0...1) before it is truncated; 1 never shrinks.
    double minimumScaleFactor = 1;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    ShapeStyle foregroundStyle;
    std::optional<SymbolRenderingMode> symbolRenderingMode;
    // Pixels per point of the picture being made; set by the view graph.
    double displayScale = 1;
    // False inside a disabled view: controls neither respond nor look active.
    bool isEnabled = true;

    render::Color resolvedAccentColor() const;

    template <class T>
    const T& operator[](const EnvironmentKey<T>& key) const {
        auto it = custom_.find(&key);
        if (it != custom_.end()) {
            if (const auto* typed = dynamic_cast<const detail::TypedEnvironmentEntry<T>*>(it->second.get())) {
                return typed->value;
            }
        }
        return key.defaultValue();
    }
    template <class T>
    void set(const EnvironmentKey<T>& key, T value) {
        custom_[&key] = std::make_shared<detail::TypedEnvironmentEntry<T>>(std::move(value));
    }

    bool operator==(const EnvironmentValues& other) const;

private:
    std::map<const void*, std::shared_ptr<const detail::EnvironmentEntry>> custom_;
};

}  // namespace ombrix::ui
