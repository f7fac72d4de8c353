// Files dragged over views: which view is targeted as the drag moves, what a drop hands over, and drags
// that no view takes.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sized_harness.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace file_drop_test {

// Only kPicture is a file URL. A drag carrying kLink alone is refused, and a drop passes on only
// the file entries.
const std::string kPicture = "file:///Users/ada/Pictures/icon.png";
const std::string kLink = "https://example.com/icon.png";

// Each test gets its own fixture, so the targeting states and the drops log start empty. The drop
// handlers write into this fixture through `this`.
class FileDropTest : public testing::RuntimeTest {
protected:
    // Two 100 x 50 wells side by side; the right one is disabled when asked.
    View wells(bool rightDisabled = false) {
        // Each well logs "<name> at x,y" followed by the URLs it was handed, using the point in
        // its own coordinates. Its targeted state is reported through the State it is given.
        auto well = [this](const std::string& name, State<bool> targeted) {
            return color(render::Color::white())
                .frame(100, 50)
                .onDrop(
                    [this, name](const std::vector<std::string>& urls, Point at) {
                        std::string entry = name + " at " + std::to_string(static_cast<int>(at.x)) + "," +
                                            std::to_string(static_cast<int>(at.y));
                        for (const std::string& url : urls) {
                            entry += " " + url;
                        }
                        drops.push_back(entry);
                        return true;
                    },
                    targeted.binding());
        };
        // With spacing 0 the left well spans x 0 to 100 and the right one 100 to 200, so window x
        // 130 is 30 points into the right well.
        return hstack(VerticalAlignment::center, 0.0,
                      {well("left", leftTargeted), well("right", rightTargeted).disabled(rightDisabled)});
    }

    State<bool> leftTargeted{false};
    State<bool> rightTargeted{false};
    std::vector<std::string> drops;
};

TEST_F(FileDropTest, TheDragTargetsTheViewUnderItAndTheDropHandsOverTheFilesAlone) {
    ViewHarness harness(wells(), sizedHarness({200, 50}));
    EXPECT_TRUE(harness.dragFiles({kLink, kPicture}, {30, 20}));
    EXPECT_TRUE(leftTargeted.get());
    EXPECT_TRUE(harness.dragFiles({kLink, kPicture}, {130, 20}));
    EXPECT_FALSE(leftTargeted.get());
    EXPECT_TRUE(rightTargeted.get());
    // The drop at (140, 25) reaches the right well as (40, 25). Its URL list holds only the
    // picture, even though the drag also carried the link, and the well stops being targeted once
    // the drop is done.
    EXPECT_TRUE(harness.dropFiles({kLink, kPicture}, {140, 25}));
    EXPECT_FALSE(rightTargeted.get());
    EXPECT_EQ(drops, (std::vector<std::string>{"right at 40,25 " + kPicture}));
}

struct RefusedCase {
    std::string name;
    std::vector<std::string> urls;
    Point at;
    bool rightDisabled;
};

class RefusedDropTest : public FileDropTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDropTest, NoViewTakesTheDrag) {
    const RefusedCase& c = GetParam();
    ViewHarness harness(wells(c.rightDisabled), sizedHarness({200, 60}));
    EXPECT_FALSE(harness.dragFiles(c.urls, c.at));
    EXPECT_FALSE(leftTargeted.get() || rightTargeted.get());
    EXPECT_FALSE(harness.dropFiles(c.urls, c.at));
    EXPECT_TRUE(drops.empty());
}

// In the 200 x 60 harness the 50-high wells are centred, leaving 5 points above and below them, so
// (100, 58) lies under neither well. (130, 30) is on the right well, which that case disables.
INSTANTIATE_TEST_SUITE_P(Refused, RefusedDropTest,
                         ::testing::Values(RefusedCase{"noFileAmongTheItems", {kLink}, {30, 30}, false},
                                           RefusedCase{"nothingThere", {kPicture}, {100, 58}, false},
                                           RefusedCase{"aDisabledView", {kPicture}, {130, 30}, true}),
                         [](const auto& p) { return p.param.name; });

// Cancelling after a drag clears the targeted state without calling the drop handler.
TEST_F(FileDropTest, ADragTakenAwayLeavesNothingTargetedAndDropsNothing) {
    ViewHarness harness(wells(), sizedHarness({200, 50}));
    harness.dragFiles({kPicture}, {30, 20});
    harness.cancelFileDrag();
    EXPECT_FALSE(leftTargeted.get());
    EXPECT_TRUE(drops.empty());
}

}  // namespace file_drop_test
}  // namespace
}  // namespace ombrix::ui
