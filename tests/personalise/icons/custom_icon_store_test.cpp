/*
 * Tests the icon store's two address functions over simulated Macs. The folder is Icons inside
 * Application Support, under the bundle identifier or, without one, under the program's own
 * identifier. No folder is given when Application Support is missing. A stored copy's address is
 * that folder plus the name, given only for names of the stored form and whether or not the file
 * exists.
 */
#include "personalise/icons/custom_icon_store.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/files.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::WorldBuilder;

// A name of the stored form, used both to build an expected address and as the form the foreign
// names must differ from.
constexpr const char* kCopy = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png";

class CustomIconStoreTest : public testing::WorldTest {};

TEST_F(CustomIconStoreTest, TheFolderIsIconsInTheProgramsApplicationSupportFolder) {
    // Expected paths are built from the scenario's home folder, so they follow it.
    const std::string support = std::string(SimScenario::kHomeFolder) + "/Library/Application Support";
    const struct {
        const char* name;
        std::optional<std::string> identifier;
        bool hasApplicationSupport;
        std::optional<std::string> expected;
    } cases[] = {
        {"its bundle identifier", "com.example.own", true, support + "/com.example.own/Icons"},
        {"no identifier: the program's name", std::nullopt, true, support + "/com.velmorn.ombrix/Icons"},
        {"no Application Support folder", "com.example.own", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case builds its own world, so identifiers and the Application Support setting do
        // not carry over.
        auto world = build(WorldBuilder().ownBundleIdentifier(c.identifier));
        world->setHasApplicationSupport(c.hasApplicationSupport);
        const Platform platform = world->platform();
        EXPECT_EQ(CustomIconStore::folderURL(*platform.fileManager, *platform.bundles), c.expected) << c.name;
        const std::optional<std::string> url =
            CustomIconStore::url(kCopy, *platform.fileManager, *platform.bundles);
        // The address is the folder, a slash and the name, or nothing when there is no folder.
        EXPECT_EQ(url, c.expected ? std::optional<std::string>(*c.expected + "/" + kCopy) : std::nullopt)
            << c.name << ": an address whether or not the file exists";
    }
}

TEST_F(CustomIconStoreTest, AForeignNameHasNoAddressEvenWhenSuchAFileLiesThere) {
    auto world = build();
    const Platform platform = world->platform();
    const std::string folder = *CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
    // The folder address is turned into a file-system path so the files can actually be made
    // there.
    const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(folder);
    ASSERT_TRUE(makeFolders(host));
    // The foreign names are a plain name, the stored form in lowercase, a parent-relative name,
    // and the stored form under a subfolder.
    for (const std::string name : {"icon.png", "0b5f2d1c-0e5a-4b1e-9a0c-2f6b1c9e7d11.png", "../x.png",
                                   "sub/0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png"}) {
        // Empty files are written for the names without a slash. Their refusal then cannot come
        // from a missing file.
        if (name.find('/') == std::string::npos) {
            ASSERT_TRUE(writeFileAtomically(host / name, std::span<const uint8_t>()));
        }
        EXPECT_FALSE(CustomIconStore::url(name, *platform.fileManager, *platform.bundles)) << name;
    }
}

}  // namespace
}  // namespace ombrix
