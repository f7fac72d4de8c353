// The constant rows of the curated symbol table (curated_symbol.h), as written: names and keywords
// before any folding or catalog lookup.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "custom-icons/curated_symbol.h"

namespace ombrix::CuratedSymbolRows {

struct Row {
    std::string_view symbol;
    CuratedSymbol::Category category;
    std::string_view englishName;
    std::string_view turkishName;
    std::vector<std::string_view> keywordsEN;
    std::vector<std::string_view> keywordsTR;
};

// The 120 rows, in table order.
std::span<const Row> rows();

}  // namespace ombrix::CuratedSymbolRows
