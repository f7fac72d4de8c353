/*
 * Computes Blend colours at places in the unit square, bakes them into a premultiplied byte grid,
 * and turns that grid into a straight-alpha image. The pixel baker picks the Linear or Radial
 * sampler for each pixel, and both samplers rely on the premultiplied mix. The image step must run
 * after the baker, because it undoes the premultiplication the baker applied.
 */
#include "themes/freeform_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ombrix::FreeformField {

namespace {

// Keeps a point's weight finite at its own place, where it is 1 / 0.0025 = 400.
constexpr double kSoftening = 0.0025;
// Below this squared length the Linear axis, or a segment between two stops, counts as none.
constexpr double kDegenerate = 1e-12;
constexpr double kByteMaximum = 255;

struct Stop {
    double position = 0;
    RGBAColor color;
};

// A byte of `value` (0...255 nominally); outside that range, and for a value that is not a number, the
// nearest end, since converting such a double to an integer is undefined.
uint8_t byteOf(double value) {
    // The negated test also sends NaN to 0.
    if (!(value > 0)) {
        return 0;
    }
    if (value >= kByteMaximum) {
        return static_cast<uint8_t>(kByteMaximum);
    }
    return static_cast<uint8_t>(std::lround(value));
}

// The alpha-weighted mean colour at the plain mean alpha, for points that all lie at one place.
RGBAColor runningMean(const std::vector<FreeformPoint>& points) {
    // Folding the l-th colour in at 1/l keeps a running average: with three points the third
    // enters at weight 1/3, which leaves the first two at 1/3 each.
    RGBAColor mean = points.front().color;
    for (std::size_t l = 2; l <= points.size(); ++l) {
        mean = mix(mean, points[l - 1].color, 1.0 / static_cast<double>(l));
    }
    return mean;
}

}  // namespace

RGBAColor radialColor(const std::vector<FreeformPoint>& points, double x, double y) {
    double w = 0;
    double m = 0;
    double r = 0;
    double g = 0;
    double b = 0;
    for (const FreeformPoint& point : points) {
        const double dx = x - point.x;
        const double dy = y - point.y;
        // The weight falls off with squared distance: a point 0.5 away weighs 1 / 0.2525, about 4,
        // against 400 for a point right at the sample.
        const double weight = 1 / (dx * dx + dy * dy + kSoftening);
        const double alphaWeight = point.color.alpha * weight;
        w += weight;
        m += alphaWeight;
        r += point.color.red * alphaWeight;
        g += point.color.green * alphaWeight;
        b += point.color.blue * alphaWeight;
    }
    // With no points, or with every alpha 0, m stays 0, and this return avoids dividing by it.
    // Otherwise alpha is the weight-averaged alpha, and red, green and blue are averaged by weight
    // times alpha.
    if (!(m > 0)) {
        return RGBAColor{0, 0, 0, 0};
    }
    return RGBAColor{r / m, g / m, b / m, m / w};
}

RGBAColor linearColor(const std::vector<FreeformPoint>& points, double x, double y) {
    if (points.empty()) {
        return RGBAColor{0, 0, 0, 0};
    }
    if (points.size() == 1) {
        return points.front().color;
    }
    const FreeformPoint& anchor = points.front();
    // Only a strictly farther point replaces the current one, so among equally far points the
    // earliest wins.
    const FreeformPoint* far = &anchor;
    double farthest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = points[i].x - anchor.x;
        const double dy = points[i].y - anchor.y;
        const double distance = dx * dx + dy * dy;
        if (distance > farthest) {
            farthest = distance;
            far = &points[i];
        }
    }
    const double dx = far->x - anchor.x;
    const double dy = far->y - anchor.y;
    const double length = dx * dx + dy * dy;
    if (length <= kDegenerate) {
        return runningMean(points);
    }
    // Projects onto the axis so the anchor sits at 0 and the far point at 1; for anchor (0, 0) and
    // far point (1, 0), the sample (0.25, 0.7) lands at 0.25.
    const auto positionOf = [&](double px, double py) {
        return ((px - anchor.x) * dx + (py - anchor.y) * dy) / length;
    };
    std::vector<Stop> stops;
    stops.reserve(points.size());
    for (const FreeformPoint& point : points) {
        stops.push_back(Stop{positionOf(point.x, point.y), point.color});
    }
    // Stops at one position keep the order the person added their points in.
    std::ranges::stable_sort(stops, {}, &Stop::position);

    const double s = positionOf(x, y);
    // Samples before the first stop or past the last take that stop's colour flat.
    if (s <= stops.front().position) {
        return stops.front().color;
    }
    if (s >= stops.back().position) {
        return stops.back().color;
    }
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        if (s <= stops[k + 1].position) {
            const double span = stops[k + 1].position - stops[k].position;
            // Two stops at one position would divide by nearly zero, so the later stop's colour is
            // taken at once.
            if (span <= kDegenerate) {
                return stops[k + 1].color;
            }
            return mix(stops[k].color, stops[k + 1].color, (s - stops[k].position) / span);
        }
    }
    return stops.back().color;
}

