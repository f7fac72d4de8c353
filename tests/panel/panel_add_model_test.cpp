// The add picker: its rows, its keys and type-select, opening and leaving it, adding an owner, and the
// live list while it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_add_model.h"
#include "panel_model_fixture.h"
#include "ui/key_press.h"

namespace ombrix {
namespace {
namespace panel_add_model_test {

ui::KeyPress pickerKey(std::string characters, uint64_t modifiers = 0, double at = 0) {
    return ui::KeyPress{0, characters, characters, modifiers, false, at};
}

// The sim's windows, but with an event under way chosen by the test.
class EventWindows final : public Windows {
public:
    // Forwards every query to the wrapped windows except currentEvent, which returns the public
    // `event` field, so a test can make the model believe an event is under way.
    explicit EventWindows(std::shared_ptr<Windows> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<Window> makeWindow(const Rect& rect, uint64_t mask) override {
        return inner_->makeWindow(rect, mask);
    }
    std::shared_ptr<Popover> makePopover() override { return inner_->makePopover(); }
    std::optional<OwnWindowInfo> ownWindow(WindowNumber number) const override {
        return inner_->ownWindow(number);
    }
    std::shared_ptr<Window> keyWindow() const override { return inner_->keyWindow(); }
    std::optional<Event> currentEvent() const override { return event; }
    Point mouseLocation() const override { return inner_->mouseLocation(); }
    uint64_t pressedMouseButtons() const override { return inner_->pressedMouseButtons(); }

    // Stays empty unless a test sets it; showByKey sets it for exactly one showPicker call and
    // then clears it.
    std::optional<Event> event;

private:
    std::shared_ptr<Windows> inner_;
};

class PanelAddModelTest : public PanelModelTest {
public:
    // Apps "App 00" … with one item each, running and not hidden, on `version`; `hidden` ones hidden.
    void makePicker(int apps, OSVersion version = {26, 4}, const std::set<std::string>& hidden = {},
                    InstallLocation location = InstallLocation::applications) {
        // Each app gets the id "com.example.NN" and the name "App NN" with the same two-digit
        // index, so names sort in the same order as ids.
        WorldBuilder builder;
        builder.display(1000, 800);
        std::vector<std::string> ids;
        for (int i = 0; i < apps; ++i) {
            ids.push_back(fmt::format("com.example.{:02}", i));
            builder.app(AppBuilder(ids.back(), fmt::format("App {:02}", i)).agent().items(1));
        }
        // Runs while makeModel builds the services, so `windows` is set only once makeModel has
        // run; every setPrivacyClient call is logged as "privacy", which lets tests check its
        // order against close requests.
        adjustServices = [this](PanelViewModel::Services& services) {
            windows = std::make_shared<EventWindows>(world->platform().windows);
            services.windows = windows;
            services.setPrivacyClient = [this](bool) { log.push_back("privacy"); };
        };
        makeModel(version, builder);
        model->setCanChooseApps(true);
        preferences->setHiddenOwnerIDs(hidden);
        std::vector<MenuBarItem> items;
        for (const std::string& id : ids) {
            // The display name is rebuilt from the id's last two characters, matching the
            // builder's "App NN".
            MenuBarItem made = item(id, 0, 100.0, location);
            made.owner.name = "App " + id.substr(id.size() - 2);
            items.push_back(made);
        }
        publish(items);
        // The close observer logs "close" when no owner is hidden at the moment of the request and
        // "close after hiding" otherwise; with Executor::immediate the entry is written during the
        // request itself.
        closing = model->addCloseRequestObserver(
            [this] { log.push_back(preferences->hiddenOwnerIDs().empty() ? "close" : "close after hiding"); },
            Executor::immediate());
    }
    PanelAddModel& picker() { return model->add(); }
    // Candidate names in the order candidates() returns them.
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const AddCandidate& candidate : picker().candidates()) {
            all.push_back(candidate.name);
        }
        return all;
    }
    // A keyDown as the current event makes showPicker treat the opening as keyboard driven, which
    // the tests show focuses the first row; clearing the event afterwards makes later openings
    // look like clicks.
    void showByKey() {
        Event event;
        event.type = EventType::keyDown;
        windows->event = event;
        model->showPicker();
        windows->event.reset();
    }

