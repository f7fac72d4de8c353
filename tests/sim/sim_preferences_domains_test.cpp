/*
 * Checks that the simulated world's preferences domains serve values from another program's
 * domain, keyed by host. Each value is found only under the host it was stored for. Changes the
 * world makes later show through copyValue without another synchronize.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_preferences_domains_test {

using testing::WorldBuilder;

class SimPreferencesDomainsTest : public testing::WorldTest {};

TEST_F(SimPreferencesDomainsTest, OtherDomainsReadByHost) {
    // The trailing true stores Sound for the current host; the visibility flag, given without it,
    // lands under any host, as the lookups below bear out.
    auto world = build(WorldBuilder()
                           .domainValue("com.apple.controlcenter", "Sound", int64_t{8}, true)
                           .domainValue("com.apple.controlcenter", "NSStatusItem VisibleCC Sound", false));
    auto domains = world->platform().preferencesDomains;
    ASSERT_TRUE(domains->synchronize("com.apple.controlcenter"));
    EXPECT_EQ(domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost),
              PropertyListValue(int64_t{8}));
    EXPECT_FALSE(
        domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::anyHost).has_value());
    EXPECT_EQ(domains->copyValue("NSStatusItem VisibleCC Sound", "com.apple.controlcenter",
                                 PreferencesHost::anyHost),
              PropertyListValue(false));
    // The world changes them as macOS does.
    world->setDomainValue("com.apple.controlcenter", "Sound", PropertyListValue(int64_t{2}), true);
    EXPECT_EQ(domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost),
              PropertyListValue(int64_t{2}));
    // Setting nullopt removes the key, so the same per-host lookup then comes back empty.
    world->setDomainValue("com.apple.controlcenter", "Sound", std::nullopt, true);
    EXPECT_FALSE(
        domains->copyValue("Sound", "com.apple.controlcenter", PreferencesHost::currentHost).has_value());
}

}  // namespace sim_preferences_domains_test
}  // namespace
}  // namespace ombrix
