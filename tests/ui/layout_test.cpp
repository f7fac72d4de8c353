// Layout on the fixed-advance measurer: text at 10 points is 6 points a character and 10 high.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/observation.h"
#include "support/test_runtime.h"
#include "test_colors.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace layout_test {

// At the graph's top-leading corner, with the whole graph as its proposal.
View pinnedTopLeading(View view) {
    // An unbounded maximum lets the frame take the whole proposal, and top-leading alignment puts
    // the content at the origin, so the expected frames in the cases read as graph coordinates.
    return view.frame(FrameLimits{.maxWidth = kInfinity, .maxHeight = kInfinity}, Alignment::topLeading());
}

View box(const char* id) {
    return color(kRed).id(id);
}

View label(const char* id, std::string content) {
    return text(std::move(content)).id(id);
}

// Every case uses the 10-point system font, so text measures 6 points a character and 10 high; the
// default scale of 2 puts frames on half-point steps.
ViewHarness::Options atScale(Size size, double scale = 2) {
    ViewHarness::Options options;
    options.size = size;
    options.scale = scale;
    options.environment.font = Font::system(10);
    return options;
}

// A page of square cells in rows, ignoring the proposal.
class PageLayout final : public Layout {
public:
    PageLayout(int columns, double cell, double spacing, double padding)
        : columns_(columns), cell_(cell), spacing_(spacing), padding_(padding) {}

    // Reports columns used times rows of cells, with spacing between cells and padding on every
    // side. For 5 subviews, 2 columns, cell 30, spacing 4, padding 8: used 2, rows 3, giving 16 +
    // 60 + 4 = 80 wide and 16 + 90 + 8 = 114 high, the "page" frame below. With no subviews both
    // counts clamp to 1, so the page is still one cell plus padding.
    Size sizeThatFits(ProposedSize, LayoutSubviews subviews) const override {
        const int count = static_cast<int>(subviews.size());
        const int used = std::max(std::min(count, columns_), 1);
        const int rows = std::max((count + columns_ - 1) / columns_, 1);
        return Size{2 * padding_ + cell_ * used + spacing_ * (used - 1),
                    2 * padding_ + cell_ * rows + spacing_ * (rows - 1)};
    }
    // Fills row by row: subview i goes to column i % columns and row i / columns. With the values
    // above, index 1 lands at (8 + 34, 8) = (42, 8) and index 4 at (8, 8 + 68) = (8, 76). Each is
    // offered exactly one cell and anchored at its top-leading corner.
    void placeSubviews(const Rect& bounds, ProposedSize, LayoutSubviews subviews) const override {
        for (std::size_t i = 0; i < subviews.size(); ++i) {
            const int column = static_cast<int>(i) % columns_;
            const int row = static_cast<int>(i) / columns_;
            subviews[i].place(Point{bounds.minX() + padding_ + (cell_ + spacing_) * column,
                                    bounds.minY() + padding_ + (cell_ + spacing_) * row},
                              UnitPoint::topLeading(), ProposedSize(cell_, cell_));
        }
    }

private:
    int columns_;
    double cell_;
    double spacing_;
    double padding_;
};

class LayoutTest : public testing::RuntimeTest {};

struct Expectation {
    const char* id;
    Rect frame;
};
// Each case holds a built view together with the frames expected after laying it out at the case's
// size.
struct Case {
    const char* name;
    Size size;
    View view;
    std::vector<Expectation> frames;
};

// Each case gets a fresh harness at scale 2. A failed ASSERT returns from this function, so the
// cases after it in the same array are not checked.
void expectFrames(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.view, atScale(c.size));
        for (const Expectation& expected : c.frames) {
            const std::optional<ViewNode> node = harness.findId(expected.id);
            ASSERT_TRUE(node) << expected.id;
            // On a mismatch the message prints the actual origin and size, since a `Rect` alone
            // may not print readably.
            EXPECT_EQ(node->frame(), expected.frame)
                << expected.id << " is " << node->frame().minX() << "," << node->frame().minY() << " "
                << node->frame().width() << "x" << node->frame().height();
        }
    }
}

// Rows of a list, each a text 30 points wide (five characters a line) and a box beside it; only the
// second row reads the model, so a write to it builds that row again and leaves the others as they were.
struct ListModel {
    // The one value the rows can observe; writing it should rebuild only the row that reads it.
    Observable<std::string> note{"b"};
};

