// Preferences on a given macOS version over the defaults fixture, built on demand so a test can fill
// the store first.
#pragma once

#include <memory>
#include <variant>

#include <gtest/gtest.h>

#include "config/panel_config.h"
#include "config/panel_config_coding.h"
#include "config/preferences.h"
#include "defaults_fixture.h"

namespace ombrix::testing {

class PreferencesTest : public DefaultsTest {
protected:
    static constexpr OSVersion kMacOS26{26, 1, 0};
    static constexpr OSVersion kMacOS27{27, 2, 0};

    Preferences& load(OSVersion version = kMacOS26) {
        preferences_ = std::make_unique<Preferences>(defaults(), OSVersionFlags(version));
        return *preferences_;
    }

    void storeDocument(const PanelConfig& config) {
        store().set(Preferences::kPanelConfigKey, PropertyListValue(PanelConfigCoding::encoded(config)));
    }
    // The stored document as read back; a failure when it is not a readable document.
    PanelConfig storedDocument() {
        auto loaded = PanelConfigCoding::decode(store().data(Preferences::kPanelConfigKey));
        if (auto* decoded = std::get_if<PanelConfigCoding::Decoded>(&loaded)) {
            return decoded->config;
        }
        ADD_FAILURE() << "no readable document is stored";
        return {};
    }

private:
    std::unique_ptr<Preferences> preferences_;
};

}  // namespace ombrix::testing
