/*
 * Paints named symbols as square masks. symbolMask creates a square image of the requested size,
 * scales a canvas so the 18-unit design box fills it, finds the name in the kSymbols table and
 * runs that entry's drawer, or draws a lettered placeholder when the name is absent. Every drawer
 * lays down black ink with fills and strokes, and uses cut to punch holes with a destination-out
 * blend, so the result is the symbol's coverage. hasSymbol and symbolNames read the same table,
 * and the first entry with an equal name wins.
 */
#include "sim/symbol_painter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "render/canvas.h"

namespace ombrix::SymbolPainter {

namespace {

using render::Canvas;
using render::Color;
using render::Path;
using render::Rect;
using P = render::Point;

// Symbols are drawn in a design box of this many units a side, scaled to the requested size.
constexpr double kBox = 18;
// The default stroke width, in design units, used by line and ring when no width is passed. At 16
// points it comes to 1.6 × 16/18 ≈ 1.42 points.
constexpr double kLine = 1.6;
// The only colour painted. Holes come from cut's blend mode, not from a second colour, so only
// coverage carries the shape.
const Color kInk = Color::black();

// Converts degrees to radians. Every angle in the drawers is given in degrees.
double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The point at `degrees` on the circle of radius r around c. With y pointing down, 0° is to the
// right, 90° is below the centre and 270° is above it. For example, onCircle({9,9}, 7, 270) gives
// {9, 2}.
P onCircle(P c, double r, double degrees) {
    return P{c.x + r * std::cos(radians(degrees)), c.y + r * std::sin(radians(degrees))};
}

// Appends an arc of the circle around `c` (y down, so 270° points up) from `from` to `to` degrees,
// clockwise on screen when `to` > `from`, as cubic segments of at most 90°.
void arc(Path& path, P c, double r, double from, double to, bool startFigure) {
    // Splits the sweep into at least one piece, each at most 90°, because a single cubic only
    // matches a circle well over small angles. A 240° sweep (150 to 390) gives ceil(2.67) = 3
    // pieces of 80°, and a 90° sweep gives exactly 1.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / 90.0)));
    // Signed, so a sweep with `to` < `from` steps backwards. That turns k negative, which flips
    // the tangents to match.
    const double step = (to - from) / segments;
    // The standard cubic handle length for a circular arc, as a fraction of r: 4/3 · tan(step/4).
    // For a 90° piece this is about 0.5523.
    const double k = 4.0 / 3.0 * std::tan(radians(step) / 4.0);
    P start = onCircle(c, r, from);
    // A new figure starts with a move. Otherwise a straight line joins the path's current point to
    // the arc's start, which is how bell, lock, drop and flame splice arcs between their own
    // segments.
    if (startFigure) {
        path.moveTo(start);
    } else {
        path.lineTo(start);
    }
    for (int i = 0; i < segments; ++i) {
        const double a0 = from + step * i;
        const double a1 = a0 + step;
        const P p0 = onCircle(c, r, a0);
        const P p3 = onCircle(c, r, a1);
        // Moves the first handle along the circle's tangent at a0, in the direction of increasing
        // angle: (−sin, cos) scaled by k·r.
        const P c1{p0.x - k * r * std::sin(radians(a0)), p0.y + k * r * std::cos(radians(a0))};
        // The second handle sits back along the tangent at a1 from the piece's end, so consecutive
        // pieces meet smoothly.
        const P c2{p3.x + k * r * std::sin(radians(a1)), p3.y - k * r * std::cos(radians(a1))};
        path.cubicTo(c1, c2, p3);
    }
}

// Strokes a lone arc as its own figure. arrows, antennaWaves and brain use it for open curves.
void strokeArc(Canvas& c, P centre, double r, double from, double to, double width) {
    Path path;
    arc(path, centre, r, from, to, true);
    c.strokePath(path, kInk, width);
}

// Builds a closed outline through the points in order: a move to the first, lines to the rest,
// then a close that draws the last edge back to the start.
Path polygon(std::initializer_list<P> points) {
    Path path;
    bool first = true;
    for (P p : points) {
        if (first) {
            path.moveTo(p);
            first = false;
        } else {
            path.lineTo(p);
        }
    }
    path.close();
    return path;
}

// Strokes a straight segment. It is the building block for rays, dashes, hands and the lines
// passed to cut.
void line(Canvas& c, P a, P b, double width = kLine) {
    c.strokePath(Path().moveTo(a).lineTo(b), kInk, width);
}

// Fills a disc by filling the ellipse in its bounding square. For example, a radius of 1.6 at
// {9,14.5} fills the rectangle {7.4, 12.9, 3.2, 3.2}.
void circle(Canvas& c, P center, double r) {
    c.fillEllipse(Rect{center.x - r, center.y - r, 2 * r, 2 * r}, kInk);
}

// Strokes a circle of radius r. The stroke straddles the circle, so its outer edge lies at r +
// width/2. The 7.5-unit rings with widths of 1.3–1.4 therefore reach about 8.2 units from the
// centre, just inside the 9-unit half box.
void ring(Canvas& c, P center, double r, double width = kLine) {
    c.strokeEllipse(Rect{center.x - r, center.y - r, 2 * r, 2 * r}, kInk, width);
}

// Cuts a shape out of what is drawn (the mask's holes).
template <typename Draw>
void cut(Canvas& c, Draw draw) {
    // The save and restore pair brackets the blend-mode change, so drawing after cut paints ink
    // normally again.
    c.save();
    // With destination-out, whatever draw() covers removes ink already laid down. It only affects
    // shapes painted earlier, so the order of calls in each drawer decides what gets a hole.
    c.setBlendMode(render::BlendMode::destinationOut);
    // Anything drawn here, including strokes, becomes a hole of that shape. For example, eyeSlash
    // cuts a 3.4-wide line and then paints a 1.5-wide one on the same segment.
    draw();
    c.restore();
}

void wifi(Canvas& c) {
    // The arcs' centre sits low in the box so that the upward arcs (225° to 315°, centred on 270°)
    // rise above the dot.
    const P centre{9, 14.5};
    // Each radius gives one 90° arc, so each is a single cubic piece.
    for (double r : {4.5, 8.5}) {
        Path p;
        arc(p, centre, r, 225, 315, true);
        c.strokePath(p, kInk, 1.8);
    }
    circle(c, centre, 1.6);
}

void battery(Canvas& c, double level) {
    // The body outline, the terminal nub to its right and, when charged, an inner fill.
    c.strokeRoundedRect(Rect{1.5, 5.5, 13, 7}, 2, kInk, 1.2);
    c.fillRoundedRect(Rect{15, 7.5, 1.5, 3}, 0.7, kInk);
    if (level > 0) {
        // The fill is 10·level units wide inside the 13-unit body. level 0.75 gives 7.5 units, and
        // level 0 skips the fill altogether.
        c.fillRoundedRect(Rect{3, 7, 10 * level, 4}, 1, kInk);
    }
}

// Two toggles: an outlined one with a solid knob on top, and a filled one below whose knob is cut
// out as a hole.
void controlCentre(Canvas& c) {
    c.strokeRoundedRect(Rect{2, 3, 14, 5}, 2.5, kInk, 1.3);
    circle(c, P{5.5, 5.5}, 1.6);
    c.fillRoundedRect(Rect{2, 10, 14, 5}, 2.5, kInk);
    cut(c, [&] { circle(c, P{12.5, 12.5}, 1.6); });
}

void magnifyingGlass(Canvas& c) {
    ring(c, P{7.5, 7.5}, 5, 1.8);
    line(c, P{11.2, 11.2}, P{15.5, 15.5}, 2.2);
}

void speaker(Canvas& c, int waves) {
    // The speaker body as one closed six-point outline: a rectangle joined to a flaring cone.
    c.fillPath(polygon({P{2, 7}, P{5, 7}, P{9, 3.5}, P{9, 14.5}, P{5, 11}, P{2, 11}}), kInk);
    // Wave i has radius 3.5 + 3i around the cone's tip, spanning −50° to 50°, so it opens to the
    // right. waves 0 draws the cone alone, and 3 reaches radius 9.5.
    for (int i = 0; i < waves; ++i) {
        Path p;
        arc(p, P{9, 9}, 3.5 + 3 * i, -50, 50, true);
        c.strokePath(p, kInk, 1.5);
    }
}

void moon(Canvas& c) {
    // A full disc with an offset disc cut from its upper right leaves a crescent.
    circle(c, P{9, 9}, 7);
    cut(c, [&] { circle(c, P{13, 5.5}, 6); });
}

void display(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 2.5, 15, 10}, 1.5, kInk, 1.5);
    line(c, P{9, 12.5}, P{9, 15}, 1.5);
    line(c, P{5.5, 15.5}, P{12.5, 15.5}, 1.5);
}

void bluetooth(Canvas& c) {
    Path p;
    p.moveTo(P{4.5, 5.5})
        .lineTo(P{13, 12.5})
        .lineTo(P{9, 16})
        .lineTo(P{9, 2})
        .lineTo(P{13, 5.5})
        .lineTo(P{4.5, 12.5});
    c.strokePath(p, kInk, 1.5);
}

void person(Canvas& c) {
    // Head and shoulders inside a ring. The shoulders ellipse runs to y 19, past the 18-unit box.
    ring(c, P{9, 9}, 7.5, 1.3);
    circle(c, P{9, 7}, 2.8);
    c.save();
    // The clip is the ring's own circle (radius 7.5 around {9,9}), so the shoulders end at the
    // ring instead of spilling below it. The restore after the fill removes the clip.
    c.clipToPath(Path().addEllipse(Rect{1.5, 1.5, 15, 15}));
    c.fillEllipse(Rect{3.5, 11, 11, 8}, kInk);
    c.restore();
}

// A cloud of three discs over a rounded base. Every design coordinate is scaled by s and then
// offset by (dx, dy), so callers can shrink, grow or move it.
void cloudShape(Canvas& c, double dx, double dy, double s) {
    auto at = [&](double x, double y) { return P{dx + x * s, dy + y * s}; };
    circle(c, at(6, 10), 3.5 * s);
    circle(c, at(10, 8), 4.5 * s);
    circle(c, at(13.5, 11), 3 * s);
    c.fillRoundedRect(Rect{dx + 3 * s, dy + 10 * s, 12 * s, 4.5 * s}, 2 * s, kInk);
}

// A disc with eight rays at 45° steps. Each ray starts 1.5 units outside the disc and is `rays`
// long, so sun.max's rays run from radius 5.3 to 7.8.
void sun(Canvas& c, P centre, double r, double rays) {
    circle(c, centre, r);
    for (int i = 0; i < 8; ++i) {
        line(c, onCircle(centre, r + 1.5, i * 45.0), onCircle(centre, r + 1.5 + rays, i * 45.0), 1.4);
    }
}

