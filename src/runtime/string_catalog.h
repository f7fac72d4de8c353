// The string catalog: every user text of the system, in English and Turkish.
//
// One JSON file (`resources/strings.json`) maps a dotted key to its texts per language:
//   { "names.rename": { "en": "Rename", "tr": "Yeniden Adlandır" }, ... }
// A lookup falls back from the asked language to English and then to the key itself. Texts carry
// positional format markers ("%@" for a string, "%d" and "%lld" for integers, "%1$@" numbered) that
// `formatText` fills. Thread-safe; the shared catalog is loaded once from the resources folder.
//
// The catalog is a resource of the program's bundle: the same texts for every run in the process, read
// only, so one copy serves them all (only tests move the folder). The language it is read in belongs to
// the running program: it is the current runtime's (`Runtime::language`), so a run in Turkish leaves the
// next run in the process in English; with no runtime installed a language of the process stands in.
//
// Some keys are the English text itself ("Done", "Another copy of %@"), so a missing entry still reads
// as English. An entry may carry a "comment" for translators; it is never returned as a text. A missing
// or unreadable catalog file leaves the shared catalog empty (every lookup gives its key) and is logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ombrix {

using FormatArgument = std::variant<std::string, int64_t, double>;

// Fills "%@", "%d", "%ld", "%lld", "%f", "%%" and numbered forms ("%2$@") from `args`. A marker with no
// argument is left as written.
//
// "%f" takes a precision ("%.1f"; six digits without one). Unnumbered markers take the arguments in
// order; numbered ones ("%1$@", "%2$lld", "%1$.2f") name theirs and do not move that order. An argument
// of another kind than its marker still shows sensibly: "%@" writes a number in its shortest form,
// "%d" writes a real cut toward zero, "%f" writes an integer as a real, and a text shows as it is under
// every marker. Anything that is not a marker (a lone "%", "%s", "%5d") is copied as written.
std::string formatText(std::string_view format, const std::vector<FormatArgument>& args);
// The same, with the decimal separator of `language` in "%f" ("2,5" in Turkish). Digits stay ASCII.
std::string formatText(std::string_view format, const std::vector<FormatArgument>& args,
                       std::string_view language);

class StringCatalog {
public:
    // The catalog in the resources folder (OMBRIX_RESOURCES_DIR unless `setResourcesFolder` moved it),
    // loaded on first use. The reference stays valid for the life of the process.
    static const StringCatalog& shared();
    static std::filesystem::path resourcesFolder();
    // Moves the folder; the next `shared()` loads the catalog from there (earlier references keep the
    // catalog they saw).
    static void setResourcesFolder(std::filesystem::path folder);

    // The current language ("en" or "tr"): the current runtime's, else the process's stand-in; English
    // unless set. Thread-safe. Setting it sets the same one.
    static std::string currentLanguage();
    static void setCurrentLanguage(std::string language);

    StringCatalog() = default;
    // None when the file cannot be read or parsed.
    static std::optional<StringCatalog> load(const std::filesystem::path& file);
    static std::optional<StringCatalog> parse(std::string_view json);

    // The text for `key` in `language`, else in its base language ("tr" for "tr-TR" or "tr_TR"), else
    // English, else the key.
    std::string text(std::string_view key, std::string_view language) const;
    bool contains(std::string_view key, std::string_view language) const;
    std::vector<std::string> keys() const;

private:
    std::map<std::string, std::map<std::string, std::string>, std::less<>> texts_;
};

// The text for `key` in the current language from the shared catalog.
std::string localized(std::string_view key);
// Looked up, then filled ("%f" with the current language's decimal separator).
std::string localized(std::string_view key, const std::vector<FormatArgument>& args);

}  // namespace ombrix
