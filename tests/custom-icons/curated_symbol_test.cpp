/*
 * Tests CuratedSymbol, the table of 120 symbols offered in the Symbol picker. Each row has English
 * and Turkish names and keywords, and all() reads the names in the runtime's current language.
 * Further tests check the string catalog's entries against the rows, then fold and search. Search
 * matches every word of a query against keys from both languages, whatever the program's language.
 * Tests that switch the language to "tr" set it back to "en" before they end.
 */
#include "custom-icons/curated_symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace curated_symbol_test {

using Category = CuratedSymbol::Category;

class CuratedSymbolTest : public testing::RuntimeTest {};

// Keeps the symbols in result order, so two searches can be compared as ordered lists.
std::vector<std::string> symbols(const std::vector<CuratedSymbol>& rows) {
    std::vector<std::string> names;
    for (const CuratedSymbol& row : rows) {
        names.push_back(row.symbol);
    }
    return names;
}

bool holds(const std::vector<CuratedSymbol>& rows, const std::string& symbol) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const CuratedSymbol& row) { return row.symbol == symbol; });
}

TEST_F(CuratedSymbolTest, TheTableHoldsItsRowsInOrderWithTheirCategories) {
    const std::vector<CuratedSymbol> all = CuratedSymbol::all();
    // The per-category counts below add up to this 120 (9+5+7+6+8+10+5+14+9+11+3+15+6+12).
    ASSERT_EQ(all.size(), 120u);
    EXPECT_EQ(all.front().symbol, "bubble.left");
    EXPECT_EQ(all.back().symbol, "pin");
    const std::map<Category, int> expected = {
        {Category::communication, 9}, {Category::time, 5},    {Category::files, 7},
        {Category::security, 6},      {Category::media, 8},   {Category::screen, 10},
        {Category::input, 5},         {Category::system, 14}, {Category::productivity, 9},
        {Category::developer, 11},    {Category::ai, 3},      {Category::lifestyle, 15},
        {Category::weather, 6},       {Category::shapes, 12}};
    std::map<Category, int> counted;
    for (std::size_t i = 0; i < all.size(); ++i) {
        ++counted[all[i].category];
        if (i > 0) {
            // Comparing categories with <= makes each category a single contiguous group, in the
            // enum's order. A row out of place fails here even when every count is right.
            EXPECT_LE(all[i - 1].category, all[i].category)
                << all[i].symbol << ": rows grouped in category order";
        }
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(CuratedSymbol::allCategories().size(), 14u);
    EXPECT_EQ(CuratedSymbol::categoryFromRawValue("weather"), Category::weather);
    // Raw values match exactly: a capitalised name and an empty string both give nullopt.
    EXPECT_EQ(CuratedSymbol::categoryFromRawValue("Weather"), std::nullopt);
    EXPECT_EQ(CuratedSymbol::categoryFromRawValue(""), std::nullopt);
    // Every category's raw value must lead back to the same category.
    for (Category category : CuratedSymbol::allCategories()) {
        EXPECT_EQ(CuratedSymbol::categoryFromRawValue(CuratedSymbol::rawValue(category)), category);
    }
}

TEST_F(CuratedSymbolTest, EveryRowHasUniqueLowerCaseNamesKeywordsAndACatalogEntryInBothLanguages) {
    const std::string comment =
        "VoiceOver name of a symbol in the Symbol picker; it also follows \xE2\x80\x9Csymbol: \xE2\x80\x9D, "
        "so it "
        "is lower case.";
    // The catalog file is read with a limit of 16 << 20, that is 16 MiB. Both the read and the
    // parse are dereferenced, so a missing or broken file ends the test.
    const Json catalog =
        *parseJson(*readFile(StringCatalog::resourcesFolder() / "strings.json", 16 << 20).bytes);
    std::set<std::string> symbolsSeen, english, turkish;
    for (const CuratedSymbol& row : CuratedSymbol::all()) {
        // insert(...).second is false for a value already seen, so any repeated symbol or name
        // fails.
        EXPECT_TRUE(symbolsSeen.insert(row.symbol).second) << row.symbol;
        EXPECT_TRUE(english.insert(row.englishName).second) << row.englishName;
        EXPECT_TRUE(turkish.insert(row.turkishName).second) << row.turkishName;
        // Each language has four to six keywords. Each keyword must already be lower case under
        // Turkish rules, so lower-casing it again with "tr" changes nothing.
        for (const auto* keywords : {&row.keywordsEN, &row.keywordsTR}) {
            EXPECT_GE(keywords->size(), 4u) << row.symbol;
            EXPECT_LE(keywords->size(), 6u) << row.symbol;
            for (const std::string& keyword : *keywords) {
                EXPECT_EQ(keyword, unicode::lowercased(keyword, "tr")) << row.symbol << ": " << keyword;
            }
        }
        EXPECT_EQ(row.englishName, unicode::lowercased(row.englishName)) << row.symbol;
        EXPECT_EQ(row.turkishName, unicode::lowercased(row.turkishName, "tr")) << row.symbol;
        // The search keys number the keywords plus three. For example, 4 English and 5 Turkish
        // keywords give 12 keys.
        EXPECT_EQ(row.searchKeys.size(), 3 + row.keywordsEN.size() + row.keywordsTR.size()) << row.symbol;
        // Each row's name lives in the catalog under "names.symbol.name." plus the symbol.
        const std::string key = "names.symbol.name." + row.symbol;
        ASSERT_TRUE(catalog.contains(key)) << key;
        EXPECT_TRUE(catalog[key].value("comment", "").starts_with(comment)) << key;
        EXPECT_EQ(catalog[key].value("en", ""), row.englishName) << key;
        EXPECT_EQ(catalog[key].value("tr", ""), row.turkishName) << key;
    }
    // all() picks its names when it is called, so the tables taken before and after the switch
    // differ in .name only.
    const std::vector<CuratedSymbol> inEnglish = CuratedSymbol::all();
    Runtime::current().setLanguage("tr");
    const std::vector<CuratedSymbol> inTurkish = CuratedSymbol::all();
    Runtime::current().setLanguage("en");
    EXPECT_EQ(inEnglish[2].name, "envelope");
    EXPECT_EQ(inTurkish[2].name, "zarf") << "the name follows the program's language";
}

// fold maps Turkish dotless and dotted i to plain i and drops accent marks. It also turns
// full-width letters into ASCII and the two Unicode hyphens into "-". The cases show the result is
// the same without any locale given.
TEST_F(CuratedSymbolTest, FoldingIgnoresCaseMarksWidthAndTheHyphensWithoutALocale) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"ISIK", "isik"},
        {"\xC4\xB1\xC5\x9F\xC4\xB1k", "isik"},  // ışık
        {"isik", "isik"},
        {"\xC4\xB0K\xC4\xB0", "iki"},                     // İKİ
        {"\xEF\xBC\xB0\xEF\xBC\xA9\xEF\xBC\xAE", "pin"},  // full-width PIN
        {"wi\xE2\x80\x90"
         "fi",
         "wi-fi"},  // U+2010
        {"wi\xE2\x80\x91"
         "fi",
         "wi-fi"},                     // U+2011
        {"\xC3\x87\xC3\x96P", "cop"},  // ÇÖP
        {"zek\xC3\xA2", "zeka"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CuratedSymbol::fold(c.text), c.folded) << c.text;
    }
}

