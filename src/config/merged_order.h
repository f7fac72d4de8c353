// Merging a remembered order of keys with a newly observed one.
//
// The keys of the new order come out once each, in the new order's relative order; a key that only the
// old order knows keeps its place among its neighbours. Orders a group's entries, the remembered menu
// bar order and the panel's cells.
#pragma once

#include <string>
#include <vector>

namespace ombrix {

std::vector<std::string> mergedOrder(const std::vector<std::string>& oldOrder,
                                     const std::vector<std::string>& newOrder);

}  // namespace ombrix
