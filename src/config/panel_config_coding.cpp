/*
 * Turns the panel document into JSON bytes and back. Decoding parses the text, retrying once with
 * overflowing numbers written as null, then reads the object key by key onto the default document.
 * Lenient readers turn a missing, null or mistyped value into absence or a default, so one bad key
 * never spoils the rest. The result is normalised and flagged when a newer version wrote it.
 * Encoding goes through a `Writer` that notes any non-finite number; a document holding one is
 * replaced by the default document with just its entries before being written out by
 * `dumpCompactSorted`.
 */
#include "config/panel_config_coding.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/stored_enum.h"
#include "runtime/json.h"

namespace ombrix::PanelConfigCoding {

namespace {

// ---- reading ----

// The value under `key`, or null when the key is missing or holds JSON null (which reads as missing).
const Json* field(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// An integer of type I: a JSON integer in I's range, or a number with no fraction that converts to I
// exactly. Anything else, a number too large for I included, cannot be read.
template <typename I>
std::optional<I> readInteger(const Json* value) {
    // A null pointer, which `field` returns for a missing or null key, reads as absent in this and
    // every other reader below.
    if (value == nullptr) {
        return std::nullopt;
    }
    using Limits = std::numeric_limits<I>;
    switch (value->type()) {
        case Json::value_t::number_integer: {
            const int64_t n = value->get<int64_t>();
            // A positive value is compared as unsigned, so the test also holds for unsigned I,
            // whose minimum is 0. E.g. for uint32_t, -1 and 4294967296 both fail while 4294967295
            // reads.
            if (n < static_cast<int64_t>(Limits::min()) ||
                (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(Limits::max()))) {
                return std::nullopt;
            }
            return static_cast<I>(n);
        }
        case Json::value_t::number_unsigned: {
            // The value cannot be negative, so only the upper bound can fail.
            const uint64_t n = value->get<uint64_t>();
            if (n > static_cast<uint64_t>(Limits::max())) {
                return std::nullopt;
            }
            return static_cast<I>(n);
        }
        case Json::value_t::number_float: {
            const double n = value->get<double>();
            // 2^digits is one past I's largest value and exactly representable as a double.
            const double upper = std::ldexp(1.0, Limits::digits);
            const double lower = Limits::is_signed ? -upper : 0.0;
            // For int64_t, digits is 63: 2^63 as a double fails the upper test, -2^63 passes as
            // the minimum, 3.0 reads as 3 and 3.5 fails the truncation test.
            if (!std::isfinite(n) || std::trunc(n) != n || n < lower || n >= upper) {
                return std::nullopt;
            }
            return static_cast<I>(n);
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> readNumber(const Json* value) {
    // Any JSON number, integer or float, reads as a double, so an integer beyond 2^53 may not read
    // back exactly.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<bool> readBool(const Json* value) {
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::string> readString(const Json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

template <typename E>
std::optional<E> readEnum(const Json* value) {
    // Only strings reach `caseNamed`; a number, array or object in place of a case name reads as
    // absent.
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return caseNamed<E>(value->get_ref<const std::string&>());
}

// Arrays and maps read element by element: none when the value is not an array (an object), otherwise
// the readable elements in their order.
template <typename T, typename Reader>
std::optional<std::vector<T>> readLenientArray(const Json* value, Reader reader) {
    // An object where an array is expected gives none, so the caller's default applies. Within an
    // array, elements whose `value` is empty are skipped and the others keep their order.
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<T> result;
    for (const Json& element : *value) {
        if (auto read = LenientElement<T>::read(element, reader).value) {
            result.push_back(std::move(*read));
        }
    }
    return result;
}

template <typename T, typename Reader>
std::optional<std::map<std::string, T>> readLenientMap(const Json* value, Reader reader) {
    // Keys come out in `std::map` order, not document order, and a key whose element cannot be
    // read is left out of the map.
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    std::map<std::string, T> result;
    for (const auto& [key, element] : value->items()) {
        if (auto read = LenientElement<T>::read(element, reader).value) {
            result.emplace(key, std::move(*read));
        }
    }
    return result;
}

std::optional<std::string> readEntry(const Json& value) {
    return readString(&value);
}

std::optional<RGBAColor> readColor(const Json& value) {
    // Red, green and blue are all required, a missing alpha means opaque 1.0, and no component is
    // range-checked here.
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto red = readNumber(field(value, "red"));
    auto green = readNumber(field(value, "green"));
    auto blue = readNumber(field(value, "blue"));
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return RGBAColor{*red, *green, *blue, readNumber(field(value, "alpha")).value_or(1.0)};
}

std::optional<RGBAColor> readColor(const Json* value) {
    return value == nullptr ? std::nullopt : readColor(*value);
}

std::optional<FreeformPoint> readPoint(const Json& value) {
    // A point without a readable colour is dropped; a missing x or y takes
    // `FreeformPoint::kDefaultPosition`.
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto color = readColor(field(value, "color"));
    if (!color) {
        return std::nullopt;
    }
    return FreeformPoint{*color, readNumber(field(value, "x")).value_or(FreeformPoint::kDefaultPosition),
                         readNumber(field(value, "y")).value_or(FreeformPoint::kDefaultPosition)};
}

std::optional<ThemeAdjustment> readAdjustment(const Json& value) {
    // Every field is optional, so any object reads, even an empty one; a neutral adjustment is
    // left for normalisation to remove.
    if (!value.is_object()) {
        return std::nullopt;
    }
    return ThemeAdjustment{readNumber(field(value, "strengthOffset")), readNumber(field(value, "frost")),
                           readString(field(value, "glassStyle")), readNumber(field(value, "tint"))};
}

// One element that is not a number makes the whole list unreadable.
std::optional<std::vector<double>> readStrictNumbers(const Json* value) {
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<double> result;
    for (const Json& element : *value) {
        auto number = readNumber(&element);
        if (!number) {
            return std::nullopt;
        }
        result.push_back(*number);
    }
    return result;
}

std::optional<ThemeChoice> readTheme(const Json* value) {
    // `gradient` and `freeform` skip unreadable elements while `customOpacities` is
    // all-or-nothing. An object with no readable key still gives a theme whose fields are all
    // absent.
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const Json& v = *value;
    return ThemeChoice{
        .preset = readString(field(v, "preset")),
        .tint = readColor(field(v, "tint")),
        .gradient =
            readLenientArray<RGBAColor>(field(v, "gradient"), [](const Json& e) { return readColor(e); }),
        .glassOpacity = readNumber(field(v, "glassOpacity")),
        .adjustments = readLenientMap<ThemeAdjustment>(field(v, "adjustments"), readAdjustment),
        .customTintStyle = readString(field(v, "customTintStyle")),
        .freeform = readLenientArray<FreeformPoint>(field(v, "freeform"), readPoint),
        .blendSpread = readString(field(v, "blendSpread")),
        .customOpacities = readStrictNumbers(field(v, "customOpacities")),
    };
}

std::optional<IconChoice> readIcon(const Json* value) {
    // A missing or unknown kind reads as automatic; `value` is kept whatever the kind.
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    return IconChoice{readEnum<IconChoice::Kind>(field(*value, "kind")).value_or(IconChoice::Kind::automatic),
                      readString(field(*value, "value"))};
}

std::optional<GridShape> readGrid(const Json* value) {
    // Both sizes must be readable integers, but they are not range-checked here; e.g. 0 by 20
    // reads as given and normalisation clamps it.
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    auto columns = readInteger<int64_t>(field(*value, "columns"));
    auto rows = readInteger<int64_t>(field(*value, "rows"));
    if (!columns || !rows) {
        return std::nullopt;
    }
    return GridShape{*columns, *rows};
}

std::optional<LayoutChoice> readLayout(const Json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const Json& v = *value;
    const LayoutChoice defaults;
    // Each enum falls back to the default layout's value separately, so {"style": "list"} keeps
    // the default overflow, page axis and cell size.
    return LayoutChoice{
        .style = readEnum<PanelStyle>(field(v, "style")).value_or(defaults.style),
        .fixedGrid = readGrid(field(v, "fixedGrid")),
        .overflow = readEnum<PanelOverflow>(field(v, "overflow")).value_or(defaults.overflow),
        .pageAxis = readEnum<PanelAxis>(field(v, "pageAxis")).value_or(defaults.pageAxis),
        .cellSize = readEnum<PanelCellSize>(field(v, "cellSize")).value_or(defaults.cellSize),
    };
}

// Never fails: anything but a readable "none" or "custom" is the standard shortcut.
ShortcutChoice readShortcut(const Json* value) {
    if (value == nullptr || !value->is_object()) {
        return ShortcutChoice::standard();
    }
    // An unknown or missing kind name reads as standard as well.
    switch (readEnum<ShortcutChoice::Kind>(field(*value, "kind")).value_or(ShortcutChoice::Kind::standard)) {
        case ShortcutChoice::Kind::none:
            return ShortcutChoice::none();
        case ShortcutChoice::Kind::custom: {
            auto keyCode = readInteger<uint32_t>(field(*value, "keyCode"));
            auto modifiers = readInteger<uint32_t>(field(*value, "modifiers"));
            // A custom shortcut needs both numbers readable as uint32_t; if either is missing or
            // out of range, the choice becomes standard.
            if (keyCode && modifiers) {
                return ShortcutChoice::custom({*keyCode, *modifiers});
            }
            return ShortcutChoice::standard();
        }
        case ShortcutChoice::Kind::standard:
            break;
    }
    return ShortcutChoice::standard();
}

std::optional<Ombrix> readOmbrix(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    // A group without a readable id gets the empty id, which normalisation folds into the main
    // group; entries that are not an array give an empty list.
    return Ombrix{
        .id = readString(field(value, "id")).value_or(""),
        .name = readString(field(value, "name")),
        .icon = readIcon(field(value, "icon")),
        .layout = readLayout(field(value, "layout")),
        .theme = readTheme(field(value, "theme")),
        .sort = readEnum<PanelSort>(field(value, "sort")).value_or(PanelSort::alphabetical),
        .entries = readLenientArray<std::string>(field(value, "entries"), readEntry)
                       .value_or(std::vector<std::string>{}),
        .shortcut = readShortcut(field(value, "shortcut")),
    };
}

std::optional<BadgeSetting> readBadge(const Json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const Json& v = *value;
    // Every badge field is optional; `revealSeconds` must be an integer within int64_t.
    return BadgeSetting{readBool(field(v, "showsDot")), readColor(field(v, "color")),
                        readEnum<ReactionChoice>(field(v, "reaction")),
                        readInteger<int64_t>(field(v, "revealSeconds"))};
}

std::optional<AppOverride> readOverride(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    // An override object with no readable key still reads, with every field absent; normalisation
    // then drops it.
    return AppOverride{readString(field(value, "label")), readIcon(field(value, "icon")),
                       readBadge(field(value, "badge"))};
}

std::optional<NotificationSettings> readNotifications(const Json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const Json& v = *value;
    const NotificationSettings defaults;
    // Missing keys take the default settings' values, so an empty object reads as the defaults,
    // and normalisation then removes it.
    return NotificationSettings{
        .indicator = readEnum<ChevronIndicator>(field(v, "indicator")).value_or(defaults.indicator),
        .countSource = readEnum<CountSource>(field(v, "countSource")).value_or(defaults.countSource),
        .color = readColor(field(v, "color")),
        .showsCellDots = readBool(field(v, "showsCellDots")).value_or(defaults.showsCellDots),
        .reactionsPaused = readBool(field(v, "reactionsPaused")).value_or(defaults.reactionsPaused),
        .attention = readEnum<AttentionEffect>(field(v, "attention")).value_or(defaults.attention),
        .showsBriefly = readBool(field(v, "showsBriefly")).value_or(defaults.showsBriefly),
        .briefSeconds = readInteger<int64_t>(field(v, "briefSeconds")),
        .quietWhileMirroring =
            readBool(field(v, "quietWhileMirroring")).value_or(defaults.quietWhileMirroring),
    };
}

// Key by key over the default document: what is missing or unreadable keeps the default's value.
PanelConfig readDocument(const Json& v) {
    PanelConfig config = PanelConfig::defaultDocument();
    // A value that is not an array keeps the default single main group; an empty array gives no
    // groups, which normalisation fills with a fresh main group.
    if (auto groups = readLenientArray<Ombrix>(field(v, "ombrixs"), readOmbrix)) {
        config.ombrixs = std::move(*groups);
    }
    if (auto layout = readLayout(field(v, "layout"))) {
        config.layout = *layout;
    }
    // Optional fields are assigned whatever was read, so an unreadable theme, new-apps id or
    // notifications value is simply absent, as in the default document.
    config.theme = readTheme(field(v, "theme"));
    config.presentation = readEnum<PanelPresentation>(field(v, "presentation")).value_or(config.presentation);
    config.showsAddCell = readBool(field(v, "showsAddCell")).value_or(config.showsAddCell);
    config.filtersWhileTyping = readBool(field(v, "filtersWhileTyping")).value_or(config.filtersWhileTyping);
    config.newAppsOmbrixID = readString(field(v, "newAppsOmbrixID"));
    config.appOverrides = readLenientMap<AppOverride>(field(v, "appOverrides"), readOverride)
                              .value_or(std::map<std::string, AppOverride>{});
    config.notifications = readNotifications(field(v, "notifications"));

    // A missing or unreadable version counts as current and anything lower is raised to it: 0
    // reads as 1 while 3 stays 3.
    const int64_t version = readInteger<int64_t>(field(v, "version")).value_or(PanelConfig::kCurrentVersion);
    config.version = std::max(version, PanelConfig::kCurrentVersion);
    return config;
}

// ---- parsing ----

bool startsNumber(char c) {
    // Outside strings only a number token begins with a digit or a minus sign.
    return c == '-' || (c >= '0' && c <= '9');
}

bool continuesNumber(char c) {
    // Takes every character that can occur in a JSON number; a run the parser would refuse anyway
    // is copied back unchanged unless it converts to an infinity.
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Whether a number token is too large for a double, read the same in every locale.
bool overflowsDouble(const std::string& token) {
    // Made once with the C locale so that '.' is the decimal point whatever the process locale. If
    // it cannot be made, no token counts as overflowing, the rewrite changes nothing and the text
    // stays unreadable.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    // `strtod_l` gives an infinity when the magnitude overflows, as for 1e400 or -1e400; a tiny
    // value such as 1e-400 does not count.
    return std::isinf(strtod_l(token.c_str(), nullptr, cLocale));
}

// The text with every number too large for a double (1e400) written as null, or none when it holds no
// such number. The JSON parser refuses the whole text for one such number, while the document promises
// that it spoils only its own key: as null, it reads like any other unreadable value.
std::optional<std::string> withOverflowingNumbersAsNull(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool replaced = false;
    // `strings.isInString` is asked about each character that begins a step; while it answers yes,
    // characters are copied unchanged, so digits inside keys or string values are never taken for
    // numbers.
    JsonStringTracker strings;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (strings.isInString(c)) {
            result += c;
            ++i;
        } else if (startsNumber(c)) {
            std::size_t end = i + 1;
            while (end < text.size() && continuesNumber(text[end])) {
                ++end;
            }
            std::string token(text.substr(i, end - i));
            // E.g. [1e400, 2] becomes [null, 2], while 1e300 is copied as written.
            if (overflowsDouble(token)) {
                result += "null";
                replaced = true;
            } else {
                result += token;
            }
            i = end;
        } else {
            result += c;
            ++i;
        }
    }
    // With nothing replaced the first parse failed for another reason, so a retry could not
    // succeed.
    if (!replaced) {
        return std::nullopt;
    }
    return result;
}

std::optional<Json> parseDocument(std::string_view text) {
    // The plain parse comes first, so only text the parser refused pays for the scan and the
    // second parse.
    if (auto parsed = parseJson(text)) {
        return parsed;
    }
    if (auto rewritten = withOverflowingNumbersAsNull(text)) {
        return parseJson(*rewritten);
    }
    return std::nullopt;
}

// ---- writing ----

// Builds the JSON form and notes any number JSON cannot represent.
class Writer {
public:
    bool wroteOnlyFiniteNumbers() const { return finite_; }

    Json number(double value) {
        // The value still goes into the JSON; the flag makes `encodedJson` discard the whole
        // result.
        if (!std::isfinite(value)) {
            finite_ = false;
        }
        return value;
    }

    template <typename E>
    static Json enumeration(E value) {
        return std::string(storedName(value));
    }

    Json color(const RGBAColor& c) {
        return Json{{"red", number(c.red)},
                    {"green", number(c.green)},
                    {"blue", number(c.blue)},
                    {"alpha", number(c.alpha)}};
    }

    Json theme(const ThemeChoice& t) {
        // Only present fields are written, so every absent field reads back as absent.
        Json json = Json::object();
        if (t.preset) {
            json["preset"] = *t.preset;
        }
        if (t.tint) {
            json["tint"] = color(*t.tint);
        }
        if (t.gradient) {
            Json& colours = json["gradient"] = Json::array();
            for (const RGBAColor& c : *t.gradient) {
                colours.push_back(color(c));
            }
        }
        if (t.glassOpacity) {
            json["glassOpacity"] = number(*t.glassOpacity);
        }
        if (t.adjustments) {
            Json& adjustments = json["adjustments"] = Json::object();
            for (const auto& [preset, a] : *t.adjustments) {
                adjustments[preset] = adjustment(a);
            }
        }
        if (t.customTintStyle) {
            json["customTintStyle"] = *t.customTintStyle;
        }
        if (t.freeform) {
            Json& points = json["freeform"] = Json::array();
            for (const FreeformPoint& p : *t.freeform) {
                points.push_back(Json{{"color", color(p.color)}, {"x", number(p.x)}, {"y", number(p.y)}});
            }
        }
        if (t.blendSpread) {
            json["blendSpread"] = *t.blendSpread;
        }
        if (t.customOpacities) {
            Json& opacities = json["customOpacities"] = Json::array();
            for (double opacity : *t.customOpacities) {
                opacities.push_back(number(opacity));
            }
        }
        return json;
    }

    Json adjustment(const ThemeAdjustment& a) {
        Json json = Json::object();
        if (a.strengthOffset) {
            json["strengthOffset"] = number(*a.strengthOffset);
        }
        if (a.frost) {
            json["frost"] = number(*a.frost);
        }
        if (a.glassStyle) {
            json["glassStyle"] = *a.glassStyle;
        }
        if (a.tint) {
            json["tint"] = number(*a.tint);
        }
        return json;
    }

    static Json icon(const IconChoice& i) {
        Json json{{"kind", enumeration(i.kind)}};
        if (i.value) {
            json["value"] = *i.value;
        }
        return json;
    }

    static Json layout(const LayoutChoice& l) {
        // Every enum is written even when it equals the default; only the fixed grid is left out
        // when absent.
        Json json{{"style", enumeration(l.style)},
                  {"overflow", enumeration(l.overflow)},
                  {"pageAxis", enumeration(l.pageAxis)},
                  {"cellSize", enumeration(l.cellSize)}};
        if (l.fixedGrid) {
            json["fixedGrid"] = Json{{"columns", l.fixedGrid->columns}, {"rows", l.fixedGrid->rows}};
        }
        return json;
    }

    // A custom choice without a recorded shortcut reads back as standard, so it is written as one.
    static Json shortcut(const ShortcutChoice& s) {
        // A custom choice is written with its numbers only when a shortcut is recorded.
        if (s.kind == ShortcutChoice::Kind::custom && s.shortcut) {
            return Json{{"kind", enumeration(s.kind)},
                        {"keyCode", s.shortcut->keyCode},
                        {"modifiers", s.shortcut->modifiers}};
        }
        const auto kind = s.kind == ShortcutChoice::Kind::none ? s.kind : ShortcutChoice::Kind::standard;
        return Json{{"kind", enumeration(kind)}};
    }

    Json group(const Ombrix& g) {
        // `id`, `sort`, `entries` and `shortcut` are always written; name, icon, layout and theme
        // only when present.
        Json json{{"id", g.id},
                  {"sort", enumeration(g.sort)},
                  {"entries", g.entries},
                  {"shortcut", shortcut(g.shortcut)}};
        if (g.name) {
            json["name"] = *g.name;
        }
        if (g.icon) {
            json["icon"] = icon(*g.icon);
        }
        if (g.layout) {
            json["layout"] = layout(*g.layout);
        }
        if (g.theme) {
            json["theme"] = theme(*g.theme);
        }
        return json;
    }

    Json appOverride(const AppOverride& o) {
        // An override whose fields are all absent is written as an empty object, and an empty
        // badge as an empty "badge" object.
        Json json = Json::object();
        if (o.label) {
            json["label"] = *o.label;
        }
        if (o.icon) {
            json["icon"] = icon(*o.icon);
        }
        if (o.badge) {
            const BadgeSetting& b = *o.badge;
            Json& badge = json["badge"] = Json::object();
            if (b.showsDot) {
                badge["showsDot"] = *b.showsDot;
            }
            if (b.color) {
                badge["color"] = color(*b.color);
            }
            if (b.reaction) {
                badge["reaction"] = enumeration(*b.reaction);
            }
            if (b.revealSeconds) {
                badge["revealSeconds"] = *b.revealSeconds;
            }
        }
        return json;
    }

    Json notifications(const NotificationSettings& n) {
        // The choice fields are always written, even at their defaults; `color` and `briefSeconds`
        // only when set.
        Json json{{"indicator", enumeration(n.indicator)},
                  {"countSource", enumeration(n.countSource)},
                  {"showsCellDots", n.showsCellDots},
                  {"reactionsPaused", n.reactionsPaused},
                  {"attention", enumeration(n.attention)},
                  {"showsBriefly", n.showsBriefly},
                  {"quietWhileMirroring", n.quietWhileMirroring}};
        if (n.color) {
            json["color"] = color(*n.color);
        }
        if (n.briefSeconds) {
            json["briefSeconds"] = *n.briefSeconds;
        }
        return json;
    }

    Json document(const PanelConfig& config) {
        Json groups = Json::array();
        for (const Ombrix& g : config.ombrixs) {
            groups.push_back(group(g));
        }
        Json overrides = Json::object();
        for (const auto& [ownerID, o] : config.appOverrides) {
            overrides[ownerID] = appOverride(o);
        }
        // `theme`, `newAppsOmbrixID` and `notifications` are added below only when present, so
        // their absence reads back as absence.
        Json json{{"version", config.version},           {"ombrixs", std::move(groups)},
                  {"layout", layout(config.layout)},     {"presentation", enumeration(config.presentation)},
                  {"showsAddCell", config.showsAddCell}, {"filtersWhileTyping", config.filtersWhileTyping},
                  {"appOverrides", std::move(overrides)}};
        if (config.theme) {
            json["theme"] = theme(*config.theme);
        }
        if (config.newAppsOmbrixID) {
            json["newAppsOmbrixID"] = *config.newAppsOmbrixID;
        }
        if (config.notifications) {
            json["notifications"] = notifications(*config.notifications);
        }
        return json;
    }

private:
    bool finite_ = true;
};

std::optional<Json> encodedJson(const PanelConfig& config) {
    // A fresh `Writer` per call, so one encoding's finite flag never carries into the next.
    Writer writer;
    Json json = writer.document(config);
    if (!writer.wroteOnlyFiniteNumbers()) {
        return std::nullopt;
    }
    return json;
}

}  // namespace

Loaded decode(const std::optional<Data>& data) {
    // No data is Missing, text that does not parse to a JSON object is Unreadable, and anything
    // else is Decoded; e.g. a top-level array or number is Unreadable.
    if (!data) {
        return Missing{};
    }
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    const std::optional<Json> parsed = parseDocument(text);
    if (!parsed || !parsed->is_object()) {
        return Unreadable{};
    }
    PanelConfig config = readDocument(*parsed);
    // `readDocument` already raised lower versions to the current one, so only a document written
    // by a newer version reports true.
    const bool isNewer = config.version > PanelConfig::kCurrentVersion;
    return Decoded{config.normalized(), isNewer};
}

Data encoded(const PanelConfig& config) {
    std::optional<Json> json = encodedJson(config);
    if (!json) {
        // Keep at least the person's hidden owners: the default document holding every entry once.
        const std::vector<std::string> entries = config.allEntries();
        // The fallback keeps each owner once, all in the main group in ascending order, and drops
        // every other setting.
        const PanelConfig fallback =
            PanelConfig::defaultDocument().reconciled(std::set<std::string>(entries.begin(), entries.end()));
        json = encodedJson(fallback);
        // Empty data is returned when even the fallback cannot be encoded.
        if (!json) {
            return {};
        }
    }
    const std::string text = dumpCompactSorted(*json);
    // The bytes are the text's characters alone, with no terminator.
    return Data(text.begin(), text.end());
}

}  // namespace ombrix::PanelConfigCoding
