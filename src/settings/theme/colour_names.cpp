/*
 * Names a colour by converting it and each of the twenty table colours to CIE L*a*b* and taking
 * the entry with the smallest squared Lab distance; the winner's key is then looked up in the
 * string catalog.
 */
#include "settings/theme/colour_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "runtime/string_catalog.h"

namespace ombrix::ColourNames {

namespace {

struct NamedColour {
    const char* key;
    int red;
    int green;
    int blue;
};

// Each row is a catalog key and an 8-bit sRGB colour; spokenName divides the channels by 255
// before converting them.
constexpr std::array<NamedColour, 20> kNamed{{
    {"theme.colour.name.black", 0, 0, 0},           {"theme.colour.name.white", 255, 255, 255},
    {"theme.colour.name.grey", 128, 128, 128},      {"theme.colour.name.darkGrey", 64, 64, 64},
    {"theme.colour.name.lightGrey", 192, 192, 192}, {"theme.colour.name.red", 255, 0, 0},
    {"theme.colour.name.darkRed", 139, 0, 0},       {"theme.colour.name.orange", 255, 149, 0},
    {"theme.colour.name.brown", 139, 90, 43},       {"theme.colour.name.yellow", 255, 214, 0},
    {"theme.colour.name.green", 40, 200, 60},       {"theme.colour.name.darkGreen", 0, 100, 0},
    {"theme.colour.name.teal", 0, 128, 128},        {"theme.colour.name.cyan", 0, 230, 230},
    {"theme.colour.name.blue", 0, 100, 255},        {"theme.colour.name.darkBlue", 20, 20, 110},
    {"theme.colour.name.lightBlue", 135, 190, 250}, {"theme.colour.name.purple", 128, 40, 200},
    {"theme.colour.name.pink", 255, 150, 190},      {"theme.colour.name.magenta", 230, 0, 200},
}};

struct LabColour {
    double l;
    double a;
    double b;
};

double linearComponent(double component) {
    // Non-finite input counts as 0 and the rest is clamped to 0 to 1, so the conversion never sees
    // NaN; 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214, while 0.04 falls on the linear part as
    // 0.04 / 12.92 ≈ 0.0031.
    const double c = std::clamp(std::isfinite(component) ? component : 0.0, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labCurve(double t) {
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    // Below the threshold the curve is linear, so t = 0 gives 16 / 116, which makes black come out
    // at L* 0.
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

// sRGB to CIE L*a*b* under the D65 white of sRGB.
LabColour labOf(double red, double green, double blue) {
    const double r = linearComponent(red);
    const double g = linearComponent(green);
    const double b = linearComponent(blue);
    // Dividing X and Z by the white point's X and Z makes sRGB white map to about (1, 1, 1), so it
    // comes out as L* 100, a* 0, b* 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    return LabColour{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace

std::string spokenName(const RGBAColor& colour) {
    const LabColour target = labOf(colour.red, colour.green, colour.blue);
    const NamedColour* nearest = kNamed.data();
    double best = std::numeric_limits<double>::infinity();
    for (const NamedColour& named : kNamed) {
        const LabColour there = labOf(named.red / 255.0, named.green / 255.0, named.blue / 255.0);
        const double distance = (target.l - there.l) * (target.l - there.l) +
                                (target.a - there.a) * (target.a - there.a) +
                                (target.b - there.b) * (target.b - there.b);
        // The strict comparison keeps the earlier entry on a tie; alpha plays no part, and the
        // table's Lab values are recomputed on every call.
        if (distance < best) {
            best = distance;
            nearest = &named;
        }
    }
    return localized(nearest->key);
}

}  // namespace ombrix::ColourNames