    std::shared_ptr<EventWindows> windows;
    std::vector<std::string> log;
    Subscription closing;
};

TEST_F(PanelAddModelTest, TheRowsAreTheRunningAppsNotHiddenYetInTheCatalogsOrder) {
    // Three apps with 01 hidden leave 00 and 02, in catalog order.
    makePicker(3, {26, 4}, {"com.example.01"});
    model->showPicker();
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
    EXPECT_EQ(names(), (std::vector<std::string>{"App 00", "App 02"}));
    for (const AddCandidate& candidate : picker().candidates()) {
        EXPECT_FALSE(candidate.note) << "below macOS 27 no app is outside the allowlist";
        EXPECT_FALSE(candidate.tile);
        ASSERT_TRUE(candidate.icon);
    }
    // Icons are kept by bundle path: the next list holds the same pictures.
    const std::shared_ptr<const Image> first = picker().candidates().front().icon;
    // Comparing the shared pointers checks that the same image object is reused, not just equal
    // pixels.
    EXPECT_EQ(picker().makeCandidates().front().icon, first);
}

TEST_F(PanelAddModelTest, FromMacOS27AppsOutsideApplicationsSayTheyHideTheOthersToo) {
    // On 27.2, an app installed in the user's Applications folder is the case that carries a note.
    makePicker(1, {27, 2}, {}, InstallLocation::userApplications);
    model->showPicker();
    ASSERT_EQ(picker().candidates().size(), 1u);
    EXPECT_EQ(picker().candidates().front().note, "Also hides other apps outside Applications");
}

TEST_F(PanelAddModelTest, SystemItemsInTheBarFollowTheAppsUnlessHidden) {
    makePicker(1, {26, 6});
    MenuBarItem app = item("com.example.00");
    app.owner.name = "App 00";
    MenuBarSnapshot snapshot = reading({app});
    // The snapshot adds two system unit windows beside the app's item; with focus hidden, only
    // Sound follows the app row.
    snapshot.unitWindowIDs = {{"system:sound", 7}, {"system:focus", 8}};
    readings->script.push_back(snapshot);
    // The scan must run to idle so the catalog has taken the scripted snapshot before the picker
    // builds its rows.
    catalog->requestScan("test", false);
    runUntilIdle();
    preferences->setHiddenSystemItemIDs({"system:focus"});
    model->showPicker();
    ASSERT_EQ(names(), (std::vector<std::string>{"App 00", "Sound"}));
    const AddCandidate& sound = picker().candidates().back();
    EXPECT_EQ(sound.id, "system:sound");
    EXPECT_EQ(sound.tile, SystemItemTile::tile("system:sound"));
    EXPECT_EQ(sound.note, std::nullopt) << "captions come with macOS 27";
}

TEST_F(PanelAddModelTest, AKeyOpensThePickerOnTheFirstRowAClickOnNone) {
    makePicker(2);
    showByKey();
    EXPECT_EQ(picker().focusedIndex(), 0);
    // leavePicker returns true only when it actually left, so the second call returns false.
    EXPECT_TRUE(picker().leavePicker());
    EXPECT_FALSE(picker().leavePicker()) << "already left";
    model->showPicker();
    EXPECT_EQ(picker().focusedIndex(), std::nullopt);

    // In read-only mode showPicker is refused and the mode stays items.
    model->setReadOnly(true);
    picker().leavePicker();
    model->showPicker();
    EXPECT_EQ(model->mode(), PanelMode::items) << "a preview never opens the picker";
}

TEST_F(PanelAddModelTest, LeavingGivesTheFocusBackToTheAddCellThatHadIt) {
    makePicker(2, {26, 4}, {"com.example.00"});
    ASSERT_TRUE(model->showsAddCell());
    // The add cell's index equals the cell count, one past the last real cell.
    const auto addCell = static_cast<int64_t>(model->cells().size());
    model->setFocusedIndex(addCell);
    model->showPicker();
    // Clearing the focus while the picker shows must not lose the remembered add-cell focus.
    model->setFocusedIndex(std::nullopt);
    EXPECT_TRUE(picker().returnsFocusToAddCell());
    picker().leavePicker();
    EXPECT_EQ(model->mode(), PanelMode::items);
    EXPECT_EQ(model->focusedIndex(), addCell);
}

TEST_F(PanelAddModelTest, TheKeysMoveTheFocusWrapOrStopAndLeftAndRightDoNothing) {
    makePicker(12);
    // Each case sets a start focus, presses one key and checks the end focus across 12 rows, 0 to
    // 11. Paging moves by eight and clamps instead of wrapping: from 10 up gives 2, from 2 up
    // stops at 0, and from 9 down stops at 11.
    const struct {
        const char* what;
        std::string characters;
        uint64_t modifiers;
        std::optional<int64_t> from;
        std::optional<int64_t> to;
    } cases[] = {
        {"up wraps", "\uF700", 0, 0, 11},
        {"down wraps", "\uF701", 0, 11, 0},
        {"down from none takes the first", "\uF701", 0, std::nullopt, 0},
        {"tab", "\t", 0, 3, 4},
        {"shift-tab", "\t", ModifierFlag::shift, 0, 11},
        {"back-tab", "\x19", 0, 0, 11},
        {"page up stops at the first", "\uF72C", 0, 2, 0},
        {"page up by eight", "\uF72C", 0, 10, 2},
        {"page down stops at the last", "\uF72D", 0, 9, 11},
        {"home", "\uF729", 0, 5, 0},
        {"end", "\uF72B", 0, 5, 11},
        {"left", "\uF702", 0, 5, 5},
        {"right", "\uF703", 0, 5, 5},
        {"a symbol", "-", 0, 5, 5},
    };
    model->showPicker();
    for (const auto& c : cases) {
        picker().setFocus(c.from);
        // True for every key here, including ones that leave the focus unchanged, so the picker
        // consumes them.
        EXPECT_TRUE(model->handleKeyDown(pickerKey(c.characters, c.modifiers))) << c.what;
        EXPECT_EQ(picker().focusedIndex(), c.to) << c.what;
    }
    picker().leavePicker();
    // Once the picker has been left, its own handler declines keys.
    EXPECT_FALSE(picker().handleKeyDown(pickerKey("\uF701"))) << "no picker, no keys";
}

TEST_F(PanelAddModelTest, WithoutRowsKeysTakeNoFocus) {
    makePicker(0);
    showByKey();
    EXPECT_EQ(picker().focusedIndex(), std::nullopt);
    // With zero rows, moving, Return and Space all keep the focus empty and never beep.
    for (const char* characters : {"\uF701", "\uF72B", "\r", " "}) {
        EXPECT_TRUE(model->handleKeyDown(pickerKey(characters)));
        EXPECT_EQ(picker().focusedIndex(), std::nullopt) << characters;
    }
    EXPECT_EQ(world->beepCount(), 0);
}

TEST_F(PanelAddModelTest, ReturnOnNoRowFocusesTheFirstAndTypeSelectWaitsASecond) {
    makePicker(3);
    model->showPicker();
    // Return with no focused row only focuses row 0; it adds nothing.
    EXPECT_TRUE(model->handleKeyDown(pickerKey("\r")));
    EXPECT_EQ(picker().focusedIndex(), 0);
    EXPECT_EQ(model->mode(), PanelMode::addPicker) << "nothing was added";

    // "App 00", "App 01", "App 02": "a" cycles on; "a", "p", "p", " ", "0", "2" within a second
    // find "App 02"; after a pause the next letter starts over.
    const struct {
        const char* letter;
        double at;
        std::string buffer;
        int64_t focus;
    } steps[] = {
        {"a", 10.0, "a", 1},
        {"p", 10.5, "ap", 1},
        {"p", 11.4, "app", 1},
        {"0", 12.5, "0", 1},  // a new search: no name starts with "0"
    };
    for (const auto& step : steps) {
        model->handleKeyDown(pickerKey(step.letter, 0, step.at));
        EXPECT_EQ(picker().typeSelectBuffer(), step.buffer) << step.letter;
        EXPECT_EQ(picker().focusedIndex(), step.focus) << step.letter;
    }
    EXPECT_EQ(world->beepCount(), 1) << "no match beeps";
    // A Control-modified letter at 13 leaves the buffer at "0".
    model->handleKeyDown(pickerKey("a", ModifierFlag::control, 13));
    EXPECT_EQ(picker().typeSelectBuffer(), "0") << "Control keeps letters out";
}

TEST_F(PanelAddModelTest, AddingBelowMacOS27ClosesFirstThenHidesTellsAndFocusesTheNewCell) {
    makePicker(2, {26, 4}, {});
    showByKey();
    // The keyboard opening put the focus on row 0, so down moves it to row 1.
    ASSERT_TRUE(model->handleKeyDown(pickerKey("\uF701")));
    ASSERT_EQ(picker().focusedIndex(), 1);
    ASSERT_TRUE(model->handleKeyDown(pickerKey(" ")));
    // The close request comes before the privacy call, and it logs "close" because nothing is
    // hidden yet when it arrives.
    EXPECT_EQ(log, (std::vector<std::string>{"close", "privacy"}));
    EXPECT_EQ(preferences->hiddenOwnerIDs(), (Preferences::IDSet{"com.example.01"}));
    EXPECT_EQ(model->mode(), PanelMode::items);
    ASSERT_TRUE(model->focusedIndex());
    // After adding, the panel focuses the new cell whose owner is com.example.01.
    EXPECT_EQ(model->cells().at(static_cast<std::size_t>(*model->focusedIndex())).ownerID, "com.example.01");
    const std::vector<SimAnnouncementRecord> said = world->announcements();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().text, "Added App 01");
    EXPECT_EQ(said.back().priority, AnnouncementPriority::high);
}

TEST_F(PanelAddModelTest, FromMacOS27AddingLeavesThePanelOpen) {
    // On 27.2 adding logs no close request, only the privacy call.
    makePicker(1, {27, 2});
    model->showPicker();
    picker().add("com.example.00");
    EXPECT_EQ(log, std::vector<std::string>{"privacy"});
    EXPECT_TRUE(preferences->isHidden("com.example.00"));
}

TEST_F(PanelAddModelTest, AChoiceThatVanishedBeepsAndTheListRefreshes) {
    makePicker(2);
    model->showPicker();
    ASSERT_EQ(picker().candidates().size(), 2u);
    picker().setFocus(1);
    // Hidden elsewhere (Settings) before the picker's refresh ran.
    preferences->setHiddenOwnerIDs({"com.example.01"});
    picker().add("com.example.01");
    EXPECT_EQ(world->beepCount(), 1);
    EXPECT_EQ(names(), std::vector<std::string>{"App 00"});
    EXPECT_EQ(picker().focusedIndex(), 0) << "the old index, clamped to the last row";
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
    EXPECT_TRUE(log.empty());
}

TEST_F(PanelAddModelTest, TheListFollowsItsInputsOnlyWhileThePickerShows) {
    makePicker(3);
    model->showPicker();
    picker().setFocus(2);
    preferences->setHiddenOwnerIDs({"com.example.00"});
    // The rows refresh only after the run loop goes idle.
    runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"App 01", "App 02"}));
    // The focus follows its row: App 02 moves from index 2 to 1.
    EXPECT_EQ(picker().focusedIndex(), 1) << "the focus stays on its row";
    preferences->setHiddenOwnerIDs({});
    runUntilIdle();
    EXPECT_EQ(names().size(), 3u) << "it keeps following";

    picker().leavePicker();
    // An unchanged generation after leaving shows that no observation of the inputs ran.
    const int64_t generation = picker().observationGeneration();
    preferences->setHiddenOwnerIDs({"com.example.02"});
    runUntilIdle();
    EXPECT_EQ(names().size(), 3u) << "left: no refresh";
    EXPECT_EQ(picker().observationGeneration(), generation);
}