// Every case passes a query in either language and finds its symbol.
TEST_F(CuratedSymbolTest, SearchFindsEveryWordInEitherLanguage) {
    const struct {
        const char* query;
        const char* finds;
    } found[] = {
        {"\xC3\x87\xC3\x96P", "trash"},  // ÇÖP
        {"cop", "trash"},
        {"AKIL", "brain"},
        {"ak\xC4\xB1l", "brain"},
        {"akil", "brain"},
        {"\xC4\xB0K\xC4\xB0", "bubble.left.and.bubble.right"},
        {"konu\xC5\x9Fma", "bubble.left"},
        {"mesaj support", "bubble.left"},
        {"\xEF\xBC\xB0\xEF\xBC\xA9\xEF\xBC\xAE", "pin"},
        {"ai", "envelope"},  // inside "mail"
    };
    for (const auto& c : found) {
        EXPECT_TRUE(holds(CuratedSymbol::search(c.query), c.finds)) << c.query;
    }
    // Both Unicode hyphens fold to "-", so all three spellings give the same ordered list.
    const std::vector<std::string> wifi = symbols(CuratedSymbol::search("wi-fi"));
    EXPECT_NE(std::find(wifi.begin(), wifi.end(), "wifi"), wifi.end());
    EXPECT_EQ(symbols(CuratedSymbol::search("wi\xE2\x80\x90"
                                            "fi")),
              wifi);
    EXPECT_EQ(symbols(CuratedSymbol::search("wi\xE2\x80\x91"
                                            "fi")),
              wifi);

    // Word order does not change the result. The ranking puts bubble.left first, then
    // bubble.left.and.bubble.right.
    const std::vector<std::string> bubbles = symbols(CuratedSymbol::search("bubble chat"));
    EXPECT_EQ(symbols(CuratedSymbol::search("chat bubble")), bubbles);
    ASSERT_GE(bubbles.size(), 2u);
    EXPECT_EQ(bubbles[0], "bubble.left");
    EXPECT_EQ(bubbles[1], "bubble.left.and.bubble.right");

    // A symbol's own dotted name is not a search key, so it finds nothing.
    EXPECT_TRUE(CuratedSymbol::search("arrow.trianglehead.branch").empty()) << "symbol names are no keys";
    // The second word folds to nothing. Instead of being dropped, it makes the whole query find
    // nothing.
    EXPECT_TRUE(CuratedSymbol::search("trash \xCC\x81").empty()) << "a word that folds to nothing";
    // An empty query, or one of blanks only, gives all 120 rows in table order.
    EXPECT_EQ(CuratedSymbol::search("").size(), 120u);
    EXPECT_EQ(symbols(CuratedSymbol::search(" \t\n\xC2\xA0 ")), symbols(CuratedSymbol::all()));

    // With the program in Turkish, both Turkish and English words still find their symbols.
    Runtime::current().setLanguage("tr");
    EXPECT_TRUE(holds(CuratedSymbol::search("konu\xC5\x9Fma"), "bubble.left")) << "in Turkish too";
    EXPECT_TRUE(holds(CuratedSymbol::search("trash"), "trash")) << "English words in Turkish";
    Runtime::current().setLanguage("en");
    // matches ignores case: "CHAT" matches the first row, bubble.left.
    EXPECT_TRUE(CuratedSymbol::all().front().matches("CHAT"));
}

}  // namespace curated_symbol_test
}  // namespace
}  // namespace ombrix
