/*
 * Tests CaptureMatching, which ties capture targets to drawn item frames, decides which processes
 * need live accessibility frames, and finds a target's live frame by identifier or index. A target
 * carries a key, pid, index within its process, an optional earlier drawn frame, the process's
 * item count and an optional accessibility identifier. The helpers below fill in defaults so each
 * table row states only what matters to its case. Results of match are reduced to (discriminator,
 * frame) pairs and compared in order, against a 1440 by 900 main display at the origin.
 */
#include "pictures/capture_matching.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace capture_matching_test {

using CaptureMatching::LiveFrame;
using CaptureMatching::LiveFrames;
using Target = CaptureCoordinator::Target;

// Frames outside this display's x range count as off the main display: x -300 and 1500 are off, x
// 400 is on.
const Rect kMainDisplay(0, 0, 1440, 900);

// Defaults: no earlier drawn frame, two items in the process, no identifier. The key's
// discriminator is the name, so expected pairs use the target names.
Target targetOf(const std::string& name, pid_t pid, int64_t index,
                std::optional<Rect> drawnFrame = std::nullopt, int64_t itemsOfProcess = 2,
                std::optional<std::string> identifier = std::nullopt) {
    Target target;
    target.key = MenuBarItemKey{"com.app" + std::to_string(pid), name};
    target.pid = pid;
    target.index = index;
    target.drawnFrame = drawnFrame;
    target.itemsOfProcess = itemsOfProcess;
    target.axIdentifier = std::move(identifier);
    return target;
}

DrawnItem drawnOf(pid_t pid, Rect frame, bool isSystem = false) {
    DrawnItem item;
    item.pid = pid;
    item.frame = frame;
    item.isSystem = isSystem;
    return item;
}

// A 22 by 24 item frame on the top edge at the given x.
Rect at(double x) {
    return Rect(x, 0, 22, 24);
}

// Keeps only the discriminator and the frame, so EXPECT_EQ checks which target got which frame and
// the order of the matches.
std::vector<std::pair<std::string, Rect>> ties(const std::vector<CaptureMatching::Match>& matches) {
    std::vector<std::pair<std::string, Rect>> out;
    for (const auto& m : matches) {
        out.emplace_back(m.target.key.discriminator, m.frame);
    }
    return out;
}

TEST(CaptureMatchingTest, TargetsAreTiedInFourPhases) {
    struct Case {
        std::string name;
        std::vector<Target> targets;
        std::vector<DrawnItem> drawn;
        LiveFrames live;
        std::vector<std::pair<std::string, Rect>> expected;
    };
    // Traced example: target a has at(100) and drawn Rect(101, 1, 23, 23) differs by at most 1 in
    // each field, so a ties it first. Target b's at(300) matches no drawn frame, so b ties through
    // its live frame at 250. In the two-centres case both live centres (116 and 109) fall inside
    // at(100), so a, the earlier target, takes it and b falls to 500.
    const std::vector<Case> cases = {
        {"a frame within 1 pt on every side ties first, before any other phase",
         {targetOf("b", 7, 1, at(300)), targetOf("a", 7, 0, at(100))},
         {drawnOf(7, Rect(101, 1, 23, 23)), drawnOf(7, Rect(250, 0, 22, 24))},
         {{7, {LiveFrame{1, std::nullopt, Rect(250, 0, 22, 24)}}}},
         {{"a", Rect(101, 1, 23, 23)}, {"b", Rect(250, 0, 22, 24)}}},
        {"a lone item ties the one frame on the main display",
         {targetOf("a", 7, 0, at(100), 1)},
         {drawnOf(7, at(-300)), drawnOf(7, at(400))},
         {},
         {{"a", at(400)}}},
        {"a lone item drawn only off the main display ties by order",
         {targetOf("a", 7, 0, at(100), 1)},
         {drawnOf(7, at(1600)), drawnOf(7, at(1500))},
         {},
         {{"a", at(1500)}}},
        {"two live centres in one drawn frame: the earlier target takes it",
         {targetOf("a", 7, 0), targetOf("b", 7, 1)},
         {drawnOf(7, at(100)), drawnOf(7, at(500))},
         {{7, {LiveFrame{0, std::nullopt, at(105)}, LiveFrame{1, std::nullopt, at(98)}}}},
         {{"a", at(100)}, {"b", at(500)}}},
        {"an identifier whose element has no frame is not retried by its index",
         {targetOf("a", 7, 1, std::nullopt, 2, "x")},
         {drawnOf(7, at(100)), drawnOf(7, at(300))},
         {{7, {LiveFrame{0, "x", std::nullopt}, LiveFrame{1, std::nullopt, at(300)}}}},
         {{"a", at(100)}}},
        {"an identifier that no element carries is found by its index",
         {targetOf("a", 7, 1, std::nullopt, 2, "y")},
         {drawnOf(7, at(100)), drawnOf(7, at(300))},
         {{7, {LiveFrame{0, "x", std::nullopt}, LiveFrame{1, std::nullopt, at(300)}}}},
         {{"a", at(300)}}},
        {"the agent's system items are never tied",
         {targetOf("a", 9, 0, at(100), 1)},
         {drawnOf(9, at(100), true)},
         {},
         {}},
        {"three targets and two frames: the lowest indices, left to right",
         {targetOf("c", 7, 2), targetOf("a", 7, 0), targetOf("b", 7, 1)},
         {drawnOf(7, at(300)), drawnOf(7, at(100))},
         {},
         {{"a", at(100)}, {"b", at(300)}}},
    };
    // The pair lists are in a-then-b order even when b is listed first among the targets.
    for (const Case& c : cases) {
        EXPECT_EQ(ties(CaptureMatching::match(c.targets, c.drawn, c.live, kMainDisplay)), c.expected)
            << c.name;
    }
}