RGBAColor mix(const RGBAColor& a, const RGBAColor& b, double t) {
    // Example: red at alpha 1 and blue at alpha 0 at t = 0.5 give alpha 0.5 and pure red, because
    // blue's channels are scaled by its zero alpha.
    const double alpha = a.alpha * (1 - t) + b.alpha * t;
    if (!(alpha > 0)) {
        return RGBAColor{a.red, a.green, a.blue, 0};
    }
    const auto channel = [&](double ca, double cb) {
        return (ca * a.alpha * (1 - t) + cb * b.alpha * t) / alpha;
    };
    return RGBAColor{channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), alpha};
}

std::vector<uint8_t> pixels(const std::vector<FreeformPoint>& points, PanelTheme::BlendSpread spread,
                            int side, const std::optional<RGBAColor>& base, double strength) {
    if (side <= 0) {
        return {};
    }
    const auto count = static_cast<std::size_t>(side);
    std::vector<uint8_t> bytes(count * count * Image::kBytesPerPixel, 0);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            // Row i and column j sample their cell centre, so with side 64 the first pixel reads
            // (0.5/64, 0.5/64).
            const double x = (static_cast<double>(j) + 0.5) / side;
            const double y = (static_cast<double>(i) + 0.5) / side;
            RGBAColor c{0, 0, 0, 0};
            if (!points.empty()) {
                c = spread == PanelTheme::BlendSpread::linear ? linearColor(points, x, y)
                                                              : radialColor(points, x, y);
            }
            double f = strength * c.alpha;
            // Over a base, f is the Blend's share of an opaque pixel, and setting f to 1 makes
            // alpha 255. Without a base, colour and alpha are both scaled by f, which gives
            // premultiplied bytes: strength 0.5 over pure red at alpha 1 gives (128, 0, 0, 128).
            if (base) {
                c.red = c.red * f + base->red * (1 - f);
                c.green = c.green * f + base->green * (1 - f);
                c.blue = c.blue * f + base->blue * (1 - f);
                f = 1;
            }
            uint8_t* pixel = &bytes[(i * count + j) * Image::kBytesPerPixel];
            pixel[0] = byteOf(f * c.red * kByteMaximum);
            pixel[1] = byteOf(f * c.green * kByteMaximum);
            pixel[2] = byteOf(f * c.blue * kByteMaximum);
            pixel[3] = byteOf(f * kByteMaximum);
        }
    }
    return bytes;
}

std::optional<Image> image(const std::vector<uint8_t>& pixels, int side) {
    if (side <= 0) {
        return std::nullopt;
    }
    // Images keep straight alpha: each colour byte is divided back by its pixel's alpha.
    std::vector<uint8_t> straight = pixels;
    // Stepping by whole pixels leaves any short run of trailing bytes unchanged. Example: a colour
    // byte of 64 at alpha 128 becomes lround(64 * 255 / 128) = 128.
    for (std::size_t offset = 0; offset + Image::kBytesPerPixel <= straight.size();
         offset += Image::kBytesPerPixel) {
        const double alpha = straight[offset + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            straight[offset + channel] =
                alpha > 0 ? byteOf(straight[offset + channel] * kByteMaximum / alpha) : 0;
        }
    }
    ImageResult made = Image::fromPixels(side, side, std::move(straight));
    return std::move(made.image);
}

}  // namespace ombrix::FreeformField
