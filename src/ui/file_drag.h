// Files dragged over a graph as views see them: where the drag is, in the graph's points, and the file
// URLs it carries.
#pragma once

#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix::ui {

struct FileDrag {
    Point location;
    std::vector<std::string> fileURLs;

    bool operator==(const FileDrag&) const = default;
};

// Whether `url` names a file ("file://..."); other dragged items are not files to drop.
bool isFileURL(const std::string& url);

}  // namespace ombrix::ui
