/*
 * Formats texts that carry printf-like markers and keeps the process-wide string catalog. `fill`
 * copies the format up to each "%", has `readMarker` parse what follows, and has `render` turn the
 * chosen argument into text. The decimal separator comes from ICU and is looked up only when a
 * "%f" is filled. The shared catalog sits behind one mutex-guarded state: `shared()` reads an
 * atomic pointer without locking and loads the file under the lock only when that pointer is null.
 * `setResourcesFolder` clears the pointer to force a reload, and every catalog ever loaded is kept
 * alive.
 */
#include "runtime/string_catalog.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <nlohmann/json.hpp>

#include "runtime/log.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr std::string_view kEnglish = "en";
// Translators' notes travel with the texts but are never shown.
constexpr std::string_view kCommentField = "comment";
constexpr std::string_view kCatalogFileName = "strings.json";

// Positions ("%12$@") and precisions ("%.10f") longer than this are not read as markers, so a
// malformed text can neither overflow the arithmetic nor ask for an absurd number of digits.
constexpr int kMaxMarkerDigits = 2;
constexpr int kDefaultRealPrecision = 6;

// ---- formatting ------------------------------------------------------------------------------------

enum class Conversion { object, integer, real };

struct Marker {
    std::size_t length = 0;               // bytes from the "%" through the conversion character
    std::optional<std::size_t> position;  // 0-based, when numbered
    std::optional<int> precision;
    Conversion conversion = Conversion::object;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to `kMaxMarkerDigits` digits at `at`; none when there are none or too many.
std::optional<int> readNumber(std::string_view text, std::size_t& at) {
    std::size_t start = at;
    int value = 0;
    // Stops at the first non-digit. A third digit returns none even though `at` has already moved,
    // so callers treat none as "not a marker" rather than reading on from `at`.
    while (at < text.size() && isDigit(text[at])) {
        if (at - start == kMaxMarkerDigits) {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == start) {
        return std::nullopt;
    }
    return value;
}

// Reads the marker that starts with the "%" at `start` (not "%%"); none when it is not one we fill.
std::optional<Marker> readMarker(std::string_view format, std::size_t start) {
    Marker marker;
    std::size_t at = start + 1;

    // The digits are read through `probe` because, when no "$" follows, this is not a numbered
    // marker. "%5d" fails here and is copied as written.
    if (at < format.size() && isDigit(format[at])) {
        std::size_t probe = at;
        std::optional<int> number = readNumber(format, probe);
        // "%0$@" is rejected because positions are 1-based. "%2$@" gives position 1 and resumes
        // reading after the "$".
        if (!number || probe >= format.size() || format[probe] != '$' || *number == 0) {
            return std::nullopt;
        }
        marker.position = static_cast<std::size_t>(*number - 1);
        at = probe + 1;
    }
    if (at < format.size() && format[at] == '.') {
        ++at;
        std::optional<int> precision = readNumber(format, at);
        if (!precision) {
            return std::nullopt;
        }
        marker.precision = precision;
    }
    int longs = 0;
    // Accepts "", "l" or "ll" before the conversion; a third "l" is left in place and then fails
    // the switch, since 'l' is not a conversion.
    while (at < format.size() && format[at] == 'l' && longs < 2) {
        ++longs;
        ++at;
    }
    if (at >= format.size()) {
        return std::nullopt;
    }
    switch (format[at]) {
        case '@':
            // "%@" takes neither a length nor a precision, "%d" takes no precision, and "%f" takes
            // no length. Each combination outside these is copied as written.
            if (longs > 0 || marker.precision) {
                return std::nullopt;
            }
            marker.conversion = Conversion::object;
            break;
        case 'd':
            if (marker.precision) {
                return std::nullopt;
            }
            marker.conversion = Conversion::integer;
            break;
        case 'f':
            if (longs > 0) {
                return std::nullopt;
            }
            marker.conversion = Conversion::real;
            break;
        default:
            return std::nullopt;
    }
    // Counts from the "%" through the conversion character: "%2$lld" gives 6 and "%.1f" gives 4.
    marker.length = at + 1 - start;
    return marker;
}

// With no format argument, `to_chars` writes the shortest text that reads back as the same double,
// for example "2.5" or "1e+20". On failure the result is empty.
std::string shortestReal(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(std::begin(buffer), std::end(buffer), value);
    if (error != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

std::string fixedReal(double value, int precision, std::string_view decimalSeparator) {
    // The longest fixed form of a double is about 310 integer digits plus the precision.
    char buffer[512];
    // `to_chars` rounds to `precision` digits after the point; precision 0 writes no point at all.
    auto [end, error] =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, precision);
    if (error != std::errc()) {
        // If the buffer is too small, the shortest form is written instead, and that form keeps
        // the ASCII point.
        return shortestReal(value);
    }
    std::string text(buffer, end);
    if (decimalSeparator != ".") {
        // Only the first "." is replaced; a fixed form has at most one.
        if (std::size_t dot = text.find('.'); dot != std::string::npos) {
            text.replace(dot, 1, decimalSeparator);
        }
    }
    return text;
}

std::string integerText(double value) {
    // Reals outside the 64-bit range (and NaN) have no integer form; they show as reals.
    constexpr double kLimit = 9'223'372'036'854'775'808.0;  // 2^63
    // The negated test also sends NaN here, because NaN fails both comparisons. Below 2^63,
    // truncation fits `int64_t`, so 3.9 gives "3" and -3.9 gives "-3".
    if (!(value > -kLimit && value < kLimit)) {
        return shortestReal(value);
    }
    return std::to_string(static_cast<int64_t>(std::trunc(value)));
}

std::string render(const FormatArgument& argument, const Marker& marker, std::string_view decimalSeparator) {
    // A text argument ignores its marker's conversion and precision.
    if (const auto* text = std::get_if<std::string>(&argument)) {
        return *text;
    }
    if (const auto* integer = std::get_if<int64_t>(&argument)) {
        // An integer under "%f" is written as a real: 2 with "%.1f" gives "2.0". Under "%@" or
        // "%d" it is written in decimal.
        if (marker.conversion == Conversion::real) {
            return fixedReal(static_cast<double>(*integer), marker.precision.value_or(kDefaultRealPrecision),
                             decimalSeparator);
        }
        return std::to_string(*integer);
    }
    double real = std::get<double>(argument);
    switch (marker.conversion) {
        case Conversion::object:
            return shortestReal(real);
        case Conversion::integer:
            return integerText(real);
        case Conversion::real:
            return fixedReal(real, marker.precision.value_or(kDefaultRealPrecision), decimalSeparator);
    }
    return {};
}

std::string decimalSeparatorFor(std::string_view language) {
    // `formatText` without a language passes an empty one, so its "%f" always uses ".".
    if (language.empty()) {
        return ".";
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(unicode::icuLocale(language), status);
    if (U_FAILURE(status)) {
        return ".";
    }
    const std::string separator =
        unicode::toUtf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    // An empty ICU symbol falls back to ".", so the caller never splices in an empty separator.
    return separator.empty() ? std::string(".") : separator;
}

std::string fill(std::string_view format, const std::vector<FormatArgument>& args,
                 std::string_view language) {
    std::string out;
    out.reserve(format.size());
    // Filled from the language only on the first "%f" that has an argument. Until then the "."
    // passed below stands in, and it is never used for a real.
    std::optional<std::string> separator;  // looked up once, and only when a real is written
    std::size_t nextArgument = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        std::size_t percent = format.find('%', at);
        if (percent == std::string_view::npos) {
            out.append(format.substr(at));
            break;
        }
        out.append(format.substr(at, percent - at));
        // "%%" writes one "%" and consumes no argument.
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out.push_back('%');
            at = percent + 2;
            continue;
        }
        std::optional<Marker> marker = readMarker(format, percent);
        if (!marker) {
            // Only the "%" is emitted here; scanning resumes right after it, so the rest of a
            // non-marker ("%s", "%5d") is copied as plain text.
            out.push_back('%');
            at = percent + 1;
            continue;
        }
        // Unnumbered markers advance `nextArgument` even when numbered ones appear between them.
        // With "%2$@ %@" and two arguments, the unnumbered one takes the first.
        std::size_t index = marker->position ? *marker->position : nextArgument++;
        if (index >= args.size()) {
            // A marker past the end of `args` is copied as written, but an unnumbered one has
            // still used up its slot in the order.
            out.append(format.substr(percent, marker->length));
        } else {
            if (marker->conversion == Conversion::real && !separator) {
                separator = decimalSeparatorFor(language);
            }
            out.append(render(args[index], *marker, separator ? *separator : std::string_view(".")));
        }
        at = percent + marker->length;
    }
    return out;
}

// ---- the shared catalog -------------------------------------------------------------------------------

struct SharedCatalogState {
    std::mutex mutex;
    // Starts at the build-time resources folder. Writes to it happen only under `mutex`.
    std::filesystem::path folder = OMBRIX_RESOURCES_DIR;
    // Null until the first `shared()` and again after each `setResourcesFolder`. Publishing uses
    // release so that readers acquiring the pointer see the fully built catalog.
    std::atomic<const StringCatalog*> current{nullptr};
    // Every catalog handed out stays alive, so a reference from `shared()` never dangles after a move
    // of the resources folder.
    std::vector<std::unique_ptr<const StringCatalog>> loaded;
    // The language with no runtime installed.
    std::string fallbackLanguage{kEnglish};
};

// Never destroyed: lookups may still run while other statics are torn down at exit.
SharedCatalogState& sharedState() {
    // Allocated once by the thread-safe static initialiser and deliberately leaked.
    static auto* state = new SharedCatalogState;
    return *state;
}

void reportLoadFailure(const std::filesystem::path& file) {
    Logger(std::string(kLogSubsystem), "app")
        .error("the string catalog {} could not be read; texts show their keys", file.string());
}

}  // namespace

std::string formatText(std::string_view format, const std::vector<FormatArgument>& args) {
    return fill(format, args, {});
}

std::string formatText(std::string_view format, const std::vector<FormatArgument>& args,
                       std::string_view language) {
    return fill(format, args, language);
}

const StringCatalog& StringCatalog::shared() {
    SharedCatalogState& state = sharedState();
    // Fast path: once a catalog is published, lookups take no lock.
    if (const StringCatalog* catalog = state.current.load(std::memory_order_acquire)) {
        return *catalog;
    }
    std::lock_guard lock(state.mutex);
    // The check is repeated under the lock because another thread may have loaded the catalog
    // between the first check and the lock. Relaxed ordering is enough because the mutex orders
    // the two threads.
    if (const StringCatalog* catalog = state.current.load(std::memory_order_relaxed)) {
        return *catalog;
    }
    std::filesystem::path file = state.folder / kCatalogFileName;
    std::optional<StringCatalog> loaded = load(file);
    if (!loaded) {
        reportLoadFailure(file);
        // An unreadable file yields an empty catalog, so every `text` returns its key. The failure
        // is still cached in `current`, so it is logged only once per folder change.
        loaded.emplace();
    }
    // Ownership moves into `loaded`, so the published pointer stays valid after later reloads.
    state.loaded.push_back(std::make_unique<const StringCatalog>(std::move(*loaded)));
    const StringCatalog* catalog = state.loaded.back().get();
    state.current.store(catalog, std::memory_order_release);
    return *catalog;
}

std::filesystem::path StringCatalog::resourcesFolder() {
    SharedCatalogState& state = sharedState();
    std::lock_guard lock(state.mutex);
    return state.folder;
}

void StringCatalog::setResourcesFolder(std::filesystem::path folder) {
    SharedCatalogState& state = sharedState();
    std::lock_guard lock(state.mutex);
    state.folder = std::move(folder);
    // Catalogs already handed out stay in `loaded`. Only the next `shared()` reads the new folder.
    state.current.store(nullptr, std::memory_order_release);
}

std::string StringCatalog::currentLanguage() {
    // An installed runtime's language takes precedence, so `fallbackLanguage` is read only when no
    // runtime is installed.
    if (const Runtime* runtime = Runtime::currentOrNull()) {
        return runtime->language();
    }
    SharedCatalogState& state = sharedState();
    std::lock_guard lock(state.mutex);
    return state.fallbackLanguage;
}

void StringCatalog::setCurrentLanguage(std::string language) {
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->setLanguage(std::move(language));
        return;
    }
    SharedCatalogState& state = sharedState();
    std::lock_guard lock(state.mutex);
    state.fallbackLanguage = std::move(language);
}

