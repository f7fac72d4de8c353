// Small builders shared by the panel document tests.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "config/panel_config.h"
#include "config/panel_config_coding.h"

namespace ombrix::testing {

// Copies each character of the text into a Data, one byte per char, so text() below gives back the
// same characters.
inline Data bytes(std::string_view text) {
    return Data(text.begin(), text.end());
}

// Turns Data back into a string byte for byte, undoing bytes(); useful for showing encoded output
// in messages.
inline std::string text(const Data& data) {
    return std::string(data.begin(), data.end());
}

// Sets only the id and entries; every other field of the Ombrix keeps its default.
inline Ombrix group(std::string id, std::vector<std::string> entries = {}) {
    Ombrix result;
    result.id = std::move(id);
    result.entries = std::move(entries);
    return result;
}

// Alpha defaults to 1, so a call with three channels gives an opaque colour.
inline RGBAColor rgb(double red, double green, double blue, double alpha = 1) {
    return RGBAColor{red, green, blue, alpha};
}

// The document a stored text reads as; a failure when it does not read as a document.
inline PanelConfigCoding::Decoded decodedText(std::string_view json) {
    // decode yields a variant, and only its Decoded alternative counts as having read a document.
    PanelConfigCoding::Loaded loaded = PanelConfigCoding::decode(bytes(json));
    if (auto* decoded = std::get_if<PanelConfigCoding::Decoded>(&loaded)) {
        return *decoded;
    }
    // ADD_FAILURE is non-fatal, so the test keeps running and the caller gets a default Decoded to
    // compare against.
    ADD_FAILURE() << "not read as a document: " << json;
    return {};
}

// A normalised document that uses every field, for round trips.
inline PanelConfig richDocument() {
    PanelConfig config;
    // Relies on a default PanelConfig holding at least one ombrix; front() on an empty vector
    // would be undefined.
    Ombrix& main = config.ombrixs.front();
    // One bundle identifier, one path: entry and one system: entry, so each kind of entry goes
    // through the coding.
    main.entries = {"com.example.mail", "path:/Applications/Tool.app", "system:wifi"};
    main.sort = PanelSort::custom;
    main.shortcut = ShortcutChoice::custom({2, 6400});

    // The id "work" is the one newAppsOmbrixID names below, so that reference points at a group
    // the document holds.
    Ombrix work = group("work", {"com.example.chat", "com.example.notes"});
    work.name = "Work";
    work.icon = IconChoice{IconChoice::Kind::symbol, "briefcase"};
    LayoutChoice workLayout;
    workLayout.style = PanelStyle::list;
    workLayout.fixedGrid = GridShape{4, 3};
    workLayout.overflow = PanelOverflow::pages;
    workLayout.pageAxis = PanelAxis::vertical;
    workLayout.cellSize = PanelCellSize::large;
    work.layout = workLayout;
    ThemeChoice workTheme;
    workTheme.preset = "graphite";
    // Adjustments are keyed by preset name; the last two values are left unset so absent optionals
    // must survive a round trip.
    workTheme.adjustments =
        std::map<std::string, ThemeAdjustment>{{"graphite", {0.25, 0.5, std::nullopt, std::nullopt}}};
    work.theme = workTheme;
    work.sort = PanelSort::menuBar;
    work.shortcut = ShortcutChoice::none();
    // Pushed only after every field is set, so the stored group carries them all.
    config.ombrixs.push_back(work);

    config.layout.fixedGrid = GridShape{6, 2};
    config.layout.cellSize = PanelCellSize::small;
    ThemeChoice theme;
    theme.preset = "custom";
    theme.tint = rgb(0.1, 0.2, 0.3, 0.4);
    theme.gradient = std::vector<RGBAColor>{rgb(1, 0, 0), rgb(0, 0, 1, 0.5)};
    theme.glassOpacity = 0.5;
    theme.adjustments =
        std::map<std::string, ThemeAdjustment>{{"clear", {std::nullopt, std::nullopt, "tinted", 0.3}}};
    theme.customTintStyle = "freeform";
    theme.freeform = std::vector<FreeformPoint>{{rgb(0, 1, 0), 0.25, 0.75}, {rgb(1, 1, 0), 0.5, 0.5}};
    theme.blendSpread = "linear";
    theme.customOpacities = std::vector<double>{0.5, 1};
    config.theme = theme;
    config.presentation = PanelPresentation::tabStrip;
    config.showsAddCell = false;
    config.filtersWhileTyping = false;
    config.newAppsOmbrixID = "work";

    AppOverride mail;
    mail.label = "Post";
    mail.icon = IconChoice{IconChoice::Kind::emoji, "📮"};
    mail.badge = BadgeSetting{false, rgb(1, 0.5, 0), ReactionChoice::showInMenuBar, 12};
    config.appOverrides["com.example.mail"] = mail;
    AppOverride chat;
    // Every optional of this badge is unset while the reaction is none, so a badge with nothing
    // chosen must also come back as written.
    chat.badge = BadgeSetting{std::nullopt, std::nullopt, ReactionChoice::none, std::nullopt};
    config.appOverrides["com.example.chat"] = chat;

    NotificationSettings notifications;
    notifications.indicator = ChevronIndicator::count;
    notifications.countSource = CountSource::notifications;
    notifications.color = rgb(0.2, 0.4, 0.6);
    notifications.attention = AttentionEffect::breathe;
    notifications.showsBriefly = true;
    notifications.briefSeconds = 30;
    notifications.quietWhileMirroring = false;
    config.notifications = notifications;
    return config;
}

}  // namespace ombrix::testing
