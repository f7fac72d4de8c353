// AppKit-style views in the graph: drawing in their own coordinates, the mouse, first mouse, tracking
// areas, and representables made, updated, sized and dismantled by the graph.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sized_harness.h"
#include "support/test_runtime.h"
#include "test_colors.h"
#include "ui/containers.h"
#include "ui/custom_view.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"
#include "ui/view_representable.h"

namespace ombrix::ui {
namespace {
namespace custom_view_test {

// Fills a 10-point square at its origin and logs what the mouse does, in its own coordinates.
class Probe final : public CustomView {
public:
    // Flipping is fixed at construction, so each looped case builds a fresh probe.
    explicit Probe(bool flipped = false) : flipped_(flipped) {}

    // The square is given in the view's own coordinates, so where it lands in the picture depends
    // on isFlipped.
    void draw(render::Canvas& canvas, const Rect&) override {
        ++draws;
        canvas.fillRect(Rect(0, 0, 10, 10), colour);
    }
    bool isFlipped() const override { return flipped_; }
    std::optional<Size> intrinsicContentSize() const override { return Size{40, 30}; }
    // Set per case by the first-mouse test to switch whether a first click gets through.
    bool acceptsFirstMouse(const MouseEvent&) const override { return firstMouse; }
    void mouseDown(const MouseEvent& e) override { log("down", e); }
    void mouseDragged(const MouseEvent& e) override { log("dragged", e); }
    void mouseUp(const MouseEvent& e) override { log("up", e); }
    void rightMouseDown(const MouseEvent& e) override { log("right", e); }
    void mouseEntered(const MouseEvent& e) override { log("entered", e); }
    // Logs no location, so the tracking test can only count exits.
    void mouseExited(const MouseEvent&) override { events.push_back("exited"); }
    void mouseMoved(const MouseEvent& e) override { log("moved", e); }

    std::vector<std::string> events;
    bool firstMouse = false;
    int draws = 0;
    render::Color colour = kRed;

private:
    // Truncates coordinates to whole numbers, giving entries such as "down 5,25".
    void log(const std::string& what, const MouseEvent& e) {
        events.push_back(what + " " + std::to_string(static_cast<int>(e.location.x)) + "," +
                         std::to_string(static_cast<int>(e.location.y)));
    }
    bool flipped_;
};

class CustomViewTest : public testing::RuntimeTest {};

TEST_F(CustomViewTest, AViewDrawsInItsOwnCoordinatesUnflippedOrFlipped) {
    for (const bool flipped : {false, true}) {
        auto probe = std::make_shared<Probe>(flipped);
        // The inner frame gives the view 40 by 30; the outer one pins it to the top-left of the
        // 100-point window, so it spans y 0 to 30.
        ViewHarness harness(customView(probe).frame(40, 30).frame(100, 100, Alignment::topLeading()),
                            sizedHarness({100, 100}));
        const Image picture = harness.render();
        // Unflipped, the origin is the bottom-left corner (y 20 to 30 of the frame); flipped, the top-left.
        const int insideY = flipped ? 5 : 25;
        const int outsideY = flipped ? 25 : 5;
        // The red square shows at the inside point but not at its mirror across the middle of the
        // frame.
        EXPECT_EQ(picture.pixel(5, insideY).r, 255) << "flipped " << flipped;
        EXPECT_NE(picture.pixel(5, outsideY).r, 255) << "flipped " << flipped;
    }
}

TEST_F(CustomViewTest, SetNeedsDisplayDrawsTheViewAgainAtTheNextTurn) {
    auto probe = std::make_shared<Probe>(true);
    ViewHarness harness(customView(probe).frame(40, 30), sizedHarness({40, 30}));
    harness.render();
    // Counted after the first render, so a larger count later proves the view was drawn again.
    const int before = probe->draws;
    probe->colour = render::Color{0, 0, 1, 1};
    // Marks the view; after runUntilIdle the next render must have drawn it again with the blue
    // fill.
    probe->setNeedsDisplay();
    runUntilIdle();
    const Image picture = harness.render();
    EXPECT_GT(probe->draws, before);
    EXPECT_EQ(picture.pixel(5, 5).b, 255);
}

TEST_F(CustomViewTest, TheMouseReachesTheViewInItsCoordinatesWhereverThePointerGoes) {
    for (const bool flipped : {false, true}) {
        auto probe = std::make_shared<Probe>(flipped);
        ViewHarness harness(customView(probe).frame(40, 30).frame(100, 100, Alignment::topLeading()),
                            sizedHarness({100, 100}));
        // The press lands inside the view; the drag and release at 90,90 fall outside its 40 by 30
        // frame yet still reach it.
        harness.pointerDown({5, 5});
        harness.pointerDragged({90, 90});
        harness.pointerUp({90, 90});
        harness.rightClick({10, 20});
        // Unflipped, y counts up from the bottom of the 30-point frame: 30 minus 5 is 25, 30 minus
        // 90 is -60, 30 minus 20 is 10, while x is unchanged.
        const std::vector<std::string> expected =
            flipped ? std::vector<std::string>{"down 5,5", "dragged 90,90", "up 90,90", "right 10,20"}
                    : std::vector<std::string>{"down 5,25", "dragged 90,-60", "up 90,-60", "right 10,10"};
        EXPECT_EQ(probe->events, expected) << "flipped " << flipped;
    }
}

TEST_F(CustomViewTest, AFirstClickReachesOnlyAViewThatAcceptsTheFirstMouse) {
    for (const bool accepts : {false, true}) {
        auto probe = std::make_shared<Probe>(true);
        probe->firstMouse = accepts;
        ViewHarness harness(customView(probe).frame(40, 30), sizedHarness({40, 30}));
        harness.update();
        PointerEvent first{{5, 5}, {5, 5}};
        first.isFirstMouse = true;
        harness.graph().pointerDown(first);
        harness.graph().pointerDragged(PointerEvent{{6, 6}, {6, 6}});
        harness.graph().pointerUp(PointerEvent{{6, 6}, {6, 6}});
        // The next click is no first click.
        harness.click({7, 7});
        // When the view declines the first mouse, the drag and release that follow the first click
        // are dropped as well, not only the press.
        const std::vector<std::string> expected =
            accepts ? std::vector<std::string>{"down 5,5", "dragged 6,6", "up 6,6", "down 7,7", "up 7,7"}
                    : std::vector<std::string>{"down 7,7", "up 7,7"};
        EXPECT_EQ(probe->events, expected) << "accepts " << accepts;
    }
}

TEST_F(CustomViewTest, TrackingAreasTellTheViewAsThePointerComesMovesAndLeaves) {
    auto probe = std::make_shared<Probe>(true);
    // Covers the left 20 points of the 40-point view; the first hover at 30,10 is inside the view
    // but outside this area.
    probe->addTrackingArea(TrackingArea{Rect(0, 0, 20, 30), true});
    probe->addTrackingArea(TrackingArea{Rect(), false, true});
    ViewHarness harness(customView(probe).frame(40, 30).frame(100, 100, Alignment::topLeading()),
                        sizedHarness({100, 100}));
    harness.hover({30, 10});  // the visible rect only
    harness.hover({10, 10});  // into the first area too
    harness.hover({12, 10});  // moves within it
    harness.hover({80, 80});  // out of the view
    // One move is logged for 12,10, and leaving for 80,80 exits both areas, hence two exits.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"entered 30,10", "entered 10,10", "moved 12,10",
                                                       "exited", "exited"}));
}

