// CustomIconStore: keeps the person's imported pictures as small PNG copies in a folder of the
// program's own, "Icons" in its Application Support folder. The panel document names a copy only by its
// file name; nothing but a name of the copies' own form ever becomes an address in the folder.
//
// What is here works out the folder and a copy's address; it creates nothing and reads nothing. Main
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle.h"
#include "platform/file_manager.h"

namespace ombrix {

class CustomIconStore {
public:
    // The folder named after the program when its bundle reports no identifier.
    static constexpr std::string_view kDefaultBundleIdentifier = "com.velmorn.ombrix";

    // The copies folder: the user's first Application Support folder, in it the folder named by the main
    // bundle's identifier, in that "Icons". None when the user has no Application Support folder.
    static std::optional<std::string> folderURL(const FileManager& files, const Bundles& bundles);
    // The address of the copy `storedName` in the copies folder, whether or not the file exists; none for
    // a name that is not a copy's (so a foreign name never reaches the disk) or without the folder.
    static std::optional<std::string> url(std::string_view storedName, const FileManager& files,
                                          const Bundles& bundles);
};

}  // namespace ombrix
