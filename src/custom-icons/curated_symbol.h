// CuratedSymbol: the 120 system symbols the person may give an app as its panel picture, each with a
// category, a name in the program's language, English and Turkish names and keywords, and the folded
// texts search matches against. The symbol picker shows `search` of its field's text in table order;
// the icon strip names a stored symbol by its row's `name`.
//
// Search splits the query at whitespace, folds each word (`fold`: case, diacritics and width folded
// with no locale, the dotless ı read as i, the Unicode hyphens read as "-") and keeps the rows in which
// every word is contained in some key, English or Turkish, whatever the language the program runs in. A
// query without words matches every row; a word that folds to nothing matches none.
//
// The constant part of the table (everything but `name`) is built once, on first use, and never
// changes. `name` comes from the program's string catalog in the language of the running program at
// each call, so a program shown in Turkish and one shown in English in the same process each see their
// own. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

struct CuratedSymbol {
    enum class Category {
        communication,
        time,
        files,
        security,
        media,
        screen,
        input,
        system,
        productivity,
        developer,
        ai,
        lifestyle,
        weather,
        shapes,
    };
    // Every category, in declaration order.
    static const std::array<Category, 14>& allCategories();
    static std::string_view rawValue(Category category);
    // The category of exactly that raw value (case-sensitive); none for any other text.
    static std::optional<Category> categoryFromRawValue(std::string_view rawValue);

    // The symbol's name, also the row's identity.
    std::string symbol;
    Category category = Category::communication;
    // In the program's language: the catalog's "names.symbol.name.<symbol>", else the English name.
    std::string name;
    std::string englishName;
    std::string turkishName;
    std::vector<std::string> keywordsEN;
    std::vector<std::string> keywordsTR;
    // `fold` of the name, the English and the Turkish names, then every English and every Turkish keyword.
    std::vector<std::string> searchKeys;

    const std::string& id() const { return symbol; }
    bool operator==(const CuratedSymbol&) const = default;
    std::size_t hash() const;

    // The 120 rows, in table order.
    static std::vector<CuratedSymbol> all();
    // The rows matching the query, in table order.
    static std::vector<CuratedSymbol> search(std::string_view query);
    // Whether every word of the query is contained in one of this row's keys.
    bool matches(std::string_view query) const;
    static std::string fold(std::string_view text);
};

}  // namespace ombrix
