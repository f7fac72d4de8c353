// The panel document on the disk: it lives in the program's defaults file, which the person may have
// linked to a file kept elsewhere.
#include <filesystem>

#include <gtest/gtest.h>

#include "config/panel_config_coding.h"
#include "panel_document_fixtures.h"
#include "runtime/user_defaults.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace panel_document_storage_test {

constexpr const char* kDomain = "com.velmorn.ombrix";
// The key the encoded document is stored under; kDomain above names the defaults file, kDomain
// plus ".json" in the preferences directory.
constexpr const char* kPanelKey = "ox.panel.config";

TEST(PanelDocumentStorageTest, SavingThroughALinkedDefaultsFileKeepsTheLinkAndTheDocument) {
    testing::TempDir dir;
    const auto preferences = dir.path() / "Library" / "Preferences";
    std::filesystem::create_directories(preferences);
    std::filesystem::create_directory(dir.path() / "kept");
    const auto kept = dir.path() / "kept" / "ombrix.json";
    // The link's target does not exist yet; create_symlink still makes the link, so saving has to
    // create ombrix.json through it.
    std::filesystem::create_symlink(kept, preferences / (std::string(kDomain) + ".json"));

    const PanelConfig document = testing::richDocument();
    {
        UserDefaults defaults(kDomain, preferences);
        defaults.set(kPanelKey, PropertyListValue(PanelConfigCoding::encoded(document)));
    }

    // After saving, the defaults path must still be a link rather than a regular file written in
    // its place, and the kept target must now exist.
    EXPECT_TRUE(std::filesystem::is_symlink(preferences / (std::string(kDomain) + ".json")));
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    UserDefaults reread(kDomain, preferences);
    // Read back through a new UserDefaults, so the check sees what reached the disk, and compared
    // whole against the original document.
    const auto loaded = PanelConfigCoding::decode(reread.data(kPanelKey));
    ASSERT_TRUE(std::holds_alternative<PanelConfigCoding::Decoded>(loaded));
    EXPECT_EQ(std::get<PanelConfigCoding::Decoded>(loaded).config, document);
}

}  // namespace panel_document_storage_test
}  // namespace
}  // namespace ombrix
