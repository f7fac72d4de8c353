// The simulated Mac's symbol library: the painter's drawings, as the running version has them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/os_version.h"
#include "platform/symbol_library.h"

namespace ombrix {

class SimSymbolLibrary final : public SymbolLibrary {
public:
    explicit SimSymbolLibrary(OSVersion version) : version_(version) {}

    bool hasSymbol(std::string_view name) const override;
    std::optional<Size> naturalSize(std::string_view name,
                                    const SymbolConfiguration& configuration) const override;
    std::optional<Image> image(std::string_view name, const SymbolConfiguration& configuration, Size size,
                               double scale, const SymbolTint& tint) const override;

    // The first version whose library has `name`, for the names the simulated Mac holds back to a later
    // release; none for every other name.
    static std::optional<OSVersion> introducedIn(std::string_view name);

private:
    OSVersion version_;
};

}  // namespace ombrix