struct NoteRow {
    ListModel* model;
    int index;
    View body() const {
        const std::string suffix = std::to_string(index);
        // Only row 1 reads the model; the other rows show the fixed "row", so a write to `note`
        // changes row 1 alone.
        const std::string content = index == 1 ? model->note.get() : "row";
        // The 30-point frame wraps the note at five characters a line, and the top-aligned 10 x 10
        // box keeps each row at least 10 high.
        return hstack(VerticalAlignment::top, 0.0,
                      {text(content).frame(30, std::nullopt).id("text" + suffix),
                       color(kRed).frame(10, 10).id("box" + suffix)});
    }
    // The defaulted comparison makes two rows equal when they share the model pointer and index.
    bool operator==(const NoteRow&) const = default;
};

TEST_F(LayoutTest, FramesByTheRules) {
    const std::vector<View> cells{box("c0"), box("c1"), box("c2"), box("c3"), box("c4")};
    // Each case states its worked result. For the even split, 100 less two gaps of 10 leaves 80
    // for three boxes, about 26.67 each; on the half-point grid of scale 2 that becomes 26.5, 27
    // and 26.5, which still sum to 80. In the min/max case the 50-point minimum overrides the
    // 20-point frame around it and centres on it, so the box starts at 10 - 25 = -15.
    const Case cases[] = {
        {"a fixed child takes its width, a flexible one the rest",
         {100, 20},
         pinnedTopLeading(hstack(VerticalAlignment::center, 0.0, {box("a").frame(30, 20), box("b")})),
         {{"a", {0, 0, 30, 20}}, {"b", {30, 0, 70, 20}}}},
        {"the least flexible is asked first: text keeps its width",
         {100, 10},
         pinnedTopLeading(
             hstack(VerticalAlignment::top, 0.0, {label("t", "abcde"), box("b").frame({.maxHeight = 10})})),
         {{"t", {0, 0, 30, 10}}, {"b", {30, 0, 70, 10}}}},
        {"equal flexibility shares evenly after the spacing",
         {100, 10},
         pinnedTopLeading(hstack(VerticalAlignment::center, 10.0, {box("a"), box("b"), box("c")})
                              .frame(std::nullopt, 10.0)),
         {{"a", {0, 0, 26.5, 10}}, {"b", {36.5, 0, 27, 10}}, {"c", {73.5, 0, 26.5, 10}}}},
        {"a higher priority is served first",
         {100, 10},
         pinnedTopLeading(hstack(VerticalAlignment::top, 0.0,
                                 {label("low", "aaaaaaaaaa").lineLimit(1),
                                  label("high", "bbbbbbbbbb").lineLimit(1).layoutPriority(1)})),
         {{"low", {0, 0, 36, 10}}, {"high", {36, 0, 60, 10}}}},
        {"a spacer pushes its neighbours apart",
         {100, 10},
         pinnedTopLeading(hstack({label("a", "a"), spacer(), label("b", "b")})),
         {{"a", {0, 0, 6, 10}}, {"b", {94, 0, 6, 10}}}},
        {"a vertical stack aligns leading edges",
         {100, 40},
         pinnedTopLeading(vstack(HorizontalAlignment::leading, 4.0, {label("a", "aaa"), label("b", "a")})),
         {{"a", {0, 0, 18, 10}}, {"b", {0, 14, 6, 10}}}},
        {"first text baselines line up",
         {100, 40},
         pinnedTopLeading(hstack(VerticalAlignment::firstTextBaseline, 0.0,
                                 {label("big", "a").font(Font::system(20)), label("small", "b")})),
         {{"big", {0, 0, 12, 20}}, {"small", {12, 8, 6, 10}}}},
        {"a layered stack aligns its children",
         {100, 100},
         pinnedTopLeading(
             zstack(Alignment::bottomTrailing(), {box("back").frame(40, 40), box("front").frame(10, 10)})),
         {{"back", {0, 0, 40, 40}}, {"front", {30, 30, 10, 10}}}},
        {"a frame's minimum and maximum clamp the proposal, even beyond a smaller frame around it",
         {300, 20},
         pinnedTopLeading(vstack(
             HorizontalAlignment::leading, 0.0,
             {box("max").frame({.minWidth = 50, .maxWidth = 100}).frame(std::nullopt, 5.0),
              box("min").frame({.minWidth = 50, .maxWidth = 100}).frame(20, 5).frame(std::nullopt, 5.0)})),
         {{"max", {0, 0, 100, 5}}, {"min", {-15, 5, 50, 5}}}},
        {"a frame to the maximum takes all the room and centres its content",
         {100, 20},
         label("t", "abc").frame({.maxWidth = kInfinity}),
         {{"t", {41, 5, 18, 10}}}},
        {"an ideal size counts where nothing is proposed",
         {300, 100},
         pinnedTopLeading(vstack(HorizontalAlignment::leading, 0.0,
                                 {box("ideal").frame({.idealWidth = 40, .idealHeight = 20}).fixedSize(),
                                  label("text", "abc").frame({.minWidth = 50})})),
         {{"ideal", {0, 0, 40, 20}}, {"text", {16, 20, 18, 10}}}},
        {"negative padding reaches outside the content",
         {100, 100},
         pinnedTopLeading(box("inner").padding(-2).frame(20, 20).padding(10)),
         {{"inner", {8, 8, 24, 24}}}},
        {"first that fits picks the first whose ideal width fits",
         {40, 10},
         pinnedTopLeading(
             firstThatFits(Axes::horizontal, {label("long", "long label"), label("short", "short")})),
         {{"short", {0, 0, 30, 10}}}},
        {"a grid of fixed columns fills rows",
         {200, 200},
         pinnedTopLeading(grid({{36, 4}, {36, 4}, {36, 4}}, 4,
                               {box("c0").frame(36, 36), box("c1").frame(36, 36), box("c2").frame(36, 36),
                                box("c3").frame(36, 36), box("c4").frame(36, 20)})),
         {{"c0", {0, 0, 36, 36}}, {"c2", {80, 0, 36, 36}}, {"c4", {40, 48, 36, 20}}}},
        {"a custom layout places by its own rules",
         {300, 300},
         pinnedTopLeading(customLayout(std::make_shared<PageLayout>(2, 30, 4, 8), cells).id("page")),
         {{"page", {0, 0, 80, 114}}, {"c1", {42, 8, 30, 30}}, {"c4", {8, 76, 30, 30}}}},
        {"offset moves the frame, not the layout",
         {100, 100},
         pinnedTopLeading(vstack(HorizontalAlignment::leading, 0.0,
                                 {box("a").frame(10, 10).offset(5, 3), box("b").frame(10, 10)})),
         {{"a", {5, 3, 10, 10}}, {"b", {0, 10, 10, 10}}}},
    };
    expectFrames(cases);
}

