/*
 * Tests AXElement, the wrapper over the Accessibility service that reads single attributes, child
 * elements, strings, action names and several attributes at once. Most tests run in the simulated
 * world and reach a menu-bar item through its app's extras menu bar. CannedAccessibility replaces
 * the service in one test so it can return malformed answers. Together the tests fix how empty,
 * missing, timed-out and mistyped answers become absent results, errors and AXRead outcomes.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "menubar/ax_element.h"
#include "sim/sim_world.h"
#include "support/printers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {

namespace {
namespace ax_element_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Answers every call with canned results, for answers no well-behaved app gives.
class CannedAccessibility final : public Accessibility {
public:
    // Each field is returned unchanged by the matching call, so a test sets it just before the
    // read it drives.
    AXCopyResult attribute;
    AXCopyResult multiple;
    AXCopyResult actions;

    bool isProcessTrusted() const override { return true; }
    bool isProcessTrustedWithOptions(bool) override { return true; }
    AXUIElement createApplication(pid_t pid) override { return AXUIElement{static_cast<uint64_t>(pid), pid}; }
    AXUIElement createSystemWide() override { return AXUIElement{1, 0}; }
    std::optional<pid_t> pid(AXUIElement e) const override { return e.pid; }
    AXError setMessagingTimeout(AXUIElement, float) override { return AXError::success; }
    AXCopyResult copyAttributeValue(AXUIElement, const std::string&) override { return attribute; }
    AXCopyResult copyMultipleAttributeValues(AXUIElement, const std::vector<std::string>&, bool) override {
        return multiple;
    }
    AXCopyResult copyActionNames(AXUIElement) override { return actions; }
    AXError performAction(AXUIElement, const std::string&) override { return AXError::success; }
    // Observers cannot be created through this service; each attempt returns notImplemented.
    std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(pid_t, AXObserverCallback) override {
        return AXError::notImplemented;
    }
};

class AXElementTest : public testing::RuntimeTest {
protected:
    // Sets a 0.25 second messaging timeout on the system-wide element, and the hung-app test then
    // measures exactly that wait.
    void build(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        ax = world->platform().accessibility;
        ax->setMessagingTimeout(ax->createSystemWide(), 0.25f);
    }
    AXElement app(const std::string& name) {
        return AXElement(ax, ax->createApplication(*world->pidOf(name)));
    }
    // Takes the app's extras menu bar, then its first child; at(0) throws if the app has no items.
    AXElement itemOf(const std::string& name) {
        AXElement bar(ax, *app(name).element(AXAttribute::extrasMenuBar));
        return AXElement(ax, bar.elements(AXAttribute::children).first->at(0));
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Accessibility> ax;
};

TEST_F(AXElementTest, EmptyAnswersAreNotFailures) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.plain", "Plain").noExtrasMenuBar())
              .app(AppBuilder("com.example.hung", "Hung").hung()));
    AXElement plain = app("Plain");
    // No extras menu bar: an empty list with success, but no element and no string.
    auto [list, error] = plain.elements(AXAttribute::extrasMenuBar);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(error, AXError::success);
    EXPECT_FALSE(plain.element(AXAttribute::extrasMenuBar));
    EXPECT_FALSE(plain.string("AXNoSuchAttribute"));
    auto [unsupported, unsupportedError] = plain.elements("AXNoSuchAttribute");
    EXPECT_TRUE(unsupported && unsupported->empty());
    EXPECT_EQ(unsupportedError, AXError::success);

    // An app that does not answer within the budget: absent results, and the error where one is told.
    AXElement hung = app("Hung");
    // The simulated clock advances by exactly the timeout, so the wait can be compared for
    // equality.
    Instant before = now();
    auto [none, hungError] = hung.elements(AXAttribute::children);
    EXPECT_FALSE(none);
    EXPECT_EQ(hungError, AXError::cannotComplete);
    EXPECT_EQ(now() - before, seconds(0.25));
    EXPECT_FALSE(hung.string(AXAttribute::title));
    EXPECT_TRUE(hung.actionNames().empty());
    auto [reads, readError] = hung.read({AXAttribute::title, AXAttribute::role});
    EXPECT_FALSE(reads);
    EXPECT_EQ(readError, AXError::cannotComplete);
    // When the whole read fails, values gives one nullopt per requested name.
    EXPECT_EQ(hung.values({AXAttribute::title, AXAttribute::role}),
              (std::vector<std::optional<AXObject>>{std::nullopt, std::nullopt}));
}

TEST_F(AXElementTest, ReadsAnItemsAttributes) {
    build(
        WorldBuilder().app(AppBuilder("com.example.weather", "Weather")
                               .item(ItemBuilder().identifier("weather").title("72°").actions({"AXPress"}))));
    AXElement item = itemOf("Weather");
    EXPECT_EQ(item.string(AXAttribute::identifier), "weather");
    EXPECT_EQ(item.actionNames(), std::vector<std::string>{"AXPress"});

    // Reads are positional, with one AXRead for each name in order; an unsupported name gives
    // NoValue without failing the others.
    auto [reads, error] =
        item.read({AXAttribute::title, AXAttribute::help, "AXNoSuchAttribute", AXAttribute::position});
    ASSERT_TRUE(reads);
    EXPECT_EQ(error, AXError::success);
    ASSERT_EQ(reads->size(), 4u);
    EXPECT_EQ((*reads)[0], (AXRead{AXRead::Value{AXObject("72°")}}));
    EXPECT_TRUE(std::holds_alternative<AXRead::NoValue>((*reads)[2].outcome));
    std::vector<std::optional<AXObject>> values = item.values({AXAttribute::position, AXAttribute::size});
    // frame needs both a position and a size, each of the right kind, to build a Rect.
    std::optional<Rect> frame = AXElement::frame(values[0], values[1]);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->width(), 0);
    EXPECT_FALSE(AXElement::frame(values[0], std::nullopt));
    // A size passed as the position is not a frame.
    EXPECT_FALSE(AXElement::frame(values[1], values[1]));
}

// Two separate lookups of the same item compare and hash equal, so an AXElement can key an
// unordered container; the item still differs from its app.
TEST_F(AXElementTest, SeparatelyObtainedReferencesAreEqual) {
    build(WorldBuilder().app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder())));
    AXElement first = itemOf("Weather");
    AXElement second = itemOf("Weather");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<AXElement>{}(first), std::hash<AXElement>{}(second));
    EXPECT_NE(first, app("Weather"));
}

TEST(AXElementCannedTest, MalformedAnswers) {
    auto canned = std::make_shared<CannedAccessibility>();
    // e, a and b all belong to pid 70.
    AXElement e(canned, AXUIElement{7, 70});
    AXUIElement a{8, 70};
    AXUIElement b{9, 70};

    // One entry fewer than the names.
    canned->multiple = {AXError::success, AXObject(AXArray{AXObject("x")})};
    // A reply whose entry count differs from the number of names fails as a whole with
    // AXError::failure.
    auto [reads, error] = e.read({"A", "B"});
    EXPECT_FALSE(reads);
    EXPECT_EQ(error, AXError::failure);
    EXPECT_EQ(e.values({"A", "B"}), (std::vector<std::optional<AXObject>>{std::nullopt, std::nullopt}));

    // Per-attribute errors: one that could not complete fails, a missing value and an unsupported one
    // are no value.
    canned->multiple = {
        AXError::success,
        AXObject(AXArray{AXObject(AXValue{AXError::cannotComplete}), AXObject(AXValue{AXError::noValue}),
                         AXObject(AXValue{AXError::attributeUnsupported}), AXObject(int64_t{3})})};
    auto [mixed, mixedError] = e.read({"A", "B", "C", "D"});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixedError, AXError::success);
    // cannotComplete stays a Failed outcome, while noValue and attributeUnsupported both become
    // NoValue; the read as a whole still succeeds.
    EXPECT_EQ((*mixed)[0], (AXRead{AXRead::Failed{AXError::cannotComplete}}));
    EXPECT_EQ((*mixed)[1], (AXRead{AXRead::NoValue{}}));
    EXPECT_EQ((*mixed)[2], (AXRead{AXRead::NoValue{}}));
    EXPECT_EQ((*mixed)[3], (AXRead{AXRead::Value{AXObject(int64_t{3})}}));
    // values turns every outcome other than Value into nullopt.
    EXPECT_EQ(e.values({"A", "B", "C", "D"}),
              (std::vector<std::optional<AXObject>>{std::nullopt, std::nullopt, std::nullopt,
                                                    AXObject(int64_t{3})}));

    // A children list that mixes elements with other objects keeps the elements, in order.
    canned->attribute = {AXError::success, AXObject(AXArray{AXObject(a), AXObject("text"), AXObject(b)})};
    EXPECT_EQ(e.elements("AXChildren").first, (std::vector<AXUIElement>{a, b}));
    // An answer that is not a list gives no list, yet the error stays success because the call
    // itself worked; string still reads the value.
    canned->attribute = {AXError::success, AXObject("not a list")};
    auto [notList, notListError] = e.elements("AXChildren");
    EXPECT_FALSE(notList);
    EXPECT_EQ(notListError, AXError::success);
    EXPECT_FALSE(e.element("AXChildren"));
    EXPECT_EQ(e.string("AXChildren"), "not a list");
    // A success that carries no object also gives no list.
    canned->attribute = {AXError::success, std::nullopt};
    EXPECT_FALSE(e.elements("AXChildren").first);

    // Action names that are not all strings give none.
    canned->actions = {AXError::success, AXObject(AXArray{AXObject("AXPress"), AXObject(int64_t{1})})};
    EXPECT_TRUE(e.actionNames().empty());
}

}  // namespace ax_element_test
}  // namespace
}  // namespace ombrix