void cloudSun(Canvas& c) {
    // The small sun sits at the upper left, where the cloud overlaps it.
    sun(c, P{6, 6}, 2.8, 1.8);
    // Cutting a slightly larger, offset cloud (scale 1.05) before drawing a smaller one (scale
    // 0.95) leaves a clear band between cloud and sun where they overlap.
    cut(c, [&] { cloudShape(c, 1, 1.5, 1.05); });
    cloudShape(c, 2, 2.5, 0.95);
}

void bolt(Canvas& c) {
    c.fillPath(polygon({P{10.5, 1}, P{3.5, 10}, P{8.5, 10}, P{7, 17}, P{14.5, 7.5}, P{9.5, 7.5}}), kInk);
}

void bell(Canvas& c) {
    Path p;
    // The flared lip on the left, then up the left side to the dome's start.
    p.moveTo(P{3, 13.5}).lineTo(P{4.5, 11}).lineTo(P{4.5, 7.5});
    // From 180° through 270° (the top) to 360°. Without startFigure, a line joins it to {4.5,
    // 7.5}, which is exactly the arc's start point.
    arc(p, P{9, 7.5}, 4.5, 180, 360, false);
    // Down the right side and out to the lip. close draws the flat bottom edge.
    p.lineTo(P{13.5, 11}).lineTo(P{15, 13.5}).close();
    c.fillPath(p, kInk);
    circle(c, P{9, 15.2}, 1.6);
    circle(c, P{9, 2.5}, 1);
}

void musicNote(Canvas& c) {
    c.fillEllipse(Rect{2.5, 11.5, 5.5, 4.5}, kInk);
    c.fillEllipse(Rect{10, 10, 5.5, 4.5}, kInk);
    // The stem and beam as one eight-point outline: two stems joined by a slanted beam at the top.
    c.fillPath(polygon({P{6.5, 13.5}, P{6.5, 3.5}, P{15.5, 1.5}, P{15.5, 12}, P{14, 12}, P{14, 5}, P{8, 6.3},
                        P{8, 13.5}}),
               kInk);
}

void calendar(Canvas& c) {
    c.strokeRoundedRect(Rect{2, 3, 14, 13}, 2, kInk, 1.4);
    // The filled header band at the top of the outlined page.
    c.fillRect(Rect{2, 3.5, 14, 3.5}, kInk);
    // Six day cells in two rows of three, 3.5 units apart across and 3.2 apart down.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            c.fillRect(Rect{4.5 + col * 3.5, 9 + row * 3.2, 2, 1.8}, kInk);
        }
    }
}

void clockFace(Canvas& c) {
    ring(c, P{9, 9}, 7, 1.5);
    // The hour hand points up. The next line's minute hand points down to the right.
    line(c, P{9, 9}, P{9, 4.5}, 1.5);
    line(c, P{9, 9}, P{12, 10.5}, 1.5);
}

void lock(Canvas& c) {
    Path shackle;
    shackle.moveTo(P{5.5, 8.5});
    // Starts at {5.5, 6}, a line up from {5.5, 8.5}, and bows over the top to {12.5, 6} before the
    // next line runs back down. The body is filled after the stroke, so it covers the shackle's
    // feet.
    arc(shackle, P{9, 6}, 3.5, 180, 360, false);
    shackle.lineTo(P{12.5, 8.5});
    c.strokePath(shackle, kInk, 1.7);
    c.fillRoundedRect(Rect{3.5, 8, 11, 8.5}, 1.5, kInk);
}

void eyeSlash(Canvas& c) {
    Path eye;
    // An almond outline from two quadratic curves, one bulging up and one bulging down.
    eye.moveTo(P{1.5, 9}).quadTo(P{9, 1}, P{16.5, 9}).quadTo(P{9, 17}, P{1.5, 9}).close();
    c.strokePath(eye, kInk, 1.4);
    circle(c, P{9, 9}, 2.5);
    // A wide gap is cut along the slash, then a narrower slash is painted in it, leaving a thin
    // clear margin on both sides of the line.
    cut(c, [&] { line(c, P{3, 2}, P{15, 16}, 3.4); });
    line(c, P{3, 2}, P{15, 16}, 1.5);
}

void play(Canvas& c) {
    c.fillPath(polygon({P{4.5, 2.5}, P{15, 9}, P{4.5, 15.5}}), kInk);
}

void waveform(Canvas& c) {
    // Bar heights for the six bars, each bar centred on y 9.
    const double heights[] = {4, 9, 14, 7, 11, 5};
    for (int i = 0; i < 6; ++i) {
        const double h = heights[i];
        c.fillRoundedRect(Rect{2 + i * 2.5, 9 - h / 2, 1.6, h}, 0.8, kInk);
    }
}

enum class Pointing { down, up, left, right };

void chevron(Canvas& c, Pointing to) {
    // Each direction is the same three-point open stroke, rotated by swapping or mirroring
    // coordinates. The switch covers all four enumerators.
    Path p;
    switch (to) {
        case Pointing::down:
            p.moveTo(P{3.5, 6.5}).lineTo(P{9, 12}).lineTo(P{14.5, 6.5});
            break;
        case Pointing::up:
            p.moveTo(P{3.5, 12}).lineTo(P{9, 6.5}).lineTo(P{14.5, 12});
            break;
        case Pointing::left:
            p.moveTo(P{12, 3.5}).lineTo(P{6.5, 9}).lineTo(P{12, 14.5});
            break;
        case Pointing::right:
            p.moveTo(P{6.5, 3.5}).lineTo(P{12, 9}).lineTo(P{6.5, 14.5});
            break;
    }
    c.strokePath(p, kInk, 2);
}

void plus(Canvas& c) {
    line(c, P{9, 3}, P{9, 15}, 2);
    line(c, P{3, 9}, P{15, 9}, 2);
}

// Fills the polygon of `vertices` corners around `centre` from `startDegrees` on, its corners alternating
// between the radii `even` and `odd` (the same for a regular polygon).
void radialPolygon(Canvas& c, P centre, int vertices, double startDegrees, double even, double odd) {
    Path p;
    // Corner i sits at startDegrees + i·360/vertices. Even-indexed corners use `even`, odd ones
    // use `odd`.
    for (int i = 0; i < vertices; ++i) {
        const P point = onCircle(centre, i % 2 == 0 ? even : odd, startDegrees + i * 360.0 / vertices);
        if (i == 0) {
            p.moveTo(point);
        } else {
            p.lineTo(point);
        }
    }
    p.close();
    c.fillPath(p, kInk);
}

void star(Canvas& c) {
    // Ten corners alternating radius 8 and 3.4 give five points. Starting at −90° puts the first
    // point straight up, and the centre is shifted 0.8 down to balance the shape in the box.
    radialPolygon(c, P{9, 9.8}, 10, -90, 8, 3.4);
}

void heart(Canvas& c) {
    Path p;
    p.moveTo(P{9, 16});
    // The left lobe: down to the point at {9,16}, round the left top, then into the dip at {9,
    // 5.5}.
    p.cubicTo(P{1, 10.5}, P{1, 3}, P{5.5, 3}).cubicTo(P{7.5, 3}, P{8.5, 4.5}, P{9, 5.5});
    // The right lobe mirrors the left about x 9 and returns to the point.
    p.cubicTo(P{9.5, 4.5}, P{10.5, 3}, P{12.5, 3}).cubicTo(P{17, 3}, P{17, 10.5}, P{9, 16}).close();
    c.fillPath(p, kInk);
}

void cpu(Canvas& c) {
    c.strokeRoundedRect(Rect{4, 4, 10, 10}, 1.5, kInk, 1.4);
    c.fillRect(Rect{6.5, 6.5, 5, 5}, kInk);
    // Three pins on each side at 6, 9 and 12, each running 3 units from the box edge to the chip
    // outline.
    for (int i = 0; i < 3; ++i) {
        const double at = 6 + i * 3;
        line(c, P{at, 1}, P{at, 4}, 1.1);
        line(c, P{at, 14}, P{at, 17}, 1.1);
        line(c, P{1, at}, P{4, at}, 1.1);
        line(c, P{14, at}, P{17, at}, 1.1);
    }
}

void timer(Canvas& c) {
    ring(c, P{9, 10}, 6.5, 1.5);
    line(c, P{9, 10}, P{9, 6}, 1.6);
    // The button bar on top, with a short stem under it that joins it to the ring.
    c.fillRect(Rect{7, 1.5, 4, 1.6}, kInk);
    line(c, P{9, 3}, P{9, 3.6}, 1.4);
}

void checkmark(Canvas& c) {
    c.strokePath(Path().moveTo(P{3, 9.5}).lineTo(P{7, 13.5}).lineTo(P{15, 4.5}), kInk, 2.5);
}

void checkmarkCircle(Canvas& c) {
    circle(c, P{9, 9}, 8);
    // The tick is stroked inside cut, so it is a clear line through the filled disc rather than
    // ink.
    cut(c, [&] { c.strokePath(Path().moveTo(P{5, 9.5}).lineTo(P{8, 12.5}).lineTo(P{13, 6}), kInk, 2); });
}

void exclamationTriangle(Canvas& c) {
    // Triangle body first, then the bar and dot are cut as holes. The reversed order would lose
    // them.
    c.fillPath(polygon({P{9, 1.5}, P{17, 16}, P{1, 16}}), kInk);
    cut(c, [&] {
        c.fillRoundedRect(Rect{8.1, 6, 1.8, 5.5}, 0.9, kInk);
        circle(c, P{9, 13.6}, 1.1);
    });
}

void exclamationCircle(Canvas& c) {
    circle(c, P{9, 9}, 8);
    cut(c, [&] {
        c.fillRoundedRect(Rect{8.1, 4, 1.8, 6.5}, 0.9, kInk);
        circle(c, P{9, 13}, 1.1);
    });
}

void infoCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    // The stem sits below the dot. It is painted, not cut, because the circle is only a ring.
    c.fillRect(Rect{8.2, 8, 1.6, 5.5}, kInk);
    circle(c, P{9, 5.5}, 1.1);
}

void menubarRectangle(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 3, 15, 12}, 2, kInk, 1.4);
    // Like the calendar, the outline with a solid band along its top: the menu bar.
    c.fillRect(Rect{1.5, 3.5, 15, 3}, kInk);
}

void rectangles(Canvas& c) {
    // The back rectangle is outlined first. The cut then clears the area where the front rectangle
    // goes, so its edges hide the back one, and the front one is outlined in that cleared space.
    c.strokeRoundedRect(Rect{5, 2.5, 11, 8}, 1.5, kInk, 1.4);
    cut(c, [&] { c.fillRect(Rect{1, 6.5, 12, 10}, kInk); });
    c.strokeRoundedRect(Rect{2, 7.5, 11, 8}, 1.5, kInk, 1.4);
}

