// Text rules on the fixed-advance measurer: at 10 points a character is 6 points wide and a line 10 high.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "render/fixed_advance_text_measurer.h"
#include "runtime/observation.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/text_layout.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace text_layout_test {

// Each case lays out one string at 10 points with the fixed-advance measurer, so every character,
// the ellipsis included, is 6 wide and a line is 10 high. Worked widths: abcd… is 5 characters, 30
// points; …fghij and abc…ij are 6 characters, 36 of 40, and a seventh would make 42; in 70, hello
// world fits in 66, and with one line allowed so does hello worl….
TEST(TextLayoutTest, LinesByTheRules) {
    const render::FixedAdvanceTextMeasurer measurer;
    struct Case {
        const char* name;
        std::string text;
        ProposedSize proposal;
        std::optional<int> lineLimit;
        TruncationMode truncation;
        double minimumScale;
        std::vector<std::string> lines;
        double scale;
        bool truncated;
    };
    // Three of these plus the ellipsis make 4 characters, exactly the 24 points proposed.
    const std::string accents =
        "e\xCC\x81"
        "e\xCC\x81"
        "e\xCC\x81"
        "e\xCC\x81"
        "e\xCC\x81";  // five é, decomposed
    // At 13 points one flag and the ellipsis take 12; a second flag would need 18.
    const std::string flags =
        "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // three flags
    // For the shrink cases, abcdefghij is 60 points at full size: 54 needs 0.9, above the 0.85
    // floor, while 48 would need 0.8, so it stops at 0.85, where a character is 5.1 wide and
    // abcdefgh… (9 characters, 45.9) is the longest that fits. aaaa bbbb is 54 points, so 50 gives
    // 50/54. A proposed height of 25 holds two 10-point lines, the same as a line limit of 2.
    const Case cases[] = {
        {"fits on one line",
         "hello world",
         {100.0, std::nullopt},
         {},
         TruncationMode::tail,
         1,
         {"hello world"},
         1,
         false},
        {"wraps after white space",
         "hello world again",
         {70.0, std::nullopt},
         {},
         TruncationMode::tail,
         1,
         {"hello world", "again"},
         1,
         false},
        {"a word wider than the line is cut, never broken between its characters",
         "abcdefghij",
         {30.0, std::nullopt},
         {},
         TruncationMode::tail,
         1,
         {"abcd\u2026"},
         1,
         true},
        {"a long word takes a line of its own among shorter ones",
         "a abcdefghij b",
         {30.0, std::nullopt},
         {},
         TruncationMode::tail,
         1,
         {"a", "abcd\u2026", "b"},
         1,
         true},
        {"a line feed always breaks", "a\nb", {}, {}, TruncationMode::tail, 1, {"a", "b"}, 1, false},
        {"no width never wraps",
         "hello world again",
         {},
         {},
         TruncationMode::tail,
         1,
         {"hello world again"},
         1,
         false},
        {"a line limit cuts the tail",
         "hello world again",
         {70.0, std::nullopt},
         1,
         TruncationMode::tail,
         1,
         {"hello worl\u2026"},
         1,
         true},
        {"or the head",
         "abcdefghij",
         {40.0, std::nullopt},
         1,
         TruncationMode::head,
         1,
         {"\u2026fghij"},
         1,
         true},
        {"or the middle",
         "abcdefghij",
         {40.0, std::nullopt},
         1,
         TruncationMode::middle,
         1,
         {"abc\u2026ij"},
         1,
         true},
        {"cuts fall between characters, never inside one",
         accents,
         {24.0, std::nullopt},
         1,
         TruncationMode::tail,
         1,
         {"e\xCC\x81"
          "e\xCC\x81"
          "e\xCC\x81"
          "\u2026"},
         1,
         true},
        {"a flag is one character",
         flags,
         {13.0, std::nullopt},
         1,
         TruncationMode::tail,
         1,
         {"\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7\u2026"},
         1,
         true},
        {"the last line allowed takes the rest and is cut",
         "one two three four",
         {42.0, std::nullopt},
         2,
         TruncationMode::tail,
         1,
         {"one two", "three\u2026"},
         1,
         true},
        {"a proposed height allows whole lines only",
         "one two three four",
         {42.0, 25.0},
         {},
         TruncationMode::tail,
         1,
         {"one two", "three\u2026"},
         1,
         true},
        {"lines dropped after a line feed are marked",
         "first\nsecond",
         {},
         1,
         TruncationMode::tail,
         1,
         {"first\u2026"},
         1,
         true},
        {"text shrinks to fit before it is cut",
         "abcdefghij",
         {54.0, std::nullopt},
         1,
         TruncationMode::tail,
         0.85,
         {"abcdefghij"},
         0.9,
         false},
        {"no further than its minimum scale, then it is cut",
         "abcdefghij",
         {48.0, std::nullopt},
         1,
         TruncationMode::tail,
         0.85,
         {"abcdefgh\u2026"},
         0.85,
         true},
        {"wrapped text shrinks to keep within its lines",
         "aaaa bbbb",
         {50.0, std::nullopt},
         1,
         TruncationMode::tail,
         0.5,
         {"aaaa bbbb"},
         50.0 / 54.0,
         false},
        {"empty text has no lines", "", {100.0, std::nullopt}, 1, TruncationMode::tail, 1, {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the fields a case varies are set; every other option keeps its TextLayoutOptions
        // default.
        TextLayoutOptions options;
        options.font = render::Font{10};
        options.lineLimit = c.lineLimit;
        options.truncation = c.truncation;
        options.minimumScaleFactor = c.minimumScale;
        const TextLayout layout = layoutText(c.text, options, c.proposal, measurer);
        std::vector<std::string> lines;
        for (const TextLine& line : layout.lines) {
            lines.push_back(line.text);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_NEAR(layout.scale, c.scale, 1e-3);
        EXPECT_EQ(layout.truncated, c.truncated);
        // The width is held to the proposal only where a width is proposed and a single line is
        // expected.
        if (c.proposal.width && !lines.empty() && c.lines.size() == 1) {
            EXPECT_LE(layout.size.width, *c.proposal.width + 1e-9);
        }
        // Height is whole lines at the scaled line height: one line at 0.9 is 9 points, and no
        // lines is 0.
        EXPECT_DOUBLE_EQ(layout.size.height, static_cast<double>(lines.size()) * 10 * layout.scale);
    }
}

class TextViewTest : public testing::RuntimeTest {};

TEST_F(TextViewTest, TextTakesItsSettingsFromTheEnvironment) {
    const View title = text("Hiding is paused")
                           .font(Font::system(10).bold().monospacedDigit())
                           .lineLimit(1)
                           .minimumScaleFactor(0.85)
                           .frame(88, 20);
    ViewHarness harness(title);
    const ViewNode node = *harness.findText("Hiding is paused");
    // 16 characters are 96 points at full size: 88 points need a scale of 0.9167 (above 0.85).
    EXPECT_EQ(node.text(), "Hiding is paused");
    // The node reports its layout as string properties, so the scale is parsed back with stod.
    EXPECT_NEAR(std::stod(*node.property("scale")), 88.0 / 96.0, 1e-3);
    EXPECT_EQ(*node.property("fontWeight"), "bold");
    EXPECT_EQ(*node.property("monospacedDigits"), "true");
    EXPECT_EQ(*node.property("truncated"), "false");
}

// Counts what it is asked, answering as the fixed-advance measurer does.
class CountingMeasurer final : public render::TextMeasurer {
public:
    using TextMeasurer::measure;
    // measure is const, so the counter is mutable; the using declaration keeps TextMeasurer's
    // other measure overloads visible beside this override.
    render::TextMetrics measure(std::string_view text, const render::Font& font) const override {
        ++asked;
        return render::FixedAdvanceTextMeasurer().measure(text, font);
    }
    mutable int asked = 0;
};

TEST_F(TextViewTest, AGraphMeasuresATextAtAFontOnceHoweverOftenItIsLaidOutOrBuilt) {
    const CountingMeasurer measurer;
    auto content = [](double size) {
        return vstack({text("Hiding is paused while you move icons").font(Font::system(size)),
                       text("Resume").font(Font::system(10))})
            .frame(120, 100);
    };
    // The harness is handed this measurer, so asked counts every measurement the graph makes.
    ViewHarness harness(content(10), {.size = {200, 120}, .measurer = &measurer});
    harness.render();
    const int first = measurer.asked;
    ASSERT_GT(first, 0);
    // Laid out again, and its views built afresh, with the same texts: nothing is measured again.
    harness.graph().setSize({200, 140});
    harness.graph().setRoot(content(10));
    harness.render();
    EXPECT_EQ(measurer.asked, first);
    // Another size of font is measured anew and laid out by its own widths.
    harness.graph().setRoot(content(12));
    harness.render();
    EXPECT_GT(measurer.asked, first);
    const ViewNode wrapped = *harness.findText("Hiding is paused while you move icons");
    EXPECT_EQ(*wrapped.property("lines"), "3") << "7.2 points a character, 16 to a line";
}

// A label whose text, line limit and font size come from the model.
struct LabelModel {
    // body reads each of these, so setting any of them is what reaches the label.
    Observable<std::string> content{"Hiding is paused"};
    Observable<std::optional<int>> limit{std::nullopt};
    Observable<double> size{10};
};

struct ModelLabel {
    LabelModel* model;
    View body() const {
        return text(model->content.get())
            .font(Font::system(model->size.get()))
            .lineLimit(model->limit.get())
            .frame(60, 40);
    }
    // Defaulted equality compares only the model pointer, so the label value is equal in every
    // case; what differs is what body reads from the observables.
    bool operator==(const ModelLabel&) const = default;
};

TEST_F(TextViewTest, ATextLaysOutAgainWhenItsTextOrSettingsChangeInTheSameRoom) {
    LabelModel model;
    ViewHarness harness(ModelLabel{&model}, {.size = {100, 60}});
    struct Case {
        const char* name;
        std::string content;
        std::optional<int> limit;
        double size;
    };
    // The cases come back to earlier settings, so returning to a text and settings already seen
    // must lay out again too. Hiding is paused is 96 points at 10, so in 60 it wraps to Hiding is
    // and paused, and is cut when one line is allowed.
    const Case cases[] = {
        {"wrapped on two lines", "Hiding is paused", std::nullopt, 10},
        {"one line allowed", "Hiding is paused", 1, 10},
        {"a larger font", "Hiding is paused", 1, 12},
        {"another text of the same length", "Hiding is ended!", 1, 12},
        {"back to the first", "Hiding is paused", std::nullopt, 10},
        {"and to the second", "Hiding is paused", 1, 10},
    };
    const render::FixedAdvanceTextMeasurer measurer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.content = c.content;
        model.limit = c.limit;
        model.size = c.size;
        // The label is read only after running until idle, once the graph has reacted to all three
        // changes.
        runUntilIdle();
        TextLayoutOptions options;
        options.font = render::Font{c.size};
        options.lineLimit = c.limit;
        // The expectation comes from layoutText itself, with the label's 60 by 40 frame as the
        // proposal, so the view is checked against the function rather than against fixed strings.
        const TextLayout expected = layoutText(c.content, options, ProposedSize(60, 40), measurer);
        const std::optional<ViewNode> node = harness.findText(c.content);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->text(), expected.displayedText());
        EXPECT_EQ(*node->property("lines"), std::to_string(expected.lines.size()));
        // fontSize is compared as a whole number, which holds for the sizes 10 and 12 used here.
        EXPECT_EQ(*node->property("fontSize"), std::to_string(static_cast<int>(c.size)));
    }
}

}  // namespace text_layout_test
}  // namespace
}  // namespace ombrix::ui
