// A fixture for tests that read a simulated Mac through the platform: builds the world on the test
// runtime and keeps it and its platform interfaces for the test.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {

class WorldTest : public testing::RuntimeTest {
protected:
    void build(testing::WorldBuilder builder) {
        world = builder.build(runtime().home());
        platform = world->platform();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

}  // namespace ombrix