void link(Canvas& c) {
    // Two overlapping rounded outlines, overlapping 3 units from x 7.5 to 10.5, read as chain
    // links.
    c.strokeRoundedRect(Rect{1.5, 6, 9, 6}, 3, kInk, 1.6);
    c.strokeRoundedRect(Rect{7.5, 6, 9, 6}, 3, kInk, 1.6);
}

void gear(Canvas& c) {
    for (int i = 0; i < 8; ++i) {
        c.save();
        // Each tooth is computed around the origin and rotated by hand. The translate moves that
        // origin to the box centre, and the restore undoes it before the next tooth.
        c.translate(9, 9);
        const double a = radians(i * 45.0);
        Path tooth;
        const double w = 1.6;
        // An upright tooth from radius 5 to 8, 3.2 units wide. Its inner part is buried in the
        // radius-6 body drawn after the loop.
        const P corners[4] = {{-w, -8}, {w, -8}, {w, -5}, {-w, -5}};
        for (int k = 0; k < 4; ++k) {
            // Rotation by a: (x·cos − y·sin, x·sin + y·cos). With a = 90°, the corner {−1.6, −8}
            // goes to {8, −1.6}.
            const P q{corners[k].x * std::cos(a) - corners[k].y * std::sin(a),
                      corners[k].x * std::sin(a) + corners[k].y * std::cos(a)};
            if (k == 0) {
                tooth.moveTo(q);
            } else {
                tooth.lineTo(q);
            }
        }
        tooth.close();
        c.fillPath(tooth, kInk);
        c.restore();
    }
    circle(c, P{9, 9}, 6);
    // The axle hole, cut after the body so that it goes through it.
    cut(c, [&] { circle(c, P{9, 9}, 2.5); });
}

void doc(Canvas& c) {
    // A page with its upper right corner cut off diagonally, from {11,1.5} to {14.5,5}.
    c.fillPath(polygon({P{3.5, 1.5}, P{11, 1.5}, P{14.5, 5}, P{14.5, 16.5}, P{3.5, 16.5}}), kInk);
    cut(c, [&] {
        // Three text lines cut out 2.6 units apart, starting at y 8.
        for (int i = 0; i < 3; ++i) {
            c.fillRect(Rect{5.5, 8 + i * 2.6, 7, 1.2}, kInk);
        }
    });
}

void folder(Canvas& c) {
    // A folder as one outline: its tab steps up from the left, then the body.
    c.fillPath(polygon({P{1.5, 4}, P{7, 4}, P{8.5, 5.5}, P{16.5, 5.5}, P{16.5, 15}, P{1.5, 15}}), kInk);
}

void globe(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.3);
    // A meridian ellipse, then an equator line and a vertical line across the ring.
    c.strokeEllipse(Rect{5.5, 1.5, 7, 15}, kInk, 1.1);
    line(c, P{1.5, 9}, P{16.5, 9}, 1.1);
    line(c, P{9, 1.5}, P{9, 16.5}, 1.1);
}

void drop(Canvas& c) {
    Path p;
    p.moveTo(P{9, 1.5});
    // The right side curves from the tip out to {14.5, 11.5}, which is where the arc below begins
    // (radius 5.5 at 0° around {9, 11.5}).
    p.cubicTo(P{11, 5}, P{14.5, 8.5}, P{14.5, 11.5});
    // 0° through 90° (the bottom) to 180° makes the round base. It ends at {3.5, 11.5}, where the
    // left curve starts back to the tip.
    arc(p, P{9, 11.5}, 5.5, 0, 180, false);
    p.cubicTo(P{3.5, 8.5}, P{7, 5}, P{9, 1.5}).close();
    c.fillPath(p, kInk);
}

void leaf(Canvas& c) {
    Path p;
    // The blade is two cubics between the stem end at the lower left and the tip at the upper
    // right, which bow to opposite sides.
    p.moveTo(P{2.5, 15.5})
        .cubicTo(P{2.5, 5}, P{8, 2}, P{16, 2})
        .cubicTo(P{16, 10}, P{12, 15.5}, P{2.5, 15.5})
        .close();
    c.fillPath(p, kInk);
    // The vein is cut as a thin clear line.
    cut(c, [&] { line(c, P{4, 14}, P{12, 6}, 1.1); });
}

void flame(Canvas& c) {
    Path p;
    p.moveTo(P{9, 1});
    p.cubicTo(P{10, 5}, P{15, 7}, P{15, 11.5});
    // The round base from {15,11.5} under to {3,11.5}. The two cubics after it climb the left side
    // with an inner notch back to the tip.
    arc(p, P{9, 11.5}, 6, 0, 180, false);
    p.cubicTo(P{3, 8.5}, P{6, 7.5}, P{6.5, 5}).cubicTo(P{8, 6.5}, P{8.5, 4}, P{9, 1}).close();
    c.fillPath(p, kInk);
}

void headphones(Canvas& c) {
    Path band;
    // The band: 180° through 270° to 360°, so it arches over the top. The ear cups hang from its
    // ends at y 10.
    arc(band, P{9, 10}, 6.5, 180, 360, true);
    c.strokePath(band, kInk, 1.6);
    c.fillRoundedRect(Rect{1.5, 10, 3.5, 6}, 1.2, kInk);
    c.fillRoundedRect(Rect{13, 10, 3.5, 6}, 1.2, kInk);
}

void mic(Canvas& c) {
    c.fillRoundedRect(Rect{6.5, 1.5, 5, 9}, 2.5, kInk);
    Path cup;
    // The cradle: 0° through 90° to 180°, a U under the capsule. The stem runs down from its
    // lowest point (y 13).
    arc(cup, P{9, 8}, 5, 0, 180, true);
    c.strokePath(cup, kInk, 1.3);
    line(c, P{9, 13}, P{9, 16.5}, 1.3);
}

void video(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5, 10.5, 8}, 2, kInk);
    // The lens housing is a trapezoid to the right of the body.
    c.fillPath(polygon({P{12.5, 8}, P{16.5, 5.5}, P{16.5, 12.5}, P{12.5, 10}}), kInk);
}

void camera(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5, 15, 10.5}, 2, kInk);
    c.fillRect(Rect{6, 3, 6, 3}, kInk);
    // The lens ring is cut and then a smaller disc is painted in it, leaving a clear band of 3.2 −
    // 1.8 = 1.4 units.
    cut(c, [&] { circle(c, P{9, 10}, 3.2); });
    circle(c, P{9, 10}, 1.8);
}

void keyboard(Canvas& c) {
    c.strokeRoundedRect(Rect{1, 4.5, 16, 9}, 1.5, kInk, 1.3);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Ten keys in two rows of five, then a space bar below them.
            c.fillRect(Rect{3 + col * 2.6, 6.5 + row * 2.4, 1.6, 1.4}, kInk);
        }
    }
    c.fillRect(Rect{5.5, 11, 7, 1.2}, kInk);
}

void hourglass(Canvas& c) {
    // Both bulbs and the waist as one ten-point outline that narrows to x 8–10 at y 9.
    c.fillPath(polygon({P{4, 2}, P{14, 2}, P{14, 3}, P{10, 9}, P{14, 15}, P{14, 16}, P{4, 16}, P{4, 15},
                        P{8, 9}, P{4, 3}}),
               kInk);
}

void chart(Canvas& c) {
    const double heights[] = {5, 10, 7, 13};
    for (int i = 0; i < 4; ++i) {
        // Bars stand on y 16: each bar's top is 16 − height.
        c.fillRect(Rect{2 + i * 3.8, 16 - heights[i], 2.6, heights[i]}, kInk);
    }
}

void tray(Canvas& c) {
    // The tray as one outline with a dip in its rim. The strokes after it draw the slanted sides
    // and the top of the tray.
    c.fillPath(polygon({P{1.5, 9}, P{5.5, 9}, P{6.5, 11.5}, P{11.5, 11.5}, P{12.5, 9}, P{16.5, 9},
                        P{16.5, 15.5}, P{1.5, 15.5}}),
               kInk);
    c.strokePath(Path().moveTo(P{2, 9}).lineTo(P{4.5, 3}).lineTo(P{13.5, 3}).lineTo(P{16, 9}), kInk, 1.3);
}

void paperplane(Canvas& c) {
    // Four points: the tail at the left, the nose at the upper right, the lower wing tip and a
    // notch towards the centre.
    c.fillPath(polygon({P{1.5, 8}, P{16.5, 2}, P{11, 16.5}, P{8.5, 10}}), kInk);
}

void cup(Canvas& c) {
    // The cup is a trapezoid, with a ring for a handle at its right and a flat saucer below.
    c.fillPath(polygon({P{2.5, 6}, P{13, 6}, P{12, 13}, P{3.5, 13}}), kInk);
    ring(c, P{13.5, 8.5}, 2, 1.3);
    c.fillRoundedRect(Rect{1, 14, 14, 1.6}, 0.8, kInk);
}

void thermometer(Canvas& c) {
    // The tube outline, the bulb at its foot, and the mercury column reaching from the tube into
    // the bulb.
    c.strokeRoundedRect(Rect{7, 1.5, 4, 11}, 2, kInk, 1.3);
    circle(c, P{9, 13.5}, 3);
    c.fillRect(Rect{8.3, 6, 1.4, 7}, kInk);
}

void arrows(Canvas& c) {
    // Two arcs on one circle, one from 200° to 340° across the top and one from 20° to 160° across
    // the bottom, with 40° gaps at the sides where the arrowheads sit.
    strokeArc(c, P{9, 9}, 6, 200, 340, 1.6);
    strokeArc(c, P{9, 9}, 6, 20, 160, 1.6);
    // The arrowheads are drawn as filled triangles at the upper right and lower left, one at an
    // end of each arc.
    c.fillPath(polygon({P{15.5, 3}, P{16, 8.5}, P{11, 7}}), kInk);
    c.fillPath(polygon({P{2.5, 15}, P{2, 9.5}, P{7, 11}}), kInk);
}

void externalDrive(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 5.5, 15, 7}, 2, kInk, 1.4);
    // The drive's activity light, painted inside the outline.
    circle(c, P{13.5, 9}, 1);
}

void pencil(Canvas& c) {
    // A pencil as one outline running from the top right down to the point at the lower left.
    c.fillPath(polygon({P{12.5, 2}, P{16, 5.5}, P{6, 15.5}, P{2, 16}, P{2.5, 12}}), kInk);
}

void dollarCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.3);
    Path s;
    // The S as three chained cubics, each ending where the next begins.
    s.moveTo(P{11.5, 6})
        .cubicTo(P{10, 4.5}, P{6, 4.8}, P{6.5, 7.2})
        .cubicTo(P{7, 9}, P{11.5, 8.5}, P{11.5, 11})
        .cubicTo(P{11.5, 13.5}, P{7.5, 13.5}, P{6, 12});
    c.strokePath(s, kInk, 1.4);
    line(c, P{9, 3.5}, P{9, 14.5}, 1.2);
}