TEST_F(PanelAddModelTest, ManageInSettingsClosesAndSendsThePersonToChooseApps) {
    makePicker(1);
    model->showPicker();
    // With no settings observer registered, the request beeps but the picker is still left.
    picker().manageInSettings();
    EXPECT_EQ(world->beepCount(), 1) << "nobody opens Settings";
    EXPECT_EQ(model->mode(), PanelMode::items);

    std::vector<PanelViewModel::SettingsDestination> opened;
    Subscription settings =
        model->addOpenSettingsObserver([&](PanelViewModel::SettingsDestination d) { opened.push_back(d); });
    model->showPicker();
    picker().manageInSettings();
    // The settings request reaches the observer only after the run loop goes idle.
    runUntilIdle();
    EXPECT_EQ(opened, (std::vector{PanelViewModel::SettingsDestination::of(
                          PanelViewModel::SettingsDestination::Kind::chooseApps)}));
    // Across both calls, only one close request is logged.
    EXPECT_EQ(log, std::vector<std::string>{"close"});
}

TEST_F(PanelAddModelTest, RowsAreAtLeast28PointsTallByCellSize) {
    makePicker(1);
    const struct {
        PanelCellSize size;
        double rowHeight;
        double icon;
        double width;
    } cases[] = {
        {PanelCellSize::small, 28, 16, 220},
        {PanelCellSize::medium, 28, 20, 260},
        {PanelCellSize::large, 36, 26, 300},
    };
    for (const auto& c : cases) {
        // Metrics are read after idle so they reflect the newly chosen cell size.
        preferences->editMainLayout([&](LayoutChoice& layout) { layout.cellSize = c.size; });
        runUntilIdle();
        const PanelListMetrics metrics = picker().listMetrics();
        EXPECT_EQ(metrics.rowHeight, c.rowHeight);
        EXPECT_EQ(metrics.icon, c.icon);
        EXPECT_EQ(metrics.width, c.width);
        EXPECT_EQ(metrics.spacing, 2);
        EXPECT_EQ(metrics.padding, 6);
    }
}

}  // namespace panel_add_model_test
}  // namespace
}  // namespace ombrix
