// A `SymbolSource` over the platform's symbol library, so symbol views draw the system's symbols.
//
// The views' weights and rendering modes map to the library's own; a symbol is drawn as the library's
// picture of it at the canvas's scale, in the layer colours the view worked out. A name the running
// system lacks has no size and draws nothing. Main thread only, like every symbol source.
#pragma once

#include <memory>

#include "platform/symbol_library.h"
#include "ui/symbol_source.h"

namespace ombrix::ui {

class PlatformSymbolSource final : public SymbolSource {
public:
    explicit PlatformSymbolSource(std::shared_ptr<const SymbolLibrary> library)
        : library_(std::move(library)) {}

    std::optional<Size> size(std::string_view name, const SymbolConfiguration& configuration) const override;
    bool draw(render::Canvas& canvas, std::string_view name, const Rect& rect,
              const SymbolConfiguration& configuration, const SymbolColors& colors) const override;

    // The library's configuration for a view's.
    static ombrix::SymbolConfiguration libraryConfiguration(const SymbolConfiguration& configuration);

private:
    std::shared_ptr<const SymbolLibrary> library_;
};

}  // namespace ombrix::ui