void umbrella(Canvas& c) {
    Path canopy;
    // The top half (180° through 270° to 360°). close draws the chord, so the fill makes a half
    // disc.
    arc(canopy, P{9, 9}, 7.5, 180, 360, true);
    canopy.close();
    c.fillPath(canopy, kInk);
    Path handle;
    handle.moveTo(P{9, 9}).lineTo(P{9, 14.5});
    // A circle of radius 1.5 around {7.5, 14.5} starts at 0°, which is {9, 14.5}, the shaft's end.
    // Going through 90° (down) to 180° makes the hook curve down and back to the left.
    arc(handle, P{7.5, 14.5}, 1.5, 0, 180, false);
    c.strokePath(handle, kInk, 1.4);
}

void network(Canvas& c) {
    // Three nodes in a triangle, with three lines between them whose ends stop short of the rings.
    ring(c, P{9, 3.5}, 2, 1.3);
    ring(c, P{3.5, 14}, 2, 1.3);
    ring(c, P{14.5, 14}, 2, 1.3);
    line(c, P{8, 5.3}, P{4.5, 12.2}, 1.3);
    line(c, P{10, 5.3}, P{13.5, 12.2}, 1.3);
    line(c, P{5.5, 14}, P{12.5, 14}, 1.3);
}

void commandKey(Canvas& c) {
    // Four loops at the corners around a square centre.
    for (P corner : {P{5, 5}, P{13, 5}, P{5, 13}, P{13, 13}}) {
        ring(c, corner, 2, 1.3);
    }
    c.strokeRect(Rect{7, 7, 4, 4}, kInk, 1.3);
}

void clipboard(Canvas& c) {
    c.strokeRoundedRect(Rect{3, 3, 12, 14}, 1.5, kInk, 1.4);
    // The clip is drawn over the board's top edge, then three text bars are drawn below it.
    c.fillRoundedRect(Rect{6, 1.5, 6, 3.5}, 1, kInk);
    for (int i = 0; i < 3; ++i) {
        c.fillRect(Rect{5.5, 7.5 + i * 2.6, 7, 1.2}, kInk);
    }
}

void shield(Canvas& c) {
    Path p;
    // The shield: flat shoulders from the top point, then two cubics that meet at the bottom point
    // {9,17}.
    p.moveTo(P{9, 1})
        .lineTo(P{16, 3.5})
        .cubicTo(P{16, 10}, P{13.5, 14.5}, P{9, 17})
        .cubicTo(P{4.5, 14.5}, P{2, 10}, P{2, 3.5})
        .close();
    c.fillPath(p, kInk);
    // A padlock is cut into the shield: a body block and a small shackle arc over it.
    cut(c, [&] {
        c.fillRoundedRect(Rect{6.2, 8, 5.6, 4.5}, 0.8, kInk);
        Path shackle;
        // Half circle from 180° to 360° around {9,8}, standing on the body's top edge at y 8.
        arc(shackle, P{9, 8}, 1.8, 180, 360, true);
        c.strokePath(shackle, kInk, 1.1);
    });
}

void memoryChip(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5, 15, 7}, 1, kInk);
    for (int i = 0; i < 6; ++i) {
        // Six contact legs 2.4 units apart along the bottom edge.
        c.fillRect(Rect{2.6 + i * 2.4, 12.5, 1.2, 2.5}, kInk);
    }
    cut(c, [&] {
        // Three windows are cut out of the chip body.
        for (int i = 0; i < 3; ++i) {
            c.fillRect(Rect{3.5 + i * 4, 7, 2.5, 3}, kInk);
        }
    });
}

void eye(Canvas& c) {
    Path outline;
    // The same almond outline as eyeSlash, with a larger pupil and no slash.
    outline.moveTo(P{1.5, 9}).quadTo(P{9, 1}, P{16.5, 9}).quadTo(P{9, 17}, P{1.5, 9}).close();
    c.strokePath(outline, kInk, 1.4);
    circle(c, P{9, 9}, 3);
}

void fan(Canvas& c) {
    for (int i = 0; i < 3; ++i) {
        c.save();
        c.translate(9, 9);
        // The blades are 120° apart. Each is built around the origin and rotated, as in gear.
        const double a = radians(i * 120.0);
        Path blade;
        // Rotates a design point by a about the origin, which the translate has moved to the box
        // centre.
        auto rot = [&](double x, double y) {
            return P{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
        };
        // Each blade is a teardrop of two cubics that leaves and returns to {0, −1.5} near the
        // hub.
        blade.moveTo(rot(0, -1.5))
            .cubicTo(rot(-4.5, -4), rot(-2, -8.5), rot(1.5, -8))
            .cubicTo(rot(3.5, -6), rot(2.5, -3), rot(0, -1.5))
            .close();
        c.fillPath(blade, kInk);
        c.restore();
    }
    // The hub is painted last, over the blades' inner ends.
    circle(c, P{9, 9}, 1.8);
}

void lightbulb(Canvas& c) {
    Path bulb;
    // From 150° up through 270° to 390° (that is, 30°): a 240° globe open at the bottom, in 3
    // pieces of 80°. The lines then narrow it to the neck, and close returns to {4.24, 9.75}.
    arc(bulb, P{9, 7}, 5.5, 150, 390, true);
    bulb.lineTo(P{11.5, 12.5}).lineTo(P{6.5, 12.5}).close();
    c.strokePath(bulb, kInk, 1.4);
    // Two base bands below the globe, the lower one narrower.
    c.fillRect(Rect{6.5, 13.5, 5, 1.3}, kInk);
    c.fillRect(Rect{7, 15.5, 4, 1.3}, kInk);
}

// Shapes of the curated symbols the person may pick for a panel picture.

void filledPolygon(Canvas& c, std::initializer_list<P> points) {
    // Fills a closed polygon in ink. Used by the symbols that are a single solid shape.
    c.fillPath(polygon(points), kInk);
}

// An outlined speech bubble with a filled tail. The tail hangs below the bottom edge near the left
// or right corner.
void bubble(Canvas& c, Rect body, bool tailLeft) {
    c.strokeRoundedRect(body, 3, kInk, 1.4);
    // The tail is centred 3 units in from the chosen corner.
    const double tailX = tailLeft ? body.minX() + 3 : body.maxX() - 3;
    const double bottom = body.maxY();
    // The tail's base sits 0.5 above the bottom edge, so it overlaps the outline stroke, and its
    // tip points 2.5 outward and 3 down.
    filledPolygon(c, {P{tailX - 1.5, bottom - 0.5}, P{tailX + 1.5, bottom - 0.5},
                      P{tailLeft ? tailX - 2.5 : tailX + 2.5, bottom + 3}});
}

void envelope(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 4, 15, 10.5}, 1.5, kInk, 1.4);
    // The flap: a V from the top corners down to the centre at y 10.
    c.strokePath(Path().moveTo(P{2, 4.8}).lineTo(P{9, 10}).lineTo(P{16, 4.8}), kInk, 1.4);
}

void trash(Canvas& c) {
    c.fillRect(Rect{2.5, 3.5, 13, 1.6}, kInk);
    c.fillRect(Rect{7, 1.5, 4, 2}, kInk);
    // The can's sides taper outward to the lid. The lid and handle are the two filled bars above.
    c.strokePath(Path().moveTo(P{4, 5.5}).lineTo(P{5, 16.5}).lineTo(P{13, 16.5}).lineTo(P{14, 5.5}), kInk,
                 1.4);
}

void house(Canvas& c) {
    // The roof and body as one outline. The eaves stick out to x 1 and 17, past the walls at x 3
    // and 15.
    filledPolygon(c, {P{9, 1.5}, P{17, 8.5}, P{15, 8.5}, P{15, 16.5}, P{3, 16.5}, P{3, 8.5}, P{1, 8.5}});
    // The door is cut into the body.
    cut(c, [&] { c.fillRect(Rect{7.3, 11, 3.4, 5.5}, kInk); });
}

void power(Canvas& c) {
    Path p;
    // From −60° through 90° (the bottom) to 240°: a 300° sweep in 4 pieces of 75°. It leaves a 60°
    // gap centred on 270° (the top), where the stem crosses.
    arc(p, P{9, 10}, 6.5, -60, 240, true);
    c.strokePath(p, kInk, 1.7);
    line(c, P{9, 1.5}, P{9, 9}, 1.7);
}

void checkmarkRing(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    // The tick is painted, not cut, because the circle is only a ring. checkmarkCircle fills the
    // disc and cuts the tick instead.
    c.strokePath(Path().moveTo(P{5.5, 9.5}).lineTo(P{8, 12}).lineTo(P{12.5, 6.5}), kInk, 1.6);
}

void recordCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    // A solid disc inside a ring.
    circle(c, P{9, 9}, 4);
}

void arrowDownCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    line(c, P{9, 4.5}, P{9, 13}, 1.5);
    // The arrowhead is an open chevron ending at the shaft's tip {9, 13}.
    c.strokePath(Path().moveTo(P{5.5, 9.5}).lineTo(P{9, 13}).lineTo(P{12.5, 9.5}), kInk, 1.5);
}

void photo(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 3, 15, 12}, 2, kInk, 1.4);
    circle(c, P{6, 7}, 1.6);
    // Mountains as a five-point polygon along the frame's lower edge, under a sun dot.
    filledPolygon(c, {P{2.5, 14}, P{7, 9}, P{10, 12}, P{12, 10}, P{15.5, 14}});
}

void splitRectangle(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 3.5, 15, 11}, 2, kInk, 1.4);
    // A divider down the middle splits the frame into two panes.
    line(c, P{9, 3.5}, P{9, 14.5}, 1.4);
}

void halfFilledCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    Path half;
    // From 90° (bottom) through 180° to 270° (top): the left semicircle. close draws the vertical
    // diameter, so the fill covers the left half.
    arc(half, P{9, 9}, 7.5, 90, 270, true);
    half.close();
    c.fillPath(half, kInk);
}

void key(Canvas& c) {
    // A bow ring with a shaft to the right and two teeth hanging down, 3 and 2.5 units long.
    ring(c, P{5.5, 9}, 3.5, 1.6);
    line(c, P{9, 9}, P{16.5, 9}, 1.6);
    line(c, P{14.5, 9}, P{14.5, 12}, 1.6);
    line(c, P{12, 9}, P{12, 11.5}, 1.6);
}

void snowflake(Canvas& c) {
    for (int i = 0; i < 3; ++i) {
        // Three diameters 60° apart give six arms. Each line joins opposite points on the
        // radius-7.5 circle.
        line(c, onCircle(P{9, 9}, 7.5, 90 + i * 60.0), onCircle(P{9, 9}, 7.5, 270 + i * 60.0), 1.4);
    }
}

