/*
 * Builds the searchable table of curated symbols from the static rows and matches queries against
 * it. foldedRows folds each row's English and Turkish names and keywords once, on first use. all()
 * then adds the localised name, falling back to the English one, and puts its folded form first
 * among the search keys. search and matches split a query at whitespace, fold each word, and keep
 * a symbol only when every word is a substring of some key. Categories map to their stored strings
 * by position in one array.
 */
#include "custom-icons/curated_symbol.h"

#include "custom-icons/curated_symbol_rows.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr std::string_view kNameKeyPrefix = "names.symbol.name.";
// rawValue and categoryFromRawValue convert by position, so this array's order must follow
// Category's numeric values, as allCategories does.
constexpr std::array<std::string_view, 14> kCategoryNames = {
    "communication", "time",         "files",     "security", "media",     "screen",  "input",
    "system",        "productivity", "developer", "ai",       "lifestyle", "weather", "shapes"};

// Replaces every `from` in `text` with `to`.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a `to` containing `from` is not replaced
    // again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A row with every key but the localised name's folded once.
struct FoldedRow {
    // Points into the range CuratedSymbolRows::rows() returns; since it is kept in a
    // function-static vector, that range must stay in place for the program's life.
    const CuratedSymbolRows::Row* row;
    // The folded English and Turkish names, then the keywords.
    std::vector<std::string> keys;
};

const std::vector<FoldedRow>& foldedRows() {
    // Built once on first call by a function-local static, whose initialisation the language runs
    // only once even across threads.
    static const std::vector<FoldedRow> rows = [] {
        std::vector<FoldedRow> made;
        for (const CuratedSymbolRows::Row& row : CuratedSymbolRows::rows()) {
            FoldedRow folded{&row, {}};
            // Index 0 holds the English name and index 1 the Turkish name; all() reads these two
            // positions directly.
            folded.keys.push_back(CuratedSymbol::fold(row.englishName));
            folded.keys.push_back(CuratedSymbol::fold(row.turkishName));
            for (std::string_view keyword : row.keywordsEN) {
                folded.keys.push_back(CuratedSymbol::fold(keyword));
            }
            for (std::string_view keyword : row.keywordsTR) {
                folded.keys.push_back(CuratedSymbol::fold(keyword));
            }
            made.push_back(std::move(folded));
        }
        return made;
    }();
    return rows;
}

std::vector<std::string> foldedWords(std::string_view query) {
    std::vector<std::string> words;
    for (std::string_view word : unicode::splitAtWhitespace(query)) {
        words.push_back(CuratedSymbol::fold(word));
    }
    return words;
}

// With no words every symbol matches; an empty folded word matches nothing.
bool containsEveryWord(const std::vector<std::string>& keys, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.empty()) {
            return false;
        }
        bool found = false;
        for (const std::string& key : keys) {
            // A plain substring test, so "cal" matches a key "calendar".
            if (key.find(word) != std::string::npos) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::array<CuratedSymbol::Category, 14>& CuratedSymbol::allCategories() {
    // Same order as kCategoryNames.
    static constexpr std::array<Category, 14> kAll = {
        Category::communication, Category::time,      Category::files, Category::security,
        Category::media,         Category::screen,    Category::input, Category::system,
        Category::productivity,  Category::developer, Category::ai,    Category::lifestyle,
        Category::weather,       Category::shapes};
    return kAll;
}

std::string_view CuratedSymbol::rawValue(Category category) {
    return kCategoryNames[static_cast<std::size_t>(category)];
}

std::optional<CuratedSymbol::Category> CuratedSymbol::categoryFromRawValue(std::string_view rawValue) {
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
        if (kCategoryNames[i] == rawValue) {
            return static_cast<Category>(i);
        }
    }
    return std::nullopt;
}

std::string CuratedSymbol::fold(std::string_view text) {
    std::string folded = unicode::folded(text);
    // After general folding, dotless ı becomes i and the non-breaking and ordinary Unicode hyphens
    // become ASCII '-', so "ılık" and "ilik" match, as do the hyphen forms.
    replaceAll(folded, "\u0131", "i");
    replaceAll(folded, "\u2011", "-");
    replaceAll(folded, "\u2010", "-");
    return folded;
}

// Combines every field; the category goes in as its stored string.
std::size_t CuratedSymbol::hash() const {
    std::size_t seed = 0;
    ValueHash::combine(seed, ValueHash::of(symbol));
    ValueHash::combine(seed, ValueHash::of(std::string(rawValue(category))));
    ValueHash::combine(seed, ValueHash::of(name));
    ValueHash::combine(seed, ValueHash::of(englishName));
    ValueHash::combine(seed, ValueHash::of(turkishName));
    ValueHash::combine(seed, ValueHash::of(keywordsEN));
    ValueHash::combine(seed, ValueHash::of(keywordsTR));
    ValueHash::combine(seed, ValueHash::of(searchKeys));
    return seed;
}

std::vector<CuratedSymbol> CuratedSymbol::all() {
    std::vector<CuratedSymbol> table;
    table.reserve(foldedRows().size());
    for (const FoldedRow& folded : foldedRows()) {
        const CuratedSymbolRows::Row& row = *folded.row;
        CuratedSymbol symbol;
        symbol.symbol = std::string(row.symbol);
        symbol.category = row.category;
        symbol.englishName = std::string(row.englishName);
        symbol.turkishName = std::string(row.turkishName);
        const std::string key = std::string(kNameKeyPrefix) + symbol.symbol;
        symbol.name = localized(key);
        // A catalog without the entry gives back its key.
        if (symbol.name == key) {
            symbol.name = symbol.englishName;
        }
        symbol.keywordsEN.assign(row.keywordsEN.begin(), row.keywordsEN.end());
        symbol.keywordsTR.assign(row.keywordsTR.begin(), row.keywordsTR.end());
        // The +1 is the slot for the localised name, which goes before the prefolded keys.
        symbol.searchKeys.reserve(folded.keys.size() + 1);
        // Reuses a prefolded key when the localised name is the English or Turkish one; the name
        // then appears twice among the keys, which does not change substring matching.
        if (symbol.name == symbol.englishName) {
            symbol.searchKeys.push_back(folded.keys[0]);
        } else if (symbol.name == symbol.turkishName) {
            symbol.searchKeys.push_back(folded.keys[1]);
        } else {
            symbol.searchKeys.push_back(fold(symbol.name));
        }
        symbol.searchKeys.insert(symbol.searchKeys.end(), folded.keys.begin(), folded.keys.end());
        table.push_back(std::move(symbol));
    }
    return table;
}

std::vector<CuratedSymbol> CuratedSymbol::search(std::string_view query) {
    const std::vector<std::string> words = foldedWords(query);
    std::vector<CuratedSymbol> found;
    // Rebuilds the whole table on each call and moves the matches out of the temporary.
    for (CuratedSymbol& row : all()) {
        if (containsEveryWord(row.searchKeys, words)) {
            found.push_back(std::move(row));
        }
    }
    return found;
}

bool CuratedSymbol::matches(std::string_view query) const {
    return containsEveryWord(searchKeys, foldedWords(query));
}

}  // namespace ombrix