// A representable that counts what the graph asks of it.
struct Calls {
    // Shared by every Labelled value, so the counts survive the graph building a new representable
    // when the title changes.
    int coordinators = 0;
    int makes = 0;
    std::vector<std::string> updates;
    int dismantles = 0;
};

struct Coordinator {
    // Kept in the coordinator, so it keeps counting across updates while the representable value
    // itself is rebuilt.
    int updates = 0;
};

struct Labelled final : ViewRepresentable {
    Labelled(std::shared_ptr<Calls> c, std::string t) : calls(std::move(c)), title(std::move(t)) {}

    std::shared_ptr<Calls> calls;
    std::string title;

    // Counted so the test can show the coordinator is made once, not per update.
    std::shared_ptr<void> makeCoordinator() const override {
        ++calls->coordinators;
        return std::make_shared<Coordinator>();
    }
    std::shared_ptr<CustomView> makeView(const RepresentableContext&) const override {
        ++calls->makes;
        return std::make_shared<Probe>(true);
    }
    // Bumps the coordinator's counter and logs the title with it, so "b #2" shows one coordinator
    // saw both updates.
    void updateView(CustomView&, const RepresentableContext& context) const override {
        ++context.coordinatorAs<Coordinator>()->updates;
        calls->updates.push_back(title + " #" +
                                 std::to_string(context.coordinatorAs<Coordinator>()->updates));
    }
    std::optional<Size> sizeThatFits(ProposedSize proposal, CustomView&,
                                     const RepresentableContext&) const override {
        // Half the proposed width by 12 high: a 100-point proposal gives 50 by 12, and with no
        // width proposed it falls back to 10, giving 5.
        return Size{proposal.width.value_or(10) / 2, 12};
    }
    void dismantleView(CustomView& view, const std::shared_ptr<void>&) const override {
        ++calls->dismantles;
        // The view must still be hosted when dismantling runs.
        EXPECT_TRUE(view.isHosted());
    }
};

TEST_F(CustomViewTest, ARepresentableIsMadeOnceUpdatedOnChangesSizedByItselfAndDismantledWhenItLeaves) {
    auto calls = std::make_shared<Calls>();
    State<std::string> title{"a"};
    State<bool> shown{true};
    // Reads both bindings in body, so setting either state makes the graph run body again.
    struct Host {
        std::shared_ptr<Calls> calls;
        Binding<std::string> title;
        Binding<bool> shown;
        View body() const {
            return when(shown.get(),
                        representable(Labelled(calls, title.get())).accessibilityIdentifier("rep"));
        }
    };
    ViewHarness harness(Host{calls, title.binding(), shown.binding()}, sizedHarness({100, 50}));
    harness.update();
    // The 100-point window width halved by sizeThatFits, with its fixed height of 12.
    EXPECT_EQ(harness.findIdentifier("rep")->frame().size, (Size{50, 12}));
    // A new title makes a new Labelled value; the graph updates the existing view rather than
    // making another, as the counts below show.
    title.set("b");
    runUntilIdle();
    EXPECT_EQ(calls->coordinators, 1);
    EXPECT_EQ(calls->makes, 1);
    EXPECT_EQ(calls->updates, (std::vector<std::string>{"a #1", "b #2"}));
    EXPECT_EQ(calls->dismantles, 0);
    // Removing the representable from the body dismantles it once after the next turn.
    shown.set(false);
    runUntilIdle();
    EXPECT_EQ(calls->dismantles, 1);
}

}  // namespace custom_view_test
}  // namespace
}  // namespace ombrix::ui