void cloudRain(Canvas& c) {
    // The cloud is moved 3 units up to make room for three slanted drops below it.
    cloudShape(c, 0, -3, 1);
    for (double x : {5.0, 9.0, 13.0}) {
        line(c, P{x, 13.5}, P{x - 1, 16.5}, 1.3);
    }
}

void sparkle(Canvas& c, P centre, double r) {
    // An eight-corner radialPolygon gives a four-point star: radius r on the even corners and
    // 0.35·r between them.
    radialPolygon(c, centre, 8, -90, r, r * 0.35);
}

void sparkles(Canvas& c) {
    // A large sparkle at the lower left and a small one at the upper right.
    sparkle(c, P{7.5, 10}, 6.5);
    sparkle(c, P{14, 4}, 3);
}

void book(Canvas& c) {
    // Each page is an open stroke from the spine's top, out to the side and back to the spine's
    // foot. The pages mirror each other about x 9.
    c.strokePath(Path().moveTo(P{9, 4.5}).lineTo(P{1.5, 3}).lineTo(P{1.5, 14.5}).lineTo(P{9, 16}), kInk, 1.4);
    c.strokePath(Path().moveTo(P{9, 4.5}).lineTo(P{16.5, 3}).lineTo(P{16.5, 14.5}).lineTo(P{9, 16}), kInk,
                 1.4);
    line(c, P{9, 4.5}, P{9, 16}, 1.2);
}

void briefcase(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5.5, 15, 10.5}, 1.5, kInk);
    // The handle is outlined above the solid body.
    c.strokeRoundedRect(Rect{6, 2.5, 6, 3.5}, 1, kInk, 1.4);
}

void printer(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 6, 15, 7}, 1.5, kInk);
    // The paper feeding in at the top is outlined above the solid body.
    c.strokeRect(Rect{5, 2, 8, 4}, kInk, 1.2);
    // A window is cut in the body's lower part, and the printed sheet is outlined inside it.
    cut(c, [&] { c.fillRect(Rect{4.5, 11, 9, 6}, kInk); });
    c.strokeRect(Rect{5, 11.5, 8, 5}, kInk, 1.2);
}

void sliders(Canvas& c) {
    for (int i = 0; i < 3; ++i) {
        // Three tracks 5 units apart. The middle knob sits at x 12 and the others at x 6.
        const double y = 4 + i * 5;
        line(c, P{1.5, y}, P{16.5, y}, 1.3);
        circle(c, P{i == 1 ? 12.0 : 6.0, y}, 2);
    }
}

void playPause(Canvas& c) {
    filledPolygon(c, {P{1.5, 4}, P{9, 9}, P{1.5, 14}});
    c.fillRect(Rect{11, 4, 2, 10}, kInk);
    c.fillRect(Rect{14.5, 4, 2, 10}, kInk);
}

void viewfinder(Canvas& c) {
    for (P corner : {P{1.5, 1.5}, P{16.5, 1.5}, P{1.5, 16.5}, P{16.5, 16.5}}) {
        // Each corner's arms point inward: +4 from a left or top corner, −4 from a right or bottom
        // one.
        const double dx = corner.x < 9 ? 4 : -4;
        const double dy = corner.y < 9 ? 4 : -4;
        c.strokePath(
            Path().moveTo(P{corner.x + dx, corner.y}).lineTo(corner).lineTo(P{corner.x, corner.y + dy}), kInk,
            1.4);
    }
    c.fillRoundedRect(Rect{4.5, 6, 9, 6.5}, 1.2, kInk);
}

void faceSmiling(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    circle(c, P{6.5, 7}, 1.1);
    circle(c, P{11.5, 7}, 1.1);
    Path smile;
    arc(smile, P{9, 9.5}, 4, 20, 160, true);
    c.strokePath(smile, kInk, 1.3);
}

// The Accessibility settings' figure: a person with open arms in a ring.
void accessibilityFigure(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.3);
    circle(c, P{9, 5}, 1.4);
    line(c, P{4.8, 7.4}, P{13.2, 7.4}, 1.4);
    line(c, P{9, 7.4}, P{9, 10.5}, 1.6);
    c.strokePath(Path().moveTo(P{6.5, 14}).lineTo(P{9, 10.5}).lineTo(P{11.5, 14}), kInk, 1.4);
}

// A dashed screen outline with a record badge at its lower right.
void dashedRectangleRecord(Canvas& c) {
    const double dash = 2;
    // Dashes of 2 with gaps of 2 while a dash still ends by x 15: x = 2, 6 and 10 (14 + 2 would
    // pass 15).
    for (double x = 2; x + dash <= 15; x += 2 * dash) {
        line(c, P{x, 3}, P{x + dash, 3}, 1.3);
    }
    // Only y = 5 passes (5 + 2 ≤ 10, but 9 + 2 > 10), so each side edge gets one dash.
    for (double y = 5; y + dash <= 10; y += 2 * dash) {
        line(c, P{1.5, y}, P{1.5, y + dash}, 1.3);
        line(c, P{15.5, y}, P{15.5, y + dash}, 1.3);
    }
    // The bottom edge stops at x 9 (dashes at 2 and 6) to leave room for the badge.
    for (double x = 2; x + dash <= 9; x += 2 * dash) {
        line(c, P{x, 13}, P{x + dash, 13}, 1.3);
    }
    // The record badge at the lower right: a ring around a solid dot.
    ring(c, P{13.5, 13.5}, 3.6, 1.2);
    circle(c, P{13.5, 13.5}, 2);
}

// A hand whose index finger points up and to the left.
void handPointingUpLeft(Canvas& c) {
    // The pointing finger from the fist towards the upper left, with a round tip.
    line(c, P{10, 10}, P{4, 4}, 2.6);
    circle(c, P{4, 4}, 1.3);
    c.strokeRoundedRect(Rect{8.5, 8.5, 7.5, 7.5}, 2.5, kInk, 1.4);
}

// The stacked up and down chevrons of a pop-up button.
void upDownChevrons(Canvas& c) {
    // Two open chevrons, one pointing up above one pointing down.
    c.strokePath(Path().moveTo(P{5.5, 7}).lineTo(P{9, 3.5}).lineTo(P{12.5, 7}), kInk, 1.8);
    c.strokePath(Path().moveTo(P{5.5, 11}).lineTo(P{9, 14.5}).lineTo(P{12.5, 11}), kInk, 1.8);
}

// Nine small squares in three rows.
void squareGrid(Canvas& c) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The cells step by 5.5 and are 4 wide, so a 1.5-unit gap separates neighbours.
            c.strokeRoundedRect(Rect{1.5 + col * 5.5, 1.5 + row * 5.5, 4, 4}, 1, kInk, 1.2);
        }
    }
}

// An app's rounded square with a badge dot at its upper right.
void appBadge(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 3.5, 13, 13}, 3.5, kInk, 1.4);
    // The cut leaves a clear 1.5-unit band around the badge dot, breaking the rounded square's
    // outline where the dot overlaps it.
    cut(c, [&] { circle(c, P{13.5, 4.5}, 4.5); });
    circle(c, P{13.5, 4.5}, 3);
}

void minusCircle(Canvas& c) {
    ring(c, P{9, 9}, 7.5, 1.4);
    line(c, P{5, 9}, P{13, 9}, 1.6);
}

// A stop sign's octagon with a cross cut out of it.
void xmarkOctagon(Canvas& c) {
    // Eight corners at an equal radius of 8.3. Starting at 22.5° puts flat edges at the top,
    // bottom and sides, like a stop sign.
    radialPolygon(c, P{9, 9}, 8, 22.5, 8.3, 8.3);
    // The cross is cut out of the octagon as two clear strokes.
    cut(c, [&] {
        line(c, P{6, 6}, P{12, 12}, 1.8);
        line(c, P{12, 6}, P{6, 12}, 1.8);
    });
}

// A square with the edges of two more behind it.
void squareStack(Canvas& c) {
    // The front square, with two shorter lines above it for the edges of the squares behind.
    c.strokeRoundedRect(Rect{2, 6.5, 14, 10}, 2, kInk, 1.4);
    line(c, P{4, 4}, P{14, 4}, 1.3);
    line(c, P{6, 1.5}, P{12, 1.5}, 1.3);
}

// `towards` is the direction of travel in degrees. The two barbs go back from the tip at towards +
// 135° and towards + 225°, 3.5 units long. For a rightward arrow (0°), they point to the upper
// left and lower left.
void arrowHead(Canvas& c, P tip, double towards) {
    c.strokePath(Path()
                     .moveTo(onCircle(tip, 3.5, towards + 180 - 45))
                     .lineTo(tip)
                     .lineTo(onCircle(tip, 3.5, towards + 180 + 45)),
                 kInk, 1.5);
}

// A straight arrow from `tail` to `tip`.
void arrow(Canvas& c, P tail, P tip) {
    line(c, tail, tip, 1.5);
    // The direction in degrees from tail to tip. With y down, an arrow pointing straight up gets
    // −90°.
    arrowHead(c, tip, std::atan2(tip.y - tail.y, tip.x - tail.x) * 180 / std::numbers::pi);
}

// An arrow to the left above one to the right.
void arrowsLeftRight(Canvas& c) {
    arrow(c, P{15.5, 5.5}, P{2, 5.5});
    arrow(c, P{2.5, 12.5}, P{16, 12.5});
}

// A folder with a question mark at its lower right.
void folderQuestion(Canvas& c) {
    folder(c);
    // Clears a disc of radius 5 at the folder's lower right for the question mark.
    cut(c, [&] { circle(c, P{13.5, 12.5}, 5); });
    Path hook;
    // From 180° up over the top to 405° (45°): a 225° sweep in 3 pieces of 75°. It ends at the
    // lower right of the hook, and the line drops from there to the stem's end at {13.5, 13.2}.
    arc(hook, P{13.5, 10}, 2, 180, 405, true);
    hook.lineTo(P{13.5, 13.2});
    c.strokePath(hook, kInk, 1.3);
    circle(c, P{13.5, 16}, 0.9);
}

// A screen with the menu bar along its top and the Dock at its foot.
void menubarDock(Canvas& c) {
    menubarRectangle(c);
    // The Dock is a filled bar near the bottom of the menu-bar screen.
    c.fillRoundedRect(Rect{5, 11.5, 8, 2}, 1, kInk);
}

// The Option key's sign: a bar that drops to the right, and a bar beside its start.
void optionKey(Canvas& c) {
    // One open stroke: a short bar at the upper left, a diagonal down to the right, and a bar
    // along the bottom right. A separate bar sits at the top right.
    c.strokePath(Path().moveTo(P{1.5, 4.5}).lineTo(P{6, 4.5}).lineTo(P{12, 13.5}).lineTo(P{16.5, 13.5}), kInk,
                 1.6);
    line(c, P{10.5, 4.5}, P{16.5, 4.5}, 1.6);
}

