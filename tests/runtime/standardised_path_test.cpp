/*
 * Checks two path helpers. standardisedPath resolves . and .. segments and collapses repeated
 * slashes, while droppingFinalSlash removes a single trailing slash and touches nothing else.
 */
#include "runtime/standardised_path.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace standardised_path_test {

TEST(StandardisedPathTest, ResolvesDotsAndDropsExtraSlashes) {
    // Each pair is input then expected output. An absolute path cannot climb above the root, while
    // a relative one keeps leading .. segments. A relative path reduced to nothing becomes ".", as
    // the empty input does.
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Foo.app", "/Applications/Foo.app"},
        {"/Applications/Foo.app/", "/Applications/Foo.app"},
        {"//Applications///Foo.app//", "/Applications/Foo.app"},
        {"/Applications/./Tools/../Foo.app", "/Applications/Foo.app"},
        {"/../Applications", "/Applications"},  // nothing above the root
        {"/", "/"},
        {"/..", "/"},
        {"a/b/../c", "a/c"},
        {"../a/./b", "../a/b"},  // a relative path keeps what it cannot resolve
        {"a/..", "."},
        {"", "."},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(standardisedPath(path), expected) << path;
    }
}

TEST(StandardisedPathTest, DroppingFinalSlashChangesNothingElse) {
    // Only one slash comes off: a doubled final slash keeps one, dots stay unresolved, and the
    // root "/" stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Foo.app/", "/Applications/Foo.app"},
        {"/Applications/Foo.app//", "/Applications/Foo.app/"},
        {"/Applications/./Foo.app", "/Applications/./Foo.app"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(droppingFinalSlash(path), expected) << path;
    }
}

}  // namespace standardised_path_test
}  // namespace
}  // namespace ombrix