// Spacers wait until every other child of their stack has taken its room, so a text beside one is cut
// only where the row really ends.
TEST_F(LayoutTest, SpacersTakeOnlyWhatTheOtherChildrenLeave) {
    // Twenty characters measure 120 points, wider than any row here, so each text must be cut.
    const std::string twenty(20, 'a');
    // In the first case the spacer keeps its 10-point minimum and the text gets the remaining 100
    // - 10 = 90, so the row ends exactly at the right edge.
    const Case cases[] = {
        {"a long text beside a spacer gets the row less the spacer's minimum",
         {100, 10},
         pinnedTopLeading(
             hstack(VerticalAlignment::top, 0.0, {label("t", twenty).lineLimit(1), spacer(10).id("s")})),
         {{"t", {0, 0, 90, 10}}, {"s", {90, 0, 10, 0}}}},
        {"a text, a spacer and a button: the button keeps its width, the text the rest",
         {100, 22},
         pinnedTopLeading(hstack(VerticalAlignment::top, 0.0,
                                 {label("t", twenty).lineLimit(1), spacer(10), button("Go", [] {}).id("b")})),
         {{"t", {0, 0, 60, 10}}, {"b", {72, 0, 28, 22}}}},
        {"priorities still decide between texts; the spacer gets what both leave",
         {200, 10},
         pinnedTopLeading(hstack(VerticalAlignment::top, 0.0,
                                 {label("name", std::string(20, 'b')).lineLimit(1).layoutPriority(1),
                                  label("detail", twenty).lineLimit(1), spacer(10).id("s")})),
         {{"name", {0, 0, 120, 10}}, {"detail", {120, 0, 66, 10}}, {"s", {186, 0, 14, 0}}}},
        {"spacers alone share the row",
         {100, 10},
         pinnedTopLeading(hstack(VerticalAlignment::top, 0.0, {spacer().id("s1"), spacer(30).id("s2")})),
         {{"s1", {0, 0, 50, 0}}, {"s2", {50, 0, 50, 0}}}},
    };
    expectFrames(cases);
}

