// The values a resolved theme hands the panel's views, and the style of secondary texts.
#include <optional>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "themes/panel_environment_values.h"
#include "themes/panel_theme_resolved.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_environment_values_test {

using PanelTheme::Content;

// Keeps the environment a body saw.
struct EnvironmentProbe {
    // Held by shared pointer so the const body() can write into it and the test can read it after
    // the probe view has been copied into the harness. It starts empty; if the body never runs,
    // the value() call in seenUnder throws std::bad_optional_access.
    std::shared_ptr<std::optional<ui::EnvironmentValues>> seen;

    // Records whatever environment is in effect where the body is evaluated, then yields an empty
    // view, so the probe reports what its ancestors set without drawing anything.
    ui::View body() const {
        *seen = ui::environment();
        return ui::View();
    }
};

class PanelEnvironmentValuesTest : public testing::RuntimeTest {
protected:
    // Hosts the probe under a base environment that carries only the given colour scheme, wraps it
    // with panelThemeEnvironment when a theme is given, renders once, and returns what the probe
    // saw. Passing nullopt leaves the probe bare, which is how the defaults test sees untouched
    // values.
    ui::EnvironmentValues seenUnder(std::optional<PanelTheme::Resolved> theme,
                                    ui::ColorScheme scheme = ui::ColorScheme::light) {
        auto seen = std::make_shared<std::optional<ui::EnvironmentValues>>();
        ui::View probe = EnvironmentProbe{seen};
        ui::EnvironmentValues environment;
        environment.colorScheme = scheme;
        // Both branches are ui::View, so the harness hosts either the themed wrapper or the bare
        // probe with the same base environment.
        ui::ViewHarness harness(theme ? panelThemeEnvironment(probe, *theme) : probe,
                                {.environment = environment});
        // This single update is what evaluates the probe's body and fills the shared slot.
        harness.update();
        return seen->value();
    }
};

TEST_F(PanelEnvironmentValuesTest, TheFiveValuesComeFromTheTheme) {
    struct Case {
        const char* name;
        PanelTheme::FocusRing ring;
        bool forced;
        Content content;
        ui::ShapeStyle focus;
        std::optional<Content> tooltips;
    };
    // The cases pin two mappings: a label ring gives the primary style and an accent ring the
    // accent style; the tooltip appearance is set only when content is forced, and then it is the
    // opposite of the content, so forced aqua gives darkAqua and forced darkAqua gives aqua.
    const Case cases[] = {
        {"label ring, content not forced", PanelTheme::FocusRing::label, false, Content::darkAqua,
         ui::ShapeStyle::primary(), std::nullopt},
        {"accent ring, light content forced", PanelTheme::FocusRing::accent, true, Content::aqua,
         ui::ShapeStyle::accent(), Content::darkAqua},
        {"dark content forced", PanelTheme::FocusRing::label, true, Content::darkAqua,
         ui::ShapeStyle::primary(), Content::aqua},
    };
    for (const Case& c : cases) {
        PanelTheme::Resolved theme;
        theme.focusRing = c.ring;
        theme.isContentForced = c.forced;
        theme.content = c.content;
        // These values differ from the defaults (white halo, 0.6 for both opacities), so a passing
        // check shows they came from the theme and not from the fallbacks.
        theme.halo = RGBAColor{0.2, 0.4, 0.6, 0.3};
        theme.secondaryTextOpacity = 0.7;
        theme.collateralOpacity = 0.45;
        const ui::EnvironmentValues seen = seenUnder(theme);
        EXPECT_EQ(seen[panelFocusRing], c.focus) << c.name;
        // The halo's own alpha is not used.
        EXPECT_EQ(seen[panelDotHalo], (render::Color{0.2, 0.4, 0.6, 1})) << c.name;
        EXPECT_EQ(seen[panelSecondaryTextOpacity], 0.7) << c.name;
        EXPECT_EQ(seen[panelCollateralOpacity], 0.45) << c.name;
        EXPECT_EQ(seen[panelTooltipAppearance], c.tooltips) << c.name;
    }
}

// With no wrapper, every panel key reads its default: an accent ring, a white halo, 0.6 for both
// opacities and no tooltip appearance.
TEST_F(PanelEnvironmentValuesTest, WithoutAThemeTheDefaultsHold) {
    const ui::EnvironmentValues seen = seenUnder(std::nullopt);
    EXPECT_EQ(seen[panelFocusRing], ui::ShapeStyle::accent());
    EXPECT_EQ(seen[panelDotHalo], render::Color::white());
    EXPECT_EQ(seen[panelSecondaryTextOpacity], 0.6);
    EXPECT_EQ(seen[panelCollateralOpacity], 0.6);
    EXPECT_EQ(seen[panelTooltipAppearance], std::nullopt);
}

TEST_F(PanelEnvironmentValuesTest, SecondaryTextIsWhiteInDarkAndBlackInLightAtTheThemesOpacity) {
    PanelTheme::Resolved theme;
    theme.secondaryTextOpacity = 0.5;
    for (const auto& [scheme, expected] : {std::pair{ui::ColorScheme::light, render::Color{0, 0, 0, 0.5}},
                                           std::pair{ui::ColorScheme::dark, render::Color{1, 1, 1, 0.5}}}) {
        const ui::EnvironmentValues seen = seenUnder(theme, scheme);
        // The style is taken from the observed environment and resolved against that same
        // environment, whose colour scheme came from seenUnder; with opacity 0.5, light gives {0,
        // 0, 0, 0.5} and dark gives {1, 1, 1, 0.5}.
        EXPECT_EQ(PanelSecondaryText::in(seen).resolveColor(seen), expected);
    }
}

}  // namespace panel_environment_values_test
}  // namespace
}  // namespace ombrix
