/*
 * Tests StringCatalog, which maps each key to texts per language and falls back from the requested
 * language to its base code, then to English, then to the key itself. It also tests formatText,
 * which fills printf-style and %@ markers. parse and load build catalogs from JSON, while shared()
 * lazily loads the process-wide catalog from resourcesFolder. localized looks keys up in
 * currentLanguage, which each TestRuntime keeps for itself, starting in English. The last tests
 * check the shipped strings.json: every entry has English and Turkish texts with matching markers,
 * and every literal key the program's sources pass to localized is present.
 */
#include "runtime/string_catalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace string_catalog_test {

// Covers each shape an entry can take: two languages plus a translators' comment, one language
// only, markers, an entry that is not an object, and a text that is not a string.
constexpr std::string_view kSmallCatalog = R"({
  "greet": {"en": "Hello", "tr": "Merhaba", "comment": "A greeting."},
  "only.en": {"en": "Only English"},
  "only.tr": {"tr": "Sadece Türkçe"},
  "count": {"en": "%lld items, %@", "tr": "%lld öğe, %@"},
  "broken.entry": "not an object",
  "broken.text": {"en": 12, "tr": "Yalnız Türkçe"}
})";

struct Lookup {
    std::string key;
    std::string language;
    std::string expected;
};

TEST(StringCatalogTest, FallsBackFromTheLanguageToEnglishToTheKey) {
    std::optional<StringCatalog> catalog = StringCatalog::parse(kSmallCatalog);
    ASSERT_TRUE(catalog);
    // tr-TR and tr_TR reduce to tr, and a language with no texts, such as de, falls to English.
    const std::vector<Lookup> lookups = {
        {"greet", "tr", "Merhaba"},
        {"greet", "en", "Hello"},
        {"greet", "tr-TR", "Merhaba"},
        {"greet", "tr_TR", "Merhaba"},
        {"greet", "de", "Hello"},
        {"only.en", "tr", "Only English"},
        {"only.tr", "en", "only.tr"},  // no English: the key
        {"missing.key", "tr", "missing.key"},
        {"Show in menu bar", "tr", "Show in menu bar"},  // an English key reads as English
        {"broken.entry", "en", "broken.entry"},
        {"broken.text", "en", "broken.text"},  // a number is no text
        {"broken.text", "tr", "Yalnız Türkçe"},
    };
    for (const Lookup& lookup : lookups) {
        EXPECT_EQ(catalog->text(lookup.key, lookup.language), lookup.expected)
            << lookup.key << " in " << lookup.language;
    }
    EXPECT_TRUE(catalog->contains("greet", "tr"));
    EXPECT_FALSE(catalog->contains("greet", "comment"));  // translators' notes are not texts
    EXPECT_FALSE(catalog->contains("only.en", "tr"));
    // keys() comes back sorted. It leaves out broken.entry, whose value is no object, but keeps
    // broken.text, which still has one usable string.
    EXPECT_EQ(catalog->keys(),
              (std::vector<std::string>{"broken.text", "count", "greet", "only.en", "only.tr"}));
}

TEST(StringCatalogTest, RejectsWhatIsNotACatalog) {
    // Empty text, an unterminated object, an array, a bare string and a trailing comma are all
    // rejected, so a catalog must be a JSON object in strict syntax.
    for (std::string_view text : {"", "{", "[1, 2]", "\"text\"", "{\"a\": {\"en\": \"x\"},}"}) {
        EXPECT_FALSE(StringCatalog::parse(text)) << text;
    }
    testing::TempDir dir;
    EXPECT_FALSE(StringCatalog::load(dir.path() / "strings.json"));  // missing
    EXPECT_FALSE(StringCatalog::load(dir.path()));                   // a folder
}

// One formatText case: the format, the arguments its markers take, and the expected text.
struct FormatCase {
    std::string format;
    std::vector<FormatArgument> args;
    std::string expected;
};

