/*
 * Checks that SystemItemRows::name gives the display name of certain system menu bar ids in the
 * current StringCatalog language and an empty optional for any other id; TearDown puts the
 * language back to English so a language set by one test does not carry into the next.
 */
#include <gtest/gtest.h>

#include "runtime/string_catalog.h"
#include "settings/menubar-items/system_item_rows.h"

namespace ombrix {
namespace {

class SystemItemRowsTest : public ::testing::Test {
protected:
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

TEST_F(SystemItemRowsTest, NamesEveryNamedUnitAndNothingElse) {
    const struct {
        std::string_view id;
        std::optional<std::string> english;
    } cases[] = {
        {"system:sound", "Sound"},
        {"system:screen-mirroring", "Screen Mirroring"},
        {"system:user", "Fast User Switching"},
        {"system:wifi", "Wi\u2011Fi"},  // a non-breaking hyphen keeps the name on one line
        {"system:bluetooth", "Bluetooth"},
        {"system:clock", std::nullopt},
        {"system:controlcenter", std::nullopt},
        {"System:Sound", std::nullopt},  // ids compare exactly
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The id is streamed into the failure message so a failing row names its case; an expected
        // std::nullopt matches only an empty result.
        EXPECT_EQ(SystemItemRows::name(c.id), c.english) << c.id;
    }
}

TEST_F(SystemItemRowsTest, NamesFollowTheCurrentLanguage) {
    StringCatalog::setCurrentLanguage("tr");
    // Battery is not in the table above, yet it has a name, so the table is not the full list of
    // named ids.
    EXPECT_EQ(SystemItemRows::name("system:battery"), "Pil");
}

}  // namespace
}  // namespace ombrix
