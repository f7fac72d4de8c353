// PowerSources: the Mac's power sources as IOKit's power source information lists them (the power
// source information, its list of sources and each source's description).
//
// Any thread. A read never waits on anything but the system's own answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ombrix {

class PowerSources {
public:
    // The power source "Type" text each source lists ("InternalBattery", "UPS Power", ...), in the
    // system's order; none for a source whose description is missing or has no "Type" text. None when
    // the power source information or its list cannot be read.
    using SourceTypes = std::vector<std::optional<std::string>>;

    // "InternalBattery": the type a laptop's built-in battery lists.
    static constexpr const char* kInternalBatteryType = "InternalBattery";

    virtual ~PowerSources() = default;
    virtual std::optional<SourceTypes> sourceTypes() const = 0;
};

}  // namespace ombrix