TEST(FormatTextTest, FillsEveryMarker) {
    // Markers are %@, %d, %ld, %lld and %f with optional precision, each optionally numbered as
    // %N$; %% yields one percent sign.
    const std::vector<FormatCase> cases = {
        {"Hello, %@!", {std::string("Ada")}, "Hello, Ada!"},
        {"%d / %ld / %lld", {int64_t{1}, int64_t{-2}, int64_t{9'000'000'000}}, "1 / -2 / 9000000000"},
        {"%f", {2.5}, "2.500000"},
        {"%.1f%%", {62.26}, "62.3%"},
        {"%.0f", {int64_t{3}}, "3"},
        {"100%%", {}, "100%"},
        {"%2$@ before %1$@", {std::string("a"), std::string("b")}, "b before a"},
        {"%1$lld of %2$lld, %1$lld again", {int64_t{1}, int64_t{3}}, "1 of 3, 1 again"},
        {"%1$.2f", {1.005}, "1.00"},
        // numbered markers do not move the order of the unnumbered ones
        {"%2$@ %@ %@", {std::string("x"), std::string("y")}, "y x y"},
        // a marker without an argument stays as written
        {"%@ and %@", {std::string("one")}, "one and %@"},
        {"%3$@", {std::string("one")}, "%3$@"},
        {"%lld", {}, "%lld"},
        // not markers
        {"50% off", {int64_t{1}}, "50% off"},
        {"ends with %", {}, "ends with %"},
        {"%s %5d %0$@ %123$@", {std::string("x")}, "%s %5d %0$@ %123$@"},
        // arguments of another kind than their marker
        {"%@ %@", {int64_t{42}, 0.5}, "42 0.5"},
        {"%d", {-2.9}, "-2"},
        {"%d", {std::string("text")}, "text"},
        {"%d", {1e300}, "1e+300"},
    };
    // In "%2$@ %@ %@" the numbered marker reads argument 2 without advancing the count, so the
    // unnumbered ones take arguments 1 and 2: "y x y". Under %d a real is truncated toward zero
    // (-2.9 gives -2), but 1e300 is printed as a real.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatText(c.format, c.args), c.expected) << c.format;
    }
}

TEST(FormatTextTest, RealsTakeTheLanguagesDecimalSeparator) {
    // Only reals follow the language: Turkish uses a decimal comma, and integers get no digit
    // grouping in either language.
    EXPECT_EQ(formatText("%.1f", {2.5}, "tr"), "2,5");
    EXPECT_EQ(formatText("%.1f", {2.5}, "en"), "2.5");
    EXPECT_EQ(formatText("%lld", {int64_t{1000}}, "tr"), "1000");
}

// The shared catalog and the language of no runtime are process-wide; each test puts them back.
class SharedCatalogTest : public ::testing::Test {
protected:
    // Saves the process-wide folder and language so TearDown can restore them for later tests.
    void SetUp() override {
        savedFolder_ = StringCatalog::resourcesFolder();
        savedLanguage_ = StringCatalog::currentLanguage();
    }
    void TearDown() override {
        StringCatalog::setResourcesFolder(savedFolder_);
        StringCatalog::setCurrentLanguage(savedLanguage_);
    }

    void writeCatalog(std::string_view text) {
        // Writes strings.json into the temporary folder and points the shared catalog at it, so
        // later lookups read this text.
        std::ofstream(dir_.path() / "strings.json") << text;
        StringCatalog::setResourcesFolder(dir_.path());
    }

    testing::TempDir dir_;

private:
    std::filesystem::path savedFolder_;
    std::string savedLanguage_;
};

TEST_F(SharedCatalogTest, LocalizesInTheCurrentLanguage) {
    writeCatalog(kSmallCatalog);
    EXPECT_EQ(localized("greet"), "Hello");
    StringCatalog::setCurrentLanguage("tr");
    EXPECT_EQ(localized("greet"), "Merhaba");
    EXPECT_EQ(localized("only.en"), "Only English");
    // The Turkish "count" text is "%lld öğe, %@", filled with 3 and Wi-Fi.
    EXPECT_EQ(localized("count", {int64_t{3}, std::string("Wi-Fi")}), "3 öğe, Wi-Fi");
}

// The language belongs to the running program: one run's choice reaches neither the next run nor the
// code that runs with no runtime, and the other way round.
TEST_F(SharedCatalogTest, EachRuntimeReadsTheCatalogInALanguageOfItsOwn) {
    writeCatalog(kSmallCatalog);
    ASSERT_EQ(localized("greet"), "Hello");
    {
        // Inside this runtime the language set to tr belongs to the runtime; once it ends, lookups
        // read English again.
        testing::TestRuntime first;
        StringCatalog::setCurrentLanguage("tr");
        EXPECT_EQ(localized("greet"), "Merhaba");
        EXPECT_EQ(first.language(), "tr");
    }
    EXPECT_EQ(localized("greet"), "Hello");
    StringCatalog::setCurrentLanguage("tr");
    // tr set with no runtime does not carry into the new runtime, which starts in English.
    testing::TestRuntime second;
    EXPECT_EQ(StringCatalog::currentLanguage(), "en");
    EXPECT_EQ(localized("greet"), "Hello");
}

TEST_F(SharedCatalogTest, AMissingOrBrokenFileLeavesAnEmptyCatalog) {
    for (std::string_view contents : {std::string_view(), std::string_view("{ not json")}) {
        // The empty view stands for a missing folder and the other value for unparsable JSON. Each
        // pass changes the folder, so shared() loads afresh and logs once.
        if (contents.empty()) {
            StringCatalog::setResourcesFolder(dir_.path() / "absent");
        } else {
            writeCatalog(contents);
        }
        testing::LogCapture log(/*silenceStderr=*/true);
        const StringCatalog& catalog = StringCatalog::shared();
        EXPECT_TRUE(catalog.keys().empty());
        EXPECT_EQ(localized("greet"), "greet");
        // With no entries, localized returns the key and still fills its markers: "%lld items"
        // with 2 gives "2 items".
        EXPECT_EQ(localized("%lld items", {int64_t{2}}), "2 items");
        EXPECT_TRUE(log.logged("string catalog"));
        EXPECT_EQ(log.entries("app").size(), 1u);  // loaded once, not on every lookup
    }
}

TEST_F(SharedCatalogTest, ThreadsRacingToTheFirstLookupShareOneLoad) {
    StringCatalog::setResourcesFolder(dir_.path() / "absent");  // each load would log once
    testing::LogCapture log(/*silenceStderr=*/true);
    constexpr int kThreads = 8;
    std::vector<const StringCatalog*> seen(kThreads);
    std::vector<std::thread> threads;
    // Eight threads call shared() at once; every one must get the same object, and only one load
    // may be logged.
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &StringCatalog::shared(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), kThreads);
    EXPECT_EQ(log.entries("app").size(), 1u);
}

TEST_F(SharedCatalogTest, MovingTheFolderKeepsEarlierReferencesValid) {
    writeCatalog(R"({"greet": {"en": "Hello"}})");
    const StringCatalog& first = StringCatalog::shared();
    testing::TempDir other;
    std::ofstream(other.path() / "strings.json") << R"({"greet": {"en": "Hi"}})";
    // After the folder changes, localized reads the new file, yet the catalog obtained earlier
    // stays alive with its old texts.
    StringCatalog::setResourcesFolder(other.path());
    EXPECT_EQ(localized("greet"), "Hi");
    EXPECT_EQ(first.text("greet", "en"), "Hello");
}

// The markers of a text, each as its conversion ("@", "lld", ".1f"), sorted; numbering is left out
// because a translation may reorder its arguments.
std::vector<std::string> markersOf(const std::string& text) {
    // Group 1 captures the conversion after an optional N$ index: an optional precision then d
    // with up to two l's, or f; or else @. %% and markers such as %s do not match.
    static const std::regex marker(R"(%(?:\d+\$)?((?:\.\d+)?(?:l{0,2}d|f)|@))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(ShippedCatalogTest, EveryTextHasEnglishAndTurkishWithTheSameMarkers) {
    // The catalog file is read from the resources folder that the OMBRIX_RESOURCES_DIR macro
    // names.
    std::filesystem::path file = std::filesystem::path(OMBRIX_RESOURCES_DIR) / "strings.json";
    std::ifstream stream(file);
    ASSERT_TRUE(stream) << file;
    // With exceptions off, parse returns a discarded value on invalid JSON instead of throwing,
    // which the next assertion checks.
    nlohmann::json document = nlohmann::json::parse(stream, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << file << " is not valid JSON";
    ASSERT_TRUE(document.is_object());
    // The same file must also load through StringCatalog, so the raw JSON checks and the catalog's
    // own parser agree.
    ASSERT_TRUE(StringCatalog::load(file));
    for (const auto& [key, entry] : document.items()) {
        ASSERT_TRUE(entry.is_object()) << key;
        ASSERT_TRUE(entry.contains("en") && entry["en"].is_string()) << key << " has no English text";
        ASSERT_TRUE(entry.contains("tr") && entry["tr"].is_string()) << key << " has no Turkish text";
        // Markers are compared as sorted lists, so their counts and kinds must match while their
        // order may differ.
        EXPECT_EQ(markersOf(entry["en"].get<std::string>()), markersOf(entry["tr"].get<std::string>()))
            << key;
        // One apostrophe throughout the Turkish texts, the typographic one ("Ombrix’in", "Windows’taki").
        EXPECT_EQ(entry["tr"].get<std::string>().find('\''), std::string::npos) << key;
    }
    EXPECT_EQ(StringCatalog::load(file)->text("app.name", "tr"), "Ombrix");
}

// The texts a source passes to `localized` as string literals: each branch of a `?:` made only of
// literals, adjacent literals joined, escapes decoded. A call whose text is computed is left out.
std::vector<std::string> literalKeysIn(const std::string& source) {
    std::vector<std::string> keys;
    const std::string call = "localized(";
    // Visits every occurrence of "localized("; searching again from at + 1 moves on even after a
    // skipped match.
    for (std::size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
        // A letter, digit or underscore just before the match means it is the tail of a longer
        // identifier, so it is skipped.
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(source[at - 1])) != 0 || source[at - 1] == '_')) {
            continue;
        }
        // branches collects the literal text of each ?: branch, and literalOnly[b] stays true only
        // while branch b has seen nothing but literals and whitespace.
        std::vector<std::string> branches(1);
        std::vector<bool> literalOnly(1, true);
        // Counts open brackets so that commas, ?, : and parentheses inside nested expressions
        // neither end the argument nor split branches.
        int depth = 0;
        for (std::size_t i = at + call.size(); i < source.size(); ++i) {
            const char c = source[i];
            // A string literal is appended to the current branch, so adjacent literals join into
            // one key.
            if (c == '"') {
                std::string text;
                for (++i; i < source.size() && source[i] != '"'; ++i) {
                    if (source[i] != '\\') {
                        text += source[i];
                        continue;
                    }
                    const char escaped = source[++i];
                    if (escaped == 'u') {
                        // A \uXXXX escape: one scalar of the basic plane, written as UTF-8.
                        const auto scalar =
                            static_cast<unsigned>(std::stoul(source.substr(i + 1, 4), nullptr, 16));
                        // Skips the four hex digits; the loop's ++i then steps past the last one.
                        i += 4;
                        if (scalar < 0x80) {
                            text += static_cast<char>(scalar);
                        } else if (scalar < 0x800) {
                            text += static_cast<char>(0xC0 | (scalar >> 6));
                            text += static_cast<char>(0x80 | (scalar & 0x3F));
                        } else {
                            text += static_cast<char>(0xE0 | (scalar >> 12));
                            text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
                            text += static_cast<char>(0x80 | (scalar & 0x3F));
                        }
                    } else {
                        text += escaped == 'n' ? '\n' : escaped;
                    }
                }
                branches.back() += text;
            } else if (c == '(' || c == '[' || c == '{') {
                ++depth;
                literalOnly.back() = false;
            } else if ((c == ')' || c == ',') && depth == 0) {
                break;
            } else if (c == ')' || c == ']' || c == '}') {
                --depth;
            } else if ((c == '?' || c == ':') && depth == 0) {
                if (c == '?') {
                    branches.back().clear();  // the condition is no text
                    literalOnly.back() = true;
                } else {
                    branches.emplace_back();
                    literalOnly.push_back(true);
                }
            } else if (std::isspace(static_cast<unsigned char>(c)) == 0) {
                literalOnly.back() = false;
            }
        }
        // Only non-empty, literal-only branches become keys. localized(on ? "A" : "B") yields A
        // and B, while localized(name) yields nothing.
        for (std::size_t b = 0; b < branches.size(); ++b) {
            if (literalOnly[b] && !branches[b].empty()) {
                keys.push_back(branches[b]);
            }
        }
    }
    return keys;
}

TEST(ShippedCatalogTest, EveryTextTheProgramLooksUpByItsLiteralIsInTheCatalog) {
    const std::filesystem::path resources(OMBRIX_RESOURCES_DIR);
    std::ifstream stream(resources / "strings.json");
    const nlohmann::json document = nlohmann::json::parse(stream, nullptr, false);
    ASSERT_TRUE(document.is_object());
    // The simulated Mac draws macOS's own texts, not the program's.
    const std::filesystem::path sources = resources.parent_path() / "src";
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        const std::filesystem::path& path = entry.path();
        // Only .cpp and .h files are scanned, and the top-level sim folder is skipped.
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
            path.lexically_relative(sources).begin()->string() == "sim") {
            continue;
        }
        std::ifstream file(path);
        const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string& key : literalKeysIn(source)) {
            ++found;
            EXPECT_TRUE(document.contains(key)) << path.lexically_relative(sources) << ": \"" << key
                                                << "\" is not in the catalog, so it shows in English";
        }
    }
    EXPECT_GT(found, 100);  // the scan read the program's texts at all
}

}  // namespace string_catalog_test
}  // namespace
}  // namespace ombrix