// A push button's title never wraps: beside a summary that wraps, in a row too narrow for both, the
// button keeps the width of its one-line title, enabled or not.
TEST_F(LayoutTest, APushButtonKeepsItsOneLineWidthEnabledOrNot) {
    // Enabled and disabled buttons must measure the same, since a disabled title must not lay out
    // differently.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        const View row = hstack(VerticalAlignment::center, 12.0,
                                {label("summary", "Ombrix has learned how to open 1 app."), spacer(8),
                                 button("Forget Learned Ways", [] {}).disabled(!enabled).id("b")});
        // At 150 points the row cannot fit the summary, spacing, spacer and button on one line, so
        // something must give, and the summary is the one that wraps.
        ViewHarness harness(pinnedTopLeading(row), atScale({150, 60}));
        const std::optional<ViewNode> node = harness.findId("b");
        ASSERT_TRUE(node);
        // 19 characters of 6 points and 8 points of bezel on each side; one line inside the 22 point bezel.
        EXPECT_EQ(node->frame().width(), 19 * 6 + 16);
        EXPECT_EQ(node->frame().height(), 22);
    }
}

TEST_F(LayoutTest, AViewThatGrowsMovesTheRowsAfterItAndWhatIsInThem) {
    // All four rows share one model; only row 1 reads it.
    ListModel model;
    std::vector<View> rows;
    for (int index = 0; index < 4; ++index) {
        rows.push_back(NoteRow{&model, index});
    }
    ViewHarness harness(pinnedTopLeading(vstack(HorizontalAlignment::leading, 0.0, std::move(rows))),
                        atScale({200, 200}));
    struct Case {
        std::string note;
        double noteHeight;
    };
    const Case cases[] = {
        {"bbbb bbbb", 20},       // two lines
        {"bbbb bbbb bbbb", 30},  // three
        {"b", 10},               // back to one
        {"", 0},                 // an empty text takes no room
        {"bbb bb", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The write marks row 1 for rebuilding; the runtime is drained before any frames are read.
        model.note = c.note;
        runUntilIdle();
        // Row 1 is at least 10 high because of its box, even when the note is empty; for the
        // three-line note, after = 10 + 30 = 40.
        const double after = 10 + std::max(c.noteHeight, 10.0);
        // Row 0 and row 1's box never change; row 2's text and row 3's box follow the new height
        // of row 1.
        EXPECT_EQ(harness.findId("text0")->frame(), Rect(0, 0, 30, 10));
        EXPECT_EQ(harness.findId("text1")->frame(), Rect(0, 10, 30, c.noteHeight));
        EXPECT_EQ(harness.findId("box1")->frame(), Rect(30, 10, 10, 10));
        EXPECT_EQ(harness.findId("text2")->frame(), Rect(0, after, 30, 10));
        EXPECT_EQ(harness.findId("box3")->frame(), Rect(30, after + 10, 10, 10));
    }
}

TEST_F(LayoutTest, FirstThatFitsShowsOnlyItsChoice) {
    const View view = firstThatFits(Axes::horizontal, {label("long", "long label"), label("short", "short")});
    // At 40 points "long label" (60 wide) does not fit, but "short" (30) does, so only short is
    // shown and accessibility has a single child.
    ViewHarness narrow(view, atScale({40, 20}));
    // A child that was not chosen gets a null frame instead of being laid out out of sight.
    EXPECT_TRUE(narrow.findId("long")->frame().isNull());
    EXPECT_EQ(narrow.accessibility().children.size(), 1u);
    ViewHarness wide(view, atScale({200, 20}));
    // At 200 points the first choice fits at its full 10 characters, 60 points, and short gets a
    // null frame.
    EXPECT_EQ(wide.findId("long")->frame().width(), 60);
    EXPECT_TRUE(wide.findId("short")->frame().isNull());
}

TEST_F(LayoutTest, FramesSitOnThePixelGridOfTheScale) {
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        ViewHarness harness(
            pinnedTopLeading(hstack(VerticalAlignment::center, 0.0, {box("a"), box("b"), box("c")})),
            atScale({100, 7.3}, scale));
        double edge = 0;
        for (const char* id : {"a", "b", "c"}) {
            const Rect frame = harness.findId(id)->frame();
            EXPECT_DOUBLE_EQ(frame.minX(), edge);  // neighbours share their edge
            for (double value : {frame.minX(), frame.maxX(), frame.minY(), frame.maxY()}) {
                // Each edge times the scale is a whole number, so it sits on a device pixel.
                EXPECT_NEAR(value * scale, std::round(value * scale), 1e-9) << id;
            }
            edge = frame.maxX();
        }
        // Rounding keeps the three boxes filling the row exactly, with no gap or overlap at the
        // right edge.
        EXPECT_DOUBLE_EQ(edge, 100);
    }
}

