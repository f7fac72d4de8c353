// PanelOrdering: pure rules that put the panel's contents and the remembered bar order in order.
// Stateless; callable on any thread.
#pragma once

#include <string>
#include <vector>

namespace ombrix::PanelOrdering {

// The owner under which macOS 27 lists every system item it draws; the recorder replaces it by the
// system items' own order.
inline constexpr const char* kCampoOwnerID = "com.apple.campo";

// `order` unchanged when `replacements` is empty; otherwise `order` without its campo entries (compared
// ignoring case), every other entry in its place, followed by `replacements`. Nothing is deduplicated.
std::vector<std::string> replacingCampoEntries(const std::vector<std::string>& order,
                                               const std::vector<std::string>& replacements);

}  // namespace ombrix::PanelOrdering
