// The panel document: stored text read as it comes, and documents built field by field.
#include <string>
#include <variant>

#include "config/panel_config.h"
#include "config/panel_config_coding.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/fuzz_input.h"

namespace ombrix::fuzz {

namespace {

// A decoded document is normalised, and writing it then reading it gives it back with the same bytes.
Problem checkDecoded(const PanelConfigCoding::Decoded& decoded) {
    // Normalising must leave a decoded config unchanged.
    if (decoded.config.normalized() != decoded.config) {
        return "a decoded document is not normalised";
    }
    // Encodes the decoded config and decodes the result again.
    const Data written = PanelConfigCoding::encoded(decoded.config);
    const PanelConfigCoding::Loaded again = PanelConfigCoding::decode(written);
    const auto* reread = std::get_if<PanelConfigCoding::Decoded>(&again);
    if (reread == nullptr) {
        return "a written document does not read back";
    }
    // Compares the whole decoded result, not only the config. Whatever else decode reports must
    // also survive the round trip.
    if (*reread != decoded) {
        return "read, write, read changes the document";
    }
    // A second encoding must give the same bytes, so decode and encode reach a fixed point.
    if (PanelConfigCoding::encoded(reread->config) != written) {
        return "writing a document read back gives other bytes";
    }
    return std::nullopt;
}

// Owner ids and group ids from a small pool, so that fields refer to each other, or any text.
std::string identifier(FuzzInput& input) {
    static constexpr const char* kPool[] = {"main", "", "a", "b", "com.apple.clock", "$date"};
    // Picks a value from 0 to the pool size inclusive. The extra value (6) selects free text of up
    // to 12 pieces instead of a pool entry.
    const auto pick = input.integer(0, std::size(kPool));
    return pick < static_cast<int64_t>(std::size(kPool)) ? std::string(kPool[pick]) : input.text(12);
}

RGBAColor color(FuzzInput& input) {
    // Four arbitrary doubles, NaN and infinities included, so normalisation sees out-of-range
    // colours. A braced list evaluates its elements left to right, so the bytes fill the
    // components in order.
    return RGBAColor{input.real(), input.real(), input.real(), input.real()};
}

ThemeChoice theme(FuzzInput& input) {
    ThemeChoice theme;
    // Each optional field costs one flag byte and is only set when that flag's low bit is 1.
    if (input.flag()) {
        theme.preset = input.flag() ? std::string(ThemeChoice::kSystemPreset) : input.text(8);
    }
    if (input.flag()) {
        theme.tint = color(input);
    }
    if (input.flag()) {
        theme.glassOpacity = input.real();
    }
    if (input.flag()) {
        // From 0 to 3 stops, so an empty gradient can occur.
        std::vector<RGBAColor> gradient(static_cast<std::size_t>(input.integer(0, 3)));
        for (auto& stop : gradient) {
            stop = color(input);
        }
        theme.gradient = gradient;
    }
    if (input.flag()) {
        theme.customOpacities = std::vector<double>{input.real(), input.real()};
    }
    return theme;
}

LayoutChoice layout(FuzzInput& input) {
    LayoutChoice layout;
    layout.style = input.flag() ? PanelStyle::list : PanelStyle::grid;
    if (input.flag()) {
        // Grid sizes from -1 to 10, which covers negative and zero shapes as well as valid ones.
        layout.fixedGrid = GridShape{input.integer(-1, 10), input.integer(-1, 10)};
    }
    return layout;
}

PanelConfig documentFrom(FuzzInput& input) {
    PanelConfig config;
    // The version a document can have: the current one, or one a newer system wrote (the reader takes
    // anything else as the current one).
    config.version = input.integer(PanelConfig::kCurrentVersion, PanelConfig::kCurrentVersion + 2);
    // Clears the groups so that only those the input chooses are present, whatever a default-built
    // config holds.
    config.ombrixs.clear();
    for (auto groups = input.integer(0, 4); groups > 0; --groups) {
        Ombrix group;
        group.id = identifier(input);
        if (input.flag()) {
            group.name = input.text(24);
        }
        if (input.flag()) {
            group.layout = layout(input);
        }
        if (input.flag()) {
            group.theme = theme(input);
        }
        // The sort is any of the three values 0 to 2, converted to PanelSort.
        group.sort = static_cast<PanelSort>(input.integer(0, 2));
        for (auto entries = input.integer(0, 5); entries > 0; --entries) {
            // Entries come from the same identifier pool as group ids, so they can refer to real
            // groups, to missing ones, or repeat.
            group.entries.push_back(identifier(input));
        }
        config.ombrixs.push_back(std::move(group));
    }
    config.layout = layout(input);
    if (input.flag()) {
        config.theme = theme(input);
    }
    config.presentation = input.flag() ? PanelPresentation::tabStrip : PanelPresentation::separateIcons;
    config.showsAddCell = input.flag();
    config.filtersWhileTyping = input.flag();
    if (input.flag()) {
        config.newAppsOmbrixID = identifier(input);
    }
    for (auto overrides = input.integer(0, 3); overrides > 0; --overrides) {
        AppOverride entry;
        if (input.flag()) {
            entry.label = input.text(60);
        }
        // The entry is built before its key is read. A key drawn twice replaces the earlier entry.
        config.appOverrides[identifier(input)] = entry;
    }
    return config;
}

}  // namespace

Problem checkPanelDocumentText(Bytes bytes) {
    return guarded([&]() -> Problem {
        const PanelConfigCoding::Loaded loaded = PanelConfigCoding::decode(Data(bytes.begin(), bytes.end()));
        // Input that does not decode is not a failure. Only a document that did decode is checked.
        if (const auto* decoded = std::get_if<PanelConfigCoding::Decoded>(&loaded)) {
            return checkDecoded(*decoded);
        }
        return std::nullopt;
    });
}

Problem checkPanelDocumentFields(Bytes bytes) {
    return guarded([&]() -> Problem {
        FuzzInput input(bytes);
        // The built document is normalised first, because only normalised documents are expected
        // to round-trip unchanged.
        const PanelConfig normalized = documentFrom(input).normalized();
        if (normalized.normalized() != normalized) {
            return "normalising a normalised document changes it";
        }
        const PanelConfigCoding::Loaded loaded =
            PanelConfigCoding::decode(PanelConfigCoding::encoded(normalized));
        const auto* decoded = std::get_if<PanelConfigCoding::Decoded>(&loaded);
        if (decoded == nullptr) {
            return "a written document does not read back";
        }
        if (decoded->config != normalized) {
            // Both encodings are put into the message so that a failure shows what changed.
            const Data before = PanelConfigCoding::encoded(normalized);
            const Data after = PanelConfigCoding::encoded(decoded->config);
            return "a normalised document does not survive a write and a read: " +
                   std::string(before.begin(), before.end()) + " reads back as " +
                   std::string(after.begin(), after.end());
        }
        // The decoded document then goes through the same round-trip checks as stored text.
        return checkDecoded(*decoded);
    });
}

}  // namespace ombrix::fuzz
