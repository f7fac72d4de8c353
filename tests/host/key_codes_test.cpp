/*
 * Checks that `KeyCodes` maps key and modifier names to Mac codes and flags, and that empty or
 * unknown names ("", "hyper", "fn") give an empty result instead of a code.
 */
#include "host/script/key_codes.h"

#include <gtest/gtest.h>

#include "sim/sim_world.h"

namespace ombrix {
namespace {
namespace key_codes_test {

TEST(KeyCodesTest, NamesGiveTheMacKeyCodes) {
    EXPECT_EQ(KeyCodes::keyCodeNamed("escape"), SimKeyCode::escape);
    EXPECT_EQ(KeyCodes::keyCodeNamed("return"), SimKeyCode::returnKey);
    EXPECT_EQ(KeyCodes::keyCodeNamed("H"), 4);
    EXPECT_EQ(KeyCodes::keyCodeNamed("d"), 2);
    EXPECT_EQ(KeyCodes::keyCodeNamed("pageDown"), 121);
    EXPECT_FALSE(KeyCodes::keyCodeNamed(""));
    EXPECT_FALSE(KeyCodes::keyCodeNamed("hyper"));
    EXPECT_EQ(KeyCodes::modifierFlagNamed("cmd"), SimModifier::command);
    EXPECT_FALSE(KeyCodes::modifierFlagNamed("fn"));
}

}  // namespace key_codes_test
}  // namespace
}  // namespace ombrix