// A dot in a ring in a ring of dots.
void livePhoto(Canvas& c) {
    circle(c, P{9, 9}, 2);
    ring(c, P{9, 9}, 4.5, 1.3);
    // Sixteen dots 22.5° apart on a radius-7.7 circle around the ring.
    for (int i = 0; i < 16; ++i) {
        circle(c, onCircle(P{9, 9}, 7.7, i * 22.5), 0.65);
    }
}

// Shapes of the curated symbols that are pictures of things: each a few strokes, enough to know it by.

void phone(Canvas& c) {
    // A handset as a single thick curved stroke.
    c.strokePath(Path().moveTo(P{4.5, 2}).cubicTo(P{0.5, 6}, P{7, 17}, P{16, 13.5}), kInk, 3.2);
}

void twoPeople(Canvas& c) {
    // The person at the back, up and to the right: a head disc and a shoulders ellipse.
    circle(c, P{12.5, 5}, 2.3);
    c.fillEllipse(Rect{8.5, 9, 9, 7}, kInk);
    // A halo slightly larger than the front person (head 3.8 against 2.8) is cut so a clear gap
    // separates the two figures.
    cut(c, [&] {
        circle(c, P{6.5, 6.5}, 3.8);
        c.fillEllipse(Rect{0, 9.5, 13, 9}, kInk);
    });
    circle(c, P{6.5, 6.5}, 2.8);
    c.fillEllipse(Rect{1.5, 11, 10, 7}, kInk);
    // The bottom strip is cut at the end, so both sets of shoulders end flat at y 16.
    cut(c, [&] { c.fillRect(Rect{0, 16, 18, 2}, kInk); });
}

void raisedHand(Canvas& c) {
    for (int i = 0; i < 4; ++i) {
        // Four fingers 2.7 units apart. The outer two start at y 3.5 and the middle two at 1.5.
        c.fillRoundedRect(Rect{4.5 + i * 2.7, i == 0 || i == 3 ? 3.5 : 1.5, 2.1, 9}, 1.05, kInk);
    }
    c.fillRoundedRect(Rect{4.5, 8, 10.2, 8.5}, 3, kInk);
    line(c, P{5.5, 12.5}, P{2, 8.5}, 2.2);
}

void radio(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 6, 15, 10}, 2, kInk, 1.4);
    // The radio's aerial runs from the case's top edge up to the right.
    line(c, P{4, 6}, P{13, 2}, 1.3);
    ring(c, P{6, 11}, 2.5, 1.4);
    line(c, P{10.5, 9.5}, P{14, 9.5}, 1.3);
    line(c, P{10.5, 12.5}, P{14, 12.5}, 1.3);
}

void film(Canvas& c) {
    c.fillRoundedRect(Rect{2, 1.5, 14, 15}, 1.5, kInk);
    // Cuts the frame window and the sprocket holes in both borders, four per side 3.3 units apart.
    cut(c, [&] {
        c.fillRect(Rect{5.5, 3, 7, 12}, kInk);
        for (int i = 0; i < 4; ++i) {
            c.fillRect(Rect{3, 3 + i * 3.3, 1.4, 1.6}, kInk);
            c.fillRect(Rect{13.6, 3 + i * 3.3, 1.4, 1.6}, kInk);
        }
    });
}

void eyedropper(Canvas& c) {
    circle(c, P{14, 4}, 2.6);
    // A thick barrel from the bulb down to the left, with a thin tip beyond it.
    line(c, P{12.5, 5.5}, P{4.5, 13.5}, 2.6);
    line(c, P{4.5, 13.5}, P{2, 16}, 1.2);
}

void ruler(Canvas& c) {
    c.strokeRect(Rect{1.5, 6, 15, 6}, kInk, 1.3);
    for (int i = 0; i < 4; ++i) {
        const double x = 4.5 + i * 3;
        // Four ticks 3 units apart along the top edge, the first and third longer.
        line(c, P{x, 6}, P{x, i % 2 == 0 ? 9.5 : 8.2}, 1.1);
    }
}

void paintPalette(Canvas& c) {
    c.fillEllipse(Rect{1.5, 2.5, 15, 13}, kInk);
    cut(c, [&] {
        // A thumb hole and four paint wells are cut out of the palette.
        circle(c, P{12, 11}, 2);
        for (P dot : {P{5, 6.5}, P{8.5, 4.8}, P{12, 6.2}, P{4.8, 10.5}}) {
            circle(c, dot, 1.3);
        }
    });
}

void characterBubble(Canvas& c) {
    bubble(c, Rect{1.5, 2, 15, 11}, true);
    // An A drawn inside a bubble whose tail is on the left.
    c.strokePath(Path().moveTo(P{6, 10.5}).lineTo(P{9, 4}).lineTo(P{12, 10.5}), kInk, 1.3);
    line(c, P{7.2, 8.3}, P{10.8, 8.3}, 1.2);
}

void textFormat(Canvas& c) {
    // The capital A, with a small a beside it made of a ring and a stem.
    c.strokePath(Path().moveTo(P{1.5, 15}).lineTo(P{6, 3}).lineTo(P{10.5, 15}), kInk, 1.6);
    line(c, P{3.3, 11}, P{8.7, 11}, 1.4);
    ring(c, P{13.5, 12.5}, 2.4, 1.4);
    line(c, P{16, 10}, P{16, 15}, 1.4);
}

void powerPlug(Canvas& c) {
    line(c, P{7, 1.5}, P{7, 6}, 1.6);
    line(c, P{11, 1.5}, P{11, 6}, 1.6);
    // Two prongs above the body and the cord below it.
    c.fillRoundedRect(Rect{4, 6, 10, 7}, 2, kInk);
    line(c, P{9, 13}, P{9, 17}, 1.6);
}

// A dial of dots with its needle two-thirds of the way round.
void gauge(Canvas& c) {
    const P centre{9, 10};
    // Nine dots, i = 0 to 8, from 150° to 390° in 30° steps: a 240° dial open at the bottom.
    for (int i = 0; i <= 8; ++i) {
        circle(c, onCircle(centre, 7, 150 + i * 30.0), 0.9);
    }
    // 67% of the 240° sweep from 150° gives 150 + 160.8 = 310.8°, to the upper right.
    line(c, centre, onCircle(centre, 5.5, 150 + 240 * 0.67), 1.6);
    circle(c, centre, 1.6);
}

void barsOnAxis(Canvas& c) {
    line(c, P{1.5, 16}, P{16.5, 16}, 1.3);
    const double heights[] = {6, 11, 8};
    for (int i = 0; i < 3; ++i) {
        // Bars stand on y 14.5, just above the axis at 16. Each bar's top is 14.5 − height.
        c.fillRoundedRect(Rect{3 + i * 4.5, 14.5 - heights[i], 3, heights[i]}, 0.8, kInk);
    }
}

void arrowsUpDown(Canvas& c) {
    // An arrow pointing up on the left, and one pointing down on the right.
    arrow(c, P{6, 15.5}, P{6, 2.5});
    arrow(c, P{12, 2.5}, P{12, 15.5});
}

void antennaWaves(Canvas& c) {
    circle(c, P{9, 9}, 1.8);
    for (double r : {4.0, 7.0}) {
        // Each radius gets two 90° arcs: one centred on 0° (right) and one centred on 180° (left).
        for (double from : {-45.0, 135.0}) {
            strokeArc(c, P{9, 9}, r, from, from + 90, 1.4);
        }
    }
}

void computerMouse(Canvas& c) {
    c.strokeRoundedRect(Rect{5, 1.5, 8, 15}, 4, kInk, 1.4);
    line(c, P{9, 3.5}, P{9, 6.5}, 1.4);
}

void squareAndPencil(Canvas& c) {
    // An open square whose top right corner is left out for the pencil, which is the thick
    // diagonal.
    c.strokePath(
        Path().moveTo(P{9, 3}).lineTo(P{2.5, 3}).lineTo(P{2.5, 15.5}).lineTo(P{15, 15.5}).lineTo(P{15, 9}),
        kInk, 1.4);
    line(c, P{8, 10}, P{15.5, 2.5}, 2.2);
}

void checklist(Canvas& c) {
    for (int i = 0; i < 3; ++i) {
        const double y = 4 + i * 5;
        // Each row is a small tick to the left and a bar beside it, the rows 5 units apart.
        c.strokePath(Path().moveTo(P{1.5, y}).lineTo(P{3, y + 1.5}).lineTo(P{5.5, y - 1.5}), kInk, 1.3);
        line(c, P{8, y}, P{16.5, y}, 1.6);
    }
}

void terminal(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 2.5, 15, 13}, 2, kInk, 1.4);
    // A prompt chevron above a short cursor line.
    c.strokePath(Path().moveTo(P{4, 6}).lineTo(P{7, 8.5}).lineTo(P{4, 11}), kInk, 1.4);
    line(c, P{8.5, 12}, P{12.5, 12}, 1.4);
}

void codeBrackets(Canvas& c) {
    c.strokePath(Path().moveTo(P{5, 4.5}).lineTo(P{1.5, 9}).lineTo(P{5, 13.5}), kInk, 1.5);
    c.strokePath(Path().moveTo(P{13, 4.5}).lineTo(P{16.5, 9}).lineTo(P{13, 13.5}), kInk, 1.5);
    // The slash leans between the two angle brackets.
    line(c, P{10.5, 3}, P{7.5, 15}, 1.4);
}

void curlyBraces(Canvas& c) {
    // side 1 draws the left brace and −1 mirrors it about x 9 to draw the right one.
    for (double side : {1.0, -1.0}) {
        // Reflects x about the box centre: with side −1, x 3.5 maps to 14.5.
        const auto at = [&](double x, double y) { return P{9 + side * (x - 9), y}; };
        c.strokePath(Path()
                         .moveTo(at(6, 2))
                         .quadTo(at(3.5, 2), at(3.5, 4.5))
                         .lineTo(at(3.5, 7))
                         .quadTo(at(3.5, 9), at(1.5, 9))
                         .quadTo(at(3.5, 9), at(3.5, 11))
                         .lineTo(at(3.5, 13.5))
                         .quadTo(at(3.5, 16), at(6, 16)),
                     kInk, 1.4);
    }
}

void branch(Canvas& c) {
    // The trunk points up. The branch's own head is at 14 and points −10°, slightly up and to the
    // right.
    arrow(c, P{6, 17}, P{6, 2.5});
    c.strokePath(Path().moveTo(P{6, 12}).quadTo(P{6, 6.5}, P{14, 5}), kInk, 1.5);
    arrowHead(c, P{14, 5}, -10);
}

void ladybug(Canvas& c) {
    // The head disc, then the body. Both are painted before the cut, so the centre line and spots
    // cut through the body.
    circle(c, P{9, 3.5}, 2.5);
    circle(c, P{9, 10.5}, 6.5);
    cut(c, [&] {
        line(c, P{9, 4.5}, P{9, 17}, 1);
        for (P spot : {P{6, 9}, P{12, 9}, P{6.5, 13}, P{11.5, 13}}) {
            circle(c, spot, 1.1);
        }
    });
}