TEST_F(LayoutTest, GeometryIsReportedInCoordinateSpaces) {
    auto reports = std::make_shared<std::vector<Rect>>();
    const View view = pinnedTopLeading(vstack(
        HorizontalAlignment::leading, 0.0,
        {box("spacer").frame(10, 10),
         vstack({box("target").frame(20, 10).onGeometryChange(
                    CoordinateSpace::named("card"), [reports](const Rect& r) { reports->push_back(r); })})
             .padding(5)
             .coordinateSpace("card")}));
    ViewHarness harness(view, atScale({100, 100}));
    // Inside "card" the target is offset only by the 5-point padding; it is reported once, during
    // the first layout.
    EXPECT_EQ(*reports, std::vector<Rect>{Rect(5, 5, 20, 10)});
    const ViewNode target = *harness.findId("target");
    // In graph space the 10-point box above adds 10 to y, giving 15.
    EXPECT_EQ(target.frame(), Rect(5, 15, 20, 10));
    EXPECT_EQ(target.frame(CoordinateSpace::named("card")), Rect(5, 5, 20, 10));
    EXPECT_EQ(target.frame(CoordinateSpace::local()), Rect(0, 0, 20, 10));
    // A re-layout that does not move it reports nothing more.
    harness.graph().setSize({120, 100});
    harness.update();
    EXPECT_EQ(reports->size(), 1u);
}

TEST_F(LayoutTest, FormSectionsStackHeaderRowsAndFooter) {
    const View settings = form({section(
        "General", {labeledRow("Name", label("value", "Ombrix")), labeledRow("Size", label("size", "Large"))},
        "Shown in the panel.")});
    ViewHarness harness(settings, atScale({300, 200}));
    // The form's padded edge is at 20 and its rows are indented 10 further, giving name at 30 and
    // values ending at 300 - 30 = 270.
    const Rect header = harness.findText("General")->frame();
    const Rect name = harness.findText("Name")->frame();
    const Rect value = harness.findId("value")->frame();
    const Rect size = harness.findId("size")->frame();
    const Rect footer = harness.findText("Shown in the panel.")->frame();
    // Padded 20 from the form's edge; the header above the rows, the footer below them.
    EXPECT_EQ(header.minX(), 20);
    EXPECT_EQ(header.minY(), 20);
    EXPECT_LT(header.maxY(), name.minY());
    EXPECT_GT(footer.minY(), size.maxY());
    // A labelled row: label at the leading edge, content at the trailing edge of the padded group.
    EXPECT_EQ(name.minX(), 30);
    EXPECT_EQ(value.maxX(), 270);
    EXPECT_EQ(size.maxX(), 270);
    EXPECT_GT(size.minY(), value.maxY());
    // The footer is drawn in the 10-point font, read back as the string property "10".
    EXPECT_EQ(*harness.findText("Shown in the panel.")->property("fontSize"), "10");
    EXPECT_TRUE(harness.accessibility().find("General")->traits.contains(AccessibilityTrait::header));
}

// Searches the whole accessibility tree, depth first, for any node carrying the header trait.
bool hasHeading(const AccessibilityNode& node) {
    return node.traits.contains(AccessibilityTrait::header) ||
           std::ranges::any_of(node.children,
                               [](const AccessibilityNode& child) { return hasHeading(child); });
}

// A section without a header starts with its rows and gives VoiceOver no empty heading to stop at.
TEST_F(LayoutTest, ASectionWithoutAHeaderHasNoHeading) {
    // Both an empty title and no header at all must leave the section without a heading.
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "empty title" : "no header");
        const View settings = form(
            {titled ? section("", {label("row", "Row")}) : section(std::nullopt, {label("row", "Row")}, {})});
        ViewHarness harness(settings, atScale({300, 200}));
        // The form's padding and the row's own, nothing above.
        EXPECT_EQ(harness.findId("row")->frame().minY(), 26);
        EXPECT_FALSE(hasHeading(harness.accessibility()));
    }
}

}  // namespace layout_test
}  // namespace
}  // namespace ombrix::ui
