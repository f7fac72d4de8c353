// Harness options for a graph of a given size at scale 1, so points and pixels agree.
#pragma once

#include <utility>

#include "ui/view_harness.h"

namespace ombrix::ui {

inline ViewHarness::Options sizedHarness(Size size, EnvironmentValues environment = {}) {
    ViewHarness::Options options;
    options.size = size;
    options.scale = 1;
    options.environment = std::move(environment);
    return options;
}

}  // namespace ombrix::ui
