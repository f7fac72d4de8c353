// AppIconTable: pictures of app bundles by path, each made once and kept as long as the table; it only
// grows. A model that shows the same apps again and again keeps one (the add picker), or, when it is made
// again each time it shows (the Settings lists), is handed the one its maker keeps for the life of the
// program. Guards itself; the pictures are made under its lock, on the caller's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/image.h"

namespace ombrix {

class AppIconTable {
public:
    // The picture kept under `path`, else what `make` gives, kept from now on.
    std::shared_ptr<const Image> icon(const std::string& path, const std::function<Image()>& make);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Image>> icons_;
};

}  // namespace ombrix