void shippingBox(Canvas& c) {
    // polygon closes the hexagon, and it is stroked, not filled. The two lines after it draw the
    // top edges and the middle edge of the box.
    c.strokePath(polygon({P{2, 5.5}, P{9, 2}, P{16, 5.5}, P{16, 13}, P{9, 16.5}, P{2, 13}}), kInk, 1.4);
    c.strokePath(Path().moveTo(P{2, 5.5}).lineTo(P{9, 9}).lineTo(P{16, 5.5}), kInk, 1.3);
    line(c, P{9, 9}, P{9, 16.5}, 1.3);
}

void serverRack(Canvas& c) {
    for (int i = 0; i < 3; ++i) {
        const double top = 2 + i * 5;
        c.strokeRoundedRect(Rect{2, top, 14, 4}, 1, kInk, 1.2);
        circle(c, P{13.3, top + 2}, 0.8);
        line(c, P{4, top + 2}, P{7.5, top + 2}, 1);
    }
}

void hammer(Canvas& c) {
    filledPolygon(c, {P{2.5, 5}, P{8, 1.5}, P{12.5, 4}, P{10.5, 7}, P{7.5, 6}, P{4.5, 8}});
    line(c, P{9.5, 6}, P{15.5, 16}, 2.4);
}

void puzzlePiece(Canvas& c) {
    // The square body gets two knobs, on top and on the right, and a socket cut from its left
    // edge.
    c.fillRect(Rect{3, 5, 10, 10}, kInk);
    circle(c, P{8, 4}, 2.3);
    circle(c, P{14, 10}, 2.3);
    cut(c, [&] { circle(c, P{3, 10}, 2); });
}

void brain(Canvas& c) {
    c.strokeEllipse(Rect{1.5, 3, 8, 12}, kInk, 1.4);
    c.strokeEllipse(Rect{8.5, 3, 8, 12}, kInk, 1.4);
    // Each hemisphere gets a half-circle fold facing the other one: the left from 270° through 0°
    // to 450°, the right from 90° through 180° to 270°.
    strokeArc(c, P{5.5, 9}, 2, 270, 450, 1.1);
    strokeArc(c, P{12.5, 9}, 2, 90, 270, 1.1);
}

void doubleBed(Canvas& c) {
    line(c, P{2.5, 3}, P{2.5, 16}, 1.6);
    // Headboard, mattress and footpost, then two pillows above the mattress.
    c.fillRoundedRect(Rect{2, 9, 14.5, 4}, 1, kInk);
    line(c, P{15.5, 13}, P{15.5, 16}, 1.6);
    c.fillRoundedRect(Rect{4.5, 6, 4.5, 2.5}, 1, kInk);
    c.fillRoundedRect(Rect{10, 6, 4.5, 2.5}, 1, kInk);
}

void medicalCase(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5.5, 15, 10.5}, 2, kInk);
    c.strokeRoundedRect(Rect{6, 2.5, 6, 3.5}, 1, kInk, 1.4);
    // The case body gets a cross cut out of it.
    cut(c, [&] {
        c.fillRect(Rect{8, 7.5, 2, 6}, kInk);
        c.fillRect(Rect{6, 9.5, 6, 2}, kInk);
    });
}

void walkingFigure(Canvas& c) {
    circle(c, P{10, 2.5}, 1.8);
    // The arms, then the body line, then the legs, each as its own stroke under the head.
    c.strokePath(Path().moveTo(P{6, 9}).lineTo(P{9.3, 6.5}).lineTo(P{12.5, 9}), kInk, 1.6);
    line(c, P{9.5, 5.5}, P{8, 11}, 1.9);
    c.strokePath(Path().moveTo(P{5, 16.5}).lineTo(P{8, 11}).lineTo(P{11.5, 16.5}), kInk, 1.8);
}

void pawprint(Canvas& c) {
    // A pad ellipse with four toe discs above it.
    c.fillEllipse(Rect{5, 9.5, 8, 7}, kInk);
    for (P toe : {P{3.5, 7.5}, P{7, 4}, P{11, 4}, P{14.5, 7.5}}) {
        circle(c, toe, 1.8);
    }
}

void cart(Canvas& c) {
    // The handle and frame as one open stroke. The basket is a filled polygon, and the two wheels
    // are discs below.
    c.strokePath(Path().moveTo(P{1, 2}).lineTo(P{3.2, 2}).lineTo(P{5, 12}).lineTo(P{15, 12}), kInk, 1.4);
    filledPolygon(c, {P{3.8, 4}, P{16.5, 4}, P{15, 10}, P{4.8, 10}});
    circle(c, P{6, 15}, 1.5);
    circle(c, P{13.5, 15}, 1.5);
}

void banknote(Canvas& c) {
    c.strokeRoundedRect(Rect{1.5, 4, 15, 10}, 1.5, kInk, 1.4);
    // A note outline with a ring in its centre.
    ring(c, P{9, 9}, 2.5, 1.3);
}

void trendChart(Canvas& c) {
    c.strokePath(Path().moveTo(P{2, 2}).lineTo(P{2, 16}).lineTo(P{16.5, 16}), kInk, 1.4);
    // Axes drawn as one stroke, then a rising line chart of four points.
    c.strokePath(Path().moveTo(P{4, 13}).lineTo(P{8, 9}).lineTo(P{11, 11}).lineTo(P{16, 4}), kInk, 1.6);
}

void graduationCap(Canvas& c) {
    // The board is a diamond. The cap's crown hangs below it and the tassel hangs from the right
    // corner.
    filledPolygon(c, {P{1, 7}, P{9, 3}, P{17, 7}, P{9, 11}});
    c.strokePath(Path().moveTo(P{4.5, 9}).lineTo(P{4.5, 13}).quadTo(P{9, 16}, P{13.5, 13}).lineTo(P{13.5, 9}),
                 kInk, 1.4);
    line(c, P{16, 7}, P{16, 12}, 1);
}

void airplane(Canvas& c) {
    // The fuselage as a thick vertical line, with main wings and a tail crossing it.
    line(c, P{9, 1.5}, P{9, 15}, 2.4);
    filledPolygon(c, {P{9, 6}, P{17, 11}, P{17, 12.5}, P{9, 10}, P{1, 12.5}, P{1, 11}});
    filledPolygon(c, {P{9, 13.5}, P{12, 16.5}, P{6, 16.5}});
}

void gameController(Canvas& c) {
    c.fillRoundedRect(Rect{1.5, 5, 15, 9}, 4.5, kInk);
    // The pad and two buttons are cut out of the controller body.
    cut(c, [&] {
        line(c, P{4, 9.5}, P{7, 9.5}, 1.2);
        line(c, P{5.5, 8}, P{5.5, 11}, 1.2);
        circle(c, P{12, 8.5}, 0.9);
        circle(c, P{13.8, 10.5}, 0.9);
    });
}

void trophy(Canvas& c) {
    // The cup tapers to the stem. The stem, base and two ring handles follow.
    filledPolygon(c, {P{4, 2}, P{14, 2}, P{13, 8}, P{9, 11}, P{5, 8}});
    c.fillRect(Rect{8, 10.5, 2, 3.5}, kInk);
    c.fillRoundedRect(Rect{5, 14, 8, 2.5}, 0.8, kInk);
    ring(c, P{3.5, 5}, 2, 1.2);
    ring(c, P{14.5, 5}, 2, 1.2);
}

void placeholder(Canvas& c, std::string_view name) {
    c.strokeRoundedRect(Rect{2, 2, 14, 14}, 3, kInk, 1.4);
    // An empty name leaves just the frame, with no letter in it.
    if (!name.empty()) {
        // The cast to unsigned char keeps std::toupper within its valid input range for bytes
        // above 127.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
        // The single letter is centred in the 14-unit frame, in a bold 10-unit font.
        c.drawText(std::string_view(&first, 1), Rect{2, 2, 14, 14},
                   render::Font{10, render::FontWeight::bold}, kInk, render::HorizontalAlignment::center,
                   render::VerticalAlignment::center);
    }
}

using Drawer = void (*)(Canvas&);

// One symbol: its name and a plain function pointer. Lambdas without captures convert to Drawer,
// which is how the table passes arguments such as a battery level.
struct Entry {
    std::string_view name;
    Drawer draw;
};