std::optional<StringCatalog> StringCatalog::load(const std::filesystem::path& file) {
    std::error_code error;
    // The `error_code` overload keeps a missing or inaccessible path from throwing; it just gives
    // none.
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << stream.rdbuf();
    // `bad()` catches a read error partway through; reaching the end of the file is not treated as
    // a failure.
    if (stream.bad()) {
        return std::nullopt;
    }
    return parse(contents.str());
}

std::optional<StringCatalog> StringCatalog::parse(std::string_view json) {
    // With exceptions disabled, malformed JSON comes back as a discarded value instead of
    // throwing.
    nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    StringCatalog catalog;
    for (const auto& [key, entry] : document.items()) {
        // An entry of the wrong shape is skipped; it must not cost the person every other text.
        if (!entry.is_object()) {
            continue;
        }
        std::map<std::string, std::string> texts;
        // Values that are not strings, and the "comment" field, are dropped. An entry left with no
        // texts is not stored, so looking it up gives its key.
        for (const auto& [language, text] : entry.items()) {
            if (language != kCommentField && text.is_string()) {
                texts.emplace(language, text.get<std::string>());
            }
        }
        if (!texts.empty()) {
            catalog.texts_.emplace(key, std::move(texts));
        }
    }
    return catalog;
}

std::string StringCatalog::text(std::string_view key, std::string_view language) const {
    // The `std::less<>` comparator lets the outer map be searched with a `string_view`. The inner
    // map needs a `std::string`, which is why `find` builds one.
    auto entry = texts_.find(key);
    if (entry == texts_.end()) {
        return std::string(key);
    }
    const auto& texts = entry->second;
    auto find = [&](std::string_view wanted) -> const std::string* {
        auto found = texts.find(std::string(wanted));
        return found == texts.end() ? nullptr : &found->second;
    };
    if (const std::string* found = find(language)) {
        return *found;
    }
    // Strips a region from the language, such as "tr-TR" or "tr_TR" to "tr". A language with no
    // "-" or "_" skips straight to English.
    if (std::size_t cut = language.find_first_of("-_"); cut != std::string_view::npos) {
        if (const std::string* found = find(language.substr(0, cut))) {
            return *found;
        }
    }
    if (const std::string* found = find(kEnglish)) {
        return *found;
    }
    // The key is returned when the entry exists but has neither the asked language, its base
    // language, nor English.
    return std::string(key);
}

bool StringCatalog::contains(std::string_view key, std::string_view language) const {
    auto entry = texts_.find(key);
    // An exact match only: unlike `text`, this applies no base-language or English fallback.
    return entry != texts_.end() && entry->second.count(std::string(language)) > 0;
}

std::vector<std::string> StringCatalog::keys() const {
    std::vector<std::string> keys;
    keys.reserve(texts_.size());
    // Keys come out in sorted order because `texts_` is a `std::map`.
    for (const auto& [key, texts] : texts_) {
        keys.push_back(key);
    }
    return keys;
}

std::string localized(std::string_view key) {
    return StringCatalog::shared().text(key, StringCatalog::currentLanguage());
}

std::string localized(std::string_view key, const std::vector<FormatArgument>& args) {
    // The language is read once and used both for the lookup and for the separator, so a
    // concurrent language change cannot mix the two.
    std::string language = StringCatalog::currentLanguage();
    return fill(StringCatalog::shared().text(key, language), args, language);
}

}  // namespace ombrix