// A process is settled when each target's earlier frame is within 1 pt of a drawn frame: shifts of
// 0.5 and 1 settle, a shift of 1.5 does not. A lone item settles on a single drawn frame even
// after moving, but not when it is drawn twice.
TEST(CaptureMatchingTest, LiveFramesAreReadOnlyForProcessesTheDrawnFramesDoNotSettle) {
    struct Case {
        std::string name;
        std::vector<Target> targets;
        std::vector<DrawnItem> drawn;
        std::set<pid_t> expected;
    };
    const std::vector<Case> cases = {
        {"every item drawn where it was",
         {targetOf("a", 7, 0, at(100)), targetOf("b", 7, 1, at(130))},
         {drawnOf(7, Rect(100.5, 0, 22, 24)), drawnOf(7, at(131))},
         {}},
        {"one moved by more than 1 pt",
         {targetOf("a", 7, 0, at(100)), targetOf("b", 7, 1, at(130))},
         {drawnOf(7, at(100)), drawnOf(7, at(131.5))},
         {7}},
        {"a lone item that moved", {targetOf("a", 8, 0, at(100), 1)}, {drawnOf(8, at(400))}, {}},
        {"a lone item drawn twice",
         {targetOf("a", 8, 0, at(100), 1)},
         {drawnOf(8, at(400)), drawnOf(8, at(500))},
         {8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureMatching::pidsNeedingLiveFrames(c.targets, c.drawn), c.expected) << c.name;
    }
}

// The identifier is tried first. An identifier no element carries falls back to the index, an
// index past the list finds nothing, and a null list gives nullopt.
TEST(CaptureMatchingTest, ATargetsLiveFrameIsFoundByIdentifierElseByIndex) {
    const std::vector<LiveFrame> frames = {LiveFrame{0, "x", std::nullopt},
                                           LiveFrame{1, std::nullopt, at(300)}};
    EXPECT_EQ(CaptureMatching::liveFrame(targetOf("a", 7, 1, std::nullopt, 2, "x"), &frames), frames[0]);
    EXPECT_EQ(CaptureMatching::liveFrame(targetOf("a", 7, 1, std::nullopt, 2, "y"), &frames), frames[1]);
    EXPECT_EQ(CaptureMatching::liveFrame(targetOf("a", 7, 5), &frames), std::nullopt);
    EXPECT_EQ(CaptureMatching::liveFrame(targetOf("a", 7, 0), nullptr), std::nullopt);
}

}  // namespace capture_matching_test
}  // namespace
}  // namespace ombrix