// Names to drawers. Several names share one drawer, so paired names (for example, filled and
// outlined variants) draw the same picture. symbolNames returns the names in this order.
const Entry kSymbols[] = {
    {"wifi", wifi},
    {"battery.100percent", [](Canvas& c) { battery(c, 1.0); }},
    {"battery.100", [](Canvas& c) { battery(c, 1.0); }},
    {"battery.75percent", [](Canvas& c) { battery(c, 0.75); }},
    {"battery.75", [](Canvas& c) { battery(c, 0.75); }},
    {"battery.50percent", [](Canvas& c) { battery(c, 0.5); }},
    {"battery.50", [](Canvas& c) { battery(c, 0.5); }},
    {"battery.25percent", [](Canvas& c) { battery(c, 0.25); }},
    {"battery.25", [](Canvas& c) { battery(c, 0.25); }},
    {"battery.0percent", [](Canvas& c) { battery(c, 0); }},
    {"battery.0", [](Canvas& c) { battery(c, 0); }},
    {"switch.2", controlCentre},
    {"magnifyingglass", magnifyingGlass},
    {"speaker.fill", [](Canvas& c) { speaker(c, 0); }},
    {"speaker.wave.1", [](Canvas& c) { speaker(c, 1); }},
    {"speaker.wave.2", [](Canvas& c) { speaker(c, 2); }},
    {"speaker.wave.2.fill", [](Canvas& c) { speaker(c, 2); }},
    {"speaker.wave.3", [](Canvas& c) { speaker(c, 3); }},
    {"moon.fill", moon},
    {"moon", moon},
    {"display", display},
    {"bluetooth", bluetooth},
    {"person.crop.circle", person},
    {"person.circle", person},
    {"cloud", [](Canvas& c) { cloudShape(c, 0, 0, 1); }},
    {"cloud.fill", [](Canvas& c) { cloudShape(c, 0, 0, 1); }},
    {"cloud.sun", cloudSun},
    {"cloud.sun.fill", cloudSun},
    {"sun.max",
     [](Canvas& c) {
         // The large sun: a 3.8 disc with 2.5-unit rays, centred in the box.
         sun(c, P{9, 9}, 3.8, 2.5);
     }},
    {"sun.max.fill",
     [](Canvas& c) {
         // The same picture as sun.max.
         sun(c, P{9, 9}, 3.8, 2.5);
     }},
    {"bolt", bolt},
    {"bolt.fill", bolt},
    {"bell", bell},
    {"bell.fill", bell},
    {"music.note", musicNote},
    {"calendar", calendar},
    {"clock", clockFace},
    {"clock.fill", clockFace},
    {"lock.fill", lock},
    {"lock", lock},
    {"eye.slash", eyeSlash},
    {"play.fill", play},
    {"play", play},
    {"waveform", waveform},
    {"chevron.down", [](Canvas& c) { chevron(c, Pointing::down); }},
    {"chevron.up", [](Canvas& c) { chevron(c, Pointing::up); }},
    {"chevron.left", [](Canvas& c) { chevron(c, Pointing::left); }},
    {"chevron.right", [](Canvas& c) { chevron(c, Pointing::right); }},
    {"plus", plus},
    {"star.fill", star},
    {"star", star},
    {"heart.fill", heart},
    {"heart", heart},
    {"cpu", cpu},
    {"timer", timer},
    {"stopwatch", timer},
    {"checkmark", checkmark},
    {"checkmark.circle.fill", checkmarkCircle},
    {"exclamationmark.triangle.fill", exclamationTriangle},
    {"exclamationmark.circle.fill", exclamationCircle},
    {"info.circle", infoCircle},
    {"menubar.rectangle", menubarRectangle},
    {"menubar.dock.rectangle", menubarDock},
    {"square.grid.3x3", squareGrid},
    {"app.badge", appBadge},
    {"minus.circle", minusCircle},
    {"xmark.octagon.fill", xmarkOctagon},
    {"square.stack", squareStack},
    {"arrow.left.arrow.right", arrowsLeftRight},
    {"folder.badge.questionmark", folderQuestion},
    {"livephoto", livePhoto},
    {"option", optionKey},
    {"accessibility", accessibilityFigure},
    {"rectangle.dashed.badge.record", dashedRectangleRecord},
    {"hand.point.up.left", handPointingUpLeft},
    {"chevron.up.chevron.down", upDownChevrons},
    {"rectangle.on.rectangle", rectangles},
    {"link", link},
    {"gearshape", gear},
    {"gearshape.fill", gear},
    {"doc", doc},
    {"doc.text", doc},
    {"note.text", doc},
    {"folder", folder},
    {"folder.fill", folder},
    {"globe", globe},
    {"drop", drop},
    {"drop.fill", drop},
    {"leaf", leaf},
    {"leaf.fill", leaf},
    {"flame", flame},
    {"flame.fill", flame},
    {"headphones", headphones},
    {"mic.fill", mic},
    {"mic", mic},
    {"video.fill", video},
    {"video", video},
    {"camera", camera},
    {"camera.fill", camera},
    {"keyboard", keyboard},
    {"hourglass", hourglass},
    {"chart.bar", chart},
    {"chart.bar.fill", chart},
    {"tray", tray},
    {"tray.fill", tray},
    {"paperplane", paperplane},
    {"paperplane.fill", paperplane},
    {"cup.and.saucer", cup},
    {"cup.and.saucer.fill", cup},
    {"thermometer", thermometer},
    {"arrow.triangle.2.circlepath", arrows},
    {"externaldrive", externalDrive},
    {"pencil", pencil},
    {"dollarsign.circle", dollarCircle},
    {"umbrella", umbrella},
    {"umbrella.fill", umbrella},
    {"network", network},
    {"command", commandKey},
    {"doc.on.clipboard", clipboard},
    {"clipboard", clipboard},
    {"lock.shield", shield},
    {"lock.shield.fill", shield},
    {"memorychip", memoryChip},
    {"eye", eye},
    {"fan", fan},
    {"fan.fill", fan},
    {"lightbulb", lightbulb},
    {"lightbulb.fill", lightbulb},
    // The curated symbols a person may pick for a panel picture.
    {"bubble.left",
     [](Canvas& c) {
         // A single bubble with its tail on the left.
         bubble(c, Rect{1.5, 2.5, 15, 10}, true);
     }},
    {"bubble.left.and.bubble.right",
     [](Canvas& c) {
         // Two bubbles: one with its tail on the left at the upper left, and one with its tail on
         // the right at the lower right.
         bubble(c, Rect{1, 1.5, 10, 7}, true);
         bubble(c, Rect{7, 8, 10, 6.5}, false);
     }},
    {"envelope", envelope},
    {"web.camera", video},
    {"megaphone",
     [](Canvas& c) {
         // The horn: a four-point flare from a narrow mouth at the left to a wide one at the
         // right.
         filledPolygon(c, {P{2, 7}, P{15.5, 2}, P{15.5, 16}, P{2, 11}});
     }},
    {"alarm", timer},
    {"arrow.trianglehead.2.clockwise.rotate.90", arrows},
    {"arrow.down.circle", arrowDownCircle},
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", clockFace},
    {"trash", trash},
    {"key", key},
    {"network.badge.shield.half.filled", shield},
    {"playpause", playPause},
    {"microphone", mic},
    {"camera.viewfinder", viewfinder},
    {"record.circle", recordCircle},
    {"photo", photo},
    {"rectangle.split.2x1", splitRectangle},
    {"circle.lefthalf.filled", halfFilledCircle},
    {"power", power},
    {"thermometer.medium", thermometer},
    {"printer", printer},
    {"checkmark.circle", checkmarkRing},
    {"list.clipboard", clipboard},
    {"book", book},
    {"newspaper", doc},
    {"slider.horizontal.3", sliders},
    {"sparkles", sparkles},
    {"wand.and.sparkles", sparkles},
    {"house", house},
    {"briefcase", briefcase},
    {"cloud.rain", cloudRain},
    {"snowflake", snowflake},
    {"circle.fill",
     [](Canvas& c) {
         // A disc of radius 8, leaving 1 unit clear on every side of the box.
         circle(c, P{9, 9}, 8);
     }},
    {"square.fill",
     [](Canvas& c) {
         c.fillRoundedRect(Rect{2, 2, 14, 14}, 2, kInk);
     }},
    {"triangle.fill",
     [](Canvas& c) {
         // Three corners of radius 8.5 from −90° give a triangle pointing up. The same call with 4
         // and 6 corners draws the diamond and the hexagon.
         radialPolygon(c, P{9, 9}, 3, -90, 8.5, 8.5);
     }},
    {"diamond.fill",
     [](Canvas& c) {
         radialPolygon(c, P{9, 9}, 4, -90, 8.5, 8.5);
     }},
    {"hexagon.fill",
     [](Canvas& c) {
         radialPolygon(c, P{9, 9}, 6, -90, 8.5, 8.5);
     }},
    {"flag",
     [](Canvas& c) {
         // The pole, then a pennant with a notch in its free edge.
         line(c, P{3, 1.5}, P{3, 17}, 1.5);
         filledPolygon(c, {P{3.5, 2}, P{16, 2}, P{13, 6}, P{16, 10}, P{3.5, 10}});
     }},
    {"tag",
     [](Canvas& c) {
         // A tag shape with its point at the lower right, and a hole cut near its upper left
         // corner.
         filledPolygon(c, {P{1.5, 1.5}, P{9, 1.5}, P{16.5, 9}, P{9, 16.5}, P{1.5, 9}});
         cut(c, [&] { circle(c, P{5.5, 5.5}, 1.5); });
     }},
    {"bookmark",
     [](Canvas& c) {
         // A bookmark ribbon with a V notch in its foot.
         filledPolygon(c, {P{4, 1.5}, P{14, 1.5}, P{14, 16.5}, P{9, 12}, P{4, 16.5}});
     }},
    {"pin",
     [](Canvas& c) {
         // The pin's head and a needle running down from it.
         circle(c, P{9, 5.5}, 4.5);
         line(c, P{9, 9}, P{9, 17}, 1.5);
     }},
    {"face.smiling", faceSmiling},
    {"phone", phone},
    {"person.2", twoPeople},
    {"hand.raised", raisedHand},
    {"radio", radio},
    {"film", film},
    {"eyedropper", eyedropper},
    {"ruler", ruler},
    {"paintpalette", paintPalette},
    {"character.bubble", characterBubble},
    {"textformat", textFormat},
    {"powerplug", powerPlug},
    {"gauge.with.dots.needle.67percent", gauge},
    {"chart.bar.xaxis", barsOnAxis},
    {"arrow.up.arrow.down", arrowsUpDown},
    {"antenna.radiowaves.left.and.right", antennaWaves},
    {"computermouse", computerMouse},
    {"square.and.pencil", squareAndPencil},
    {"checklist", checklist},
    {"apple.terminal", terminal},
    {"chevron.left.forwardslash.chevron.right", codeBrackets},
    {"curlybraces", curlyBraces},
    {"arrow.trianglehead.branch", branch},
    {"ladybug", ladybug},
    {"shippingbox", shippingBox},
    {"server.rack", serverRack},
    {"hammer", hammer},
    {"puzzlepiece", puzzlePiece},
    {"brain", brain},
    {"bed.double", doubleBed},
    {"cross.case", medicalCase},
    {"figure.walk", walkingFigure},
    {"pawprint", pawprint},
    {"cart", cart},
    {"banknote", banknote},
    {"chart.line.uptrend.xyaxis", trendChart},
    {"graduationcap", graduationCap},
    {"airplane", airplane},
    {"gamecontroller", gameController},
    {"trophy", trophy},
};

// A linear scan of the table in order. The first entry whose name compares equal is returned, and
// nullptr if none does.
const Entry* find(std::string_view name) {
    for (const Entry& entry : kSymbols) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// True exactly when symbolMask would draw a named symbol rather than the placeholder.
bool hasSymbol(std::string_view name) {
    return find(name) != nullptr;
}

// The views point at string literals, which have static storage, so they stay valid after the
// call.
std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const Entry& entry : kSymbols) {
        names.push_back(entry.name);
    }
    return names;
}

Image symbolMask(std::string_view name, double pointSize, double scale) {
    // A non-finite or non-positive size or scale returns an empty Image before anything is
    // allocated.
    if (!std::isfinite(pointSize) || !std::isfinite(scale) || pointSize <= 0 || scale <= 0) {
        return Image();
    }
    // The side in pixels is the point size times the scale, rounded. For example, 16 points at a
    // scale of 2 gives 32.
    const int side = static_cast<int>(std::lround(pointSize * scale));
    ImageResult blank = Image::create(side, side, scale);
    // If the image cannot be created, an empty Image is returned, just as for bad input.
    if (!blank.ok()) {
        return Image();
    }
    Canvas canvas(*blank.image);
    // Maps the 18-unit design box onto the point size. At 16 points, each unit becomes 16/18 ≈
    // 0.889 points. The pixel scale is the one given to the image.
    canvas.scale(pointSize / kBox, pointSize / kBox);
    if (const Entry* entry = find(name)) {
        entry->draw(canvas);
    } else {
        // An unknown name still yields an image: a frame holding the name's first letter.
        placeholder(canvas, name);
    }
    return canvas.image();
}

}  // namespace ombrix::SymbolPainter
