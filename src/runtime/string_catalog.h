// The string catalog: every user text of the system, in English and Turkish.
//
// One JSON file (`resources/strings.json`) maps a dotted key to its texts per language:
//   { "names.rename": { "en": "Rename", "tr": "Yeniden Adlandır" }, ... }
// A lookup falls back from the asked language to English and then to the key itself. Texts carry
// positional format markers ("%@" for a string, "%d" and "%lld" for integers, "%1$@" numbered) that
// `formatText` fills. Thread-safe; the shared catalog is loaded once from the resources folder.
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
std::string formatText(std::string_view format, const std::vector<FormatArgument>& args);

class StringCatalog {
public:
    // The catalog in the resources folder (OMBRIX_RESOURCES_DIR unless `setResourcesFolder` moved it).
    static const StringCatalog& shared();
    static std::filesystem::path resourcesFolder();
    static void setResourcesFolder(std::filesystem::path folder);

    // The current language ("en" or "tr"); English unless set. Thread-safe.
    static std::string currentLanguage();
    static void setCurrentLanguage(std::string language);

    StringCatalog() = default;
    // None when the file cannot be read or parsed.
    static std::optional<StringCatalog> load(const std::filesystem::path& file);
    static std::optional<StringCatalog> parse(std::string_view json);

    // The text for `key` in `language`, else English, else the key.
    std::string text(std::string_view key, std::string_view language) const;
    bool contains(std::string_view key, std::string_view language) const;
    std::vector<std::string> keys() const;

private:
    std::map<std::string, std::map<std::string, std::string>, std::less<>> texts_;
};

// The text for `key` in the current language from the shared catalog.
std::string localized(std::string_view key);
// Looked up, then filled.
std::string localized(std::string_view key, const std::vector<FormatArgument>& args);

}  // namespace ombrix
