// The panel's inline rename over the panel model: when it may start, what commit stores and says, how a
// rebuild re-anchors it, and the field's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/item_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_list_view.h"
#include "panel_model_fixture.h"
#include "personalise/panel_rename_band.h"
#include "personalise/panel_rename_model.h"
#include "runtime/string_catalog.h"
#include "ui/key_press.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_rename_model_test {

using Session = PanelRenameModel::Session;

// The display names given to the three owners' items. items() looks each one up, so an unknown
// owner throws.
const std::map<std::string, std::string> kNames = {
    {"com.example.mail", "Mail"}, {"com.example.maps", "Maps"}, {"com.example.music", "Music"}};

class Field final : public PanelRenameModel::Field {
public:
    void focus() override { ++focused; }
    std::optional<Rect> frameInWindow() const override { return std::nullopt; }
    bool hasKeyboard() const override { return keyboard; }
    bool hasMarkedText() const override { return marked; }
    int focused = 0;
    bool keyboard = false;
    bool marked = false;
};

class PanelRenameTest : public PanelModelTest {
public:
    // Mail (with two icons), Maps and Music hidden; Mail's label is `mailLabel`.
    void makePanel(std::optional<std::string> mailLabel = std::nullopt) {
        // The hook must be in place before makeModel, so the panel builds its rename through it.
        // The model it creates is kept in rename, so the test drives the same object the panel
        // uses.
        adjustServices = [this](PanelViewModel::Services& services) {
            services.makeRename = [this, services](std::weak_ptr<PanelViewModel> panel) {
                rename = makePanelRenameModel(
                    {services.preferences, services.announcements, services.application, services.appearance},
                    std::move(panel));
                return rename;
            };
        };
        // Mail gets two items, so two cells share one owner, and the rebuild test can move a
        // rename between them.
        makeModel({26, 4}, WorldBuilder()
                               .display(1000, 800)
                               .app(AppBuilder("com.example.mail", "Mail").agent().items(2))
                               .app(AppBuilder("com.example.maps", "Maps").agent().items(1))
                               .app(AppBuilder("com.example.music", "Music").agent().items(1)));
        preferences->setHiddenOwnerIDs({"com.example.mail", "com.example.maps", "com.example.music"});
        if (mailLabel) {
            preferences->setPanelLabel(mailLabel, "com.example.mail");
        }
        publish(items({"com.example.mail", "com.example.mail", "com.example.maps", "com.example.music"}));
        field = std::make_shared<Field>();
        // The field is attached after publish, once the rename model exists.
        rename->setField(field);
    }
    // One item per owner, in the bar from left to right; a repeated owner gets its next index.
    std::vector<MenuBarItem> items(const std::vector<std::string>& owners) const {
        // The next map hands each repeated owner its following index. Positions step 30 points
        // from 100. For example, mail, mail, maps, music become mail 0 at 100, mail 1 at 130, maps
        // 0 at 160 and music 0 at 190.
        std::vector<MenuBarItem> read;
        std::map<std::string, int64_t> next;
        for (const std::string& owner : owners) {
            MenuBarItem made = item(owner, next[owner]++, 100.0 + 30.0 * static_cast<double>(read.size()));
            made.owner.name = kNames.at(owner);
            read.push_back(made);
        }
        return read;
    }
    // A missing cell throws, so gtest reports the test as failed rather than reading a dangling
    // reference.
    const PanelCell& cell(const std::string& ownerID, int64_t index = 0) const {
        for (const PanelCell& c : model->orderedCells()) {
            if (c.ownerID == ownerID && c.item.index == index) {
                return c;
            }
        }
        throw std::logic_error("no cell");
    }
    // Nothing comes back when the owner has no override or an override without a label.
    std::optional<std::string> label(const std::string& ownerID) const {
        const PanelConfig& config = preferences->panelConfig();
        const auto found = config.appOverrides.find(ownerID);
        return found == config.appOverrides.end() ? std::nullopt : found->second.label;
    }
    // Every announcement the sim world recorded, oldest first.
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& record : world->announcements()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    std::shared_ptr<PanelRenameModel> rename;
    std::shared_ptr<Field> field;
};

// The session keeps the owner, the cell, the app's own name and the label it started from. The
// field begins with the stored label, not the app's name.
TEST_F(PanelRenameTest, BeginStartsFromTheStoredLabelAndHandsTheKeyboardOverLater) {
    makePanel("Post");
    model->search().setQuery("ma");
    rename->begin(cell("com.example.mail", 1));
    EXPECT_EQ(rename->session(),
              (Session{"com.example.mail", cell("com.example.mail", 1).id, "Mail", "Post"}));
    EXPECT_EQ(rename->text(), "Post");
    // Starting a rename clears and suspends the search, and moves the panel's focus to the renamed
    // cell.
    EXPECT_EQ(model->search().query(), "") << "the search is set aside";
    EXPECT_TRUE(model->search().isSuspended());
    EXPECT_EQ(model->cells()[*model->focusedIndex()].id, cell("com.example.mail", 1).id);
    EXPECT_EQ(field->focused, 0);
    // Focus is asked for only after a turn of the main loop, once the field exists in the view.
    runUntilIdle();
    EXPECT_EQ(field->focused, 1) << "a turn later, once the field is there";
    EXPECT_TRUE(model->plan().searchBand > 0) << "the grid shows the band";

    // The same app again, from its other cell: the keyboard only.
    rename->begin(cell("com.example.mail", 0));
    EXPECT_EQ(rename->session()->cellID, cell("com.example.mail", 1).id);
    EXPECT_EQ(field->focused, 2);
    // Beginning again on the same app keeps the original cell and the typed text. It only asks for
    // focus once more, and says nothing.
    EXPECT_TRUE(spoken().empty());

    // Another app: the first is saved first.
    rename->setText("Letters");
    rename->begin(cell("com.example.maps"));
    EXPECT_EQ(label("com.example.mail"), "Letters");
    EXPECT_EQ(spoken(), std::vector<std::string>{"Renamed to Letters."});
    EXPECT_EQ(rename->session()->ownerID, "com.example.maps");
    EXPECT_EQ(rename->text(), "") << "no label: the field starts empty";
}

// Four refusals, each with one beep: a cell that may not be renamed, an owner the panel does not
// have, the add picker mode, and a read-only panel. None of them starts a session.
TEST_F(PanelRenameTest, RefusalsBeep) {
    makePanel();
    const int beeps = world->beepCount();
    PanelCell refused = cell("com.example.maps");
    refused.canRename = false;
    rename->begin(refused);
    PanelCell gone = cell("com.example.maps");
    gone.id = MenuBarItemKey{"com.example.gone", "idx:0"};
    gone.ownerID = "com.example.gone";
    rename->begin(gone);
    model->setMode(PanelMode::addPicker);
    rename->begin(cell("com.example.maps"));
    model->setMode(PanelMode::items);
    model->setReadOnly(true);
    rename->begin(cell("com.example.maps"));
    EXPECT_EQ(world->beepCount(), beeps + 4);
    EXPECT_FALSE(rename->isRenaming());
}

TEST_F(PanelRenameTest, StoreLabelCollapsesCleansAndAnnouncesByTheStartLabel) {
    makePanel();
    struct Case {
        std::string name;
        std::optional<std::string> start;
        std::string typed;
        std::optional<std::string> stored;
        std::optional<std::string> said;
    };
    // Text is trimmed and inner runs of spaces collapse to one. Typing the start label again
    // stores it and says nothing. Empty text or the app's own name, compared by case, clears the
    // label and announces the reset. At most 40 characters are kept.
    const Case cases[] = {
        {"a new name", std::nullopt, "  My   Mail ", "My Mail", "Renamed to My Mail."},
        {"the start label again", "Post", "Post", "Post", std::nullopt},
        {"another name over a label", "Post", "Letters", "Letters", "Renamed to Letters."},
        {"empty resets", "Post", "   ", std::nullopt, "Name reset to Mail."},
        {"the own name resets", "Post", "Mail", std::nullopt, "Name reset to Mail."},
        {"empty without a label says nothing", std::nullopt, "", std::nullopt, std::nullopt},
        {"the own name in other case is a label", std::nullopt, "MAIL", "MAIL", "Renamed to MAIL."},
        {"at most 40 characters", std::nullopt, std::string(50, 'x'), std::string(40, 'x'),
         "Renamed to " + std::string(40, 'x') + "."},
    };
    for (const Case& c : cases) {
        // The stored label is set to the session's start label first, so preferences and session
        // agree as they would in a real rename.
        preferences->setPanelLabel(c.start, "com.example.mail");
        // Counting before the call means only this case's announcement is compared.
        const std::size_t before = world->announcements().size();
        rename->storeLabel(c.typed,
                           Session{"com.example.mail", cell("com.example.mail").id, "Mail", c.start});
        EXPECT_EQ(label("com.example.mail"), c.stored) << c.name;
        const std::vector<std::string> all = spoken();
        const std::optional<std::string> said =
            all.size() > before ? std::optional<std::string>(all.back()) : std::nullopt;
        EXPECT_EQ(said, c.said) << c.name;
        if (said) {
            // Any announcement from a stored label is spoken at high priority.
            EXPECT_EQ(world->announcements().back().priority, AnnouncementPriority::high) << c.name;
        }
    }
}

TEST_F(PanelRenameTest, FieldCommandsCommitOrCancel) {
    makePanel();
    struct Case {
        std::string selector;
        bool handled;
        std::optional<std::string> stored;
        bool stillRenaming;
    };
    // Return, Tab and Shift-Tab commit what was typed. Escape ends without storing. Any other
    // command, such as moving left, is left to the field and the rename goes on.
    const Case cases[] = {
        {"insertNewline:", true, "New", false},   {"insertTab:", true, "New", false},
        {"insertBacktab:", true, "New", false},   {"cancelOperation:", true, std::nullopt, false},
        {"moveLeft:", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // Each case starts clean, with no label and no session, so one case's result cannot leak
        // into the next.
        preferences->setPanelLabel(std::nullopt, "com.example.maps");
        rename->end(false);
        rename->begin(cell("com.example.maps"));
        rename->setText("New");
        EXPECT_EQ(rename->handleFieldCommand(c.selector), c.handled) << c.selector;
        EXPECT_EQ(label("com.example.maps"), c.stored) << c.selector;
        EXPECT_EQ(rename->isRenaming(), c.stillRenaming) << c.selector;
    }
    // Escape gives the VoiceOver focus back to the cell; closing the panel does not.
    rename->end(false);
    rename->begin(cell("com.example.maps"));
    rename->handleFieldCommand("cancelOperation:");
    ASSERT_TRUE(model->accessibilityFocusRequest());
    EXPECT_EQ(model->accessibilityFocusRequest()->cellID, cell("com.example.maps").id);
    const int64_t serial = model->accessibilityFocusRequest()->serial;
    rename->begin(cell("com.example.maps"));
    rename->setText("Atlas");
    // Committing stores the label but makes no new accessibility focus request, as the unchanged
    // serial shows. With no session left, commit returns false.
    EXPECT_TRUE(rename->commit(true));
    EXPECT_EQ(label("com.example.maps"), "Atlas");
    EXPECT_EQ(model->accessibilityFocusRequest()->serial, serial);
    EXPECT_FALSE(rename->commit(false)) << "nothing runs";
}

TEST_F(PanelRenameTest, ARebuildMovesTheRenameToAnotherCellOfItsAppOrSavesIt) {
    makePanel();
    rename->begin(cell("com.example.mail", 1));
    rename->setText("Letters");
    // The renamed icon leaves the bar; the app's other icon stays.
    publish(items({"com.example.mail", "com.example.maps", "com.example.music"}));
    ASSERT_TRUE(rename->isRenaming());
    // When the renamed icon leaves, the session moves to the app's remaining cell, index 0, and
    // keeps the typed text.
    EXPECT_EQ(rename->session()->cellID, cell("com.example.mail", 0).id);
    EXPECT_EQ(rename->text(), "Letters");
    // Every icon of the app leaves: what was typed is saved.
    publish(items({"com.example.maps", "com.example.music"}));
    EXPECT_FALSE(rename->isRenaming());
    EXPECT_EQ(label("com.example.mail"), "Letters");
}

TEST_F(PanelRenameTest, DuringARenameThePanelLeavesEveryKeyToTheFieldButSwallowsCommandF) {
    makePanel();
    rename->begin(cell("com.example.maps"));
    // Command-F is taken by the panel but does not reveal the search during a rename. Arrows and
    // Return go unhandled, so they reach the field.
    EXPECT_TRUE(model->handleKeyDown(ui::KeyPress{3, "f", "f", ModifierFlag::command, false, 0}));
    EXPECT_FALSE(model->search().isRevealed());
    EXPECT_FALSE(
        model->handleKeyDown(ui::KeyPress{ui::KeyCode::rightArrow, "\uF703", "\uF703", 0, false, 0}));
    EXPECT_FALSE(model->handleKeyDown(ui::KeyPress{ui::KeyCode::returnKey, "\r", "\r", 0, false, 0}));
    EXPECT_TRUE(rename->isRenaming());
    // Showing the panel again saves the rename and hands the search back.
    rename->setText("Atlas");
    // Showing the panel again commits the rename and lifts the search's suspension.
    model->panelWillShow(true);
    EXPECT_FALSE(rename->isRenaming());
    EXPECT_EQ(label("com.example.maps"), "Atlas");
    EXPECT_FALSE(model->search().isSuspended());
}

TEST_F(PanelRenameTest, TheBandShowsThePictureTheFieldAndFromFortyCharactersTheCaption) {
    makePanel();
    rename->begin(cell("com.example.maps"));
    runUntilIdle();
    ui::ViewHarness harness(
        OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
        ui::ViewHarness::Options{.size = model->preferredSize()});
    harness.update();
    std::optional<ui::ViewNode> band = harness.find<PanelRenameBand>();
    ASSERT_TRUE(band);
    // A grid rename shows the band at its fixed height, with the picture and the field, found by
    // its accessibility label.
    EXPECT_EQ(band->frame().height(), PanelRenameBand::kHeight);
    EXPECT_TRUE(harness.find<PanelRenamePicture>());
    std::optional<ui::ViewNode> field = harness.find(rename->fieldAccessibilityLabel());
    ASSERT_TRUE(field);
    EXPECT_FALSE(harness.find<PanelRenameLimitText>());

    // The caption appears at 40 characters but not at 39.
    rename->setText(std::string(39, 'x'));
    runUntilIdle();
    harness.update();
    EXPECT_FALSE(harness.find<PanelRenameLimitText>());
    rename->setText(std::string(40, 'x'));
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(harness.find<PanelRenameLimitText>());
    EXPECT_TRUE(harness.findText(PanelRenameModel::limitBandText()));
    // Whitespace collapses below the limit: no caption however long the raw text.
    rename->setText(std::string(20, 'x') + std::string(30, ' ') + std::string(10, 'y'));
    runUntilIdle();
    harness.update();
    EXPECT_FALSE(harness.find<PanelRenameLimitText>());

    // Typing in the field reaches the model.
    harness.click(Point{field->frame().midX(), field->frame().midY()});
    rename->setText("");
    runUntilIdle();
    ASSERT_TRUE(harness.type("Atlas"));
    runUntilIdle();
    EXPECT_EQ(rename->text(), "Atlas");
    ASSERT_TRUE(harness.type("\r"));
    runUntilIdle();
    EXPECT_EQ(label("com.example.maps"), "Atlas");
    harness.update();
    // After the commit, the band is gone or has no height.
    EXPECT_FALSE(harness.find<PanelRenameBand>().has_value() &&
                 harness.find<PanelRenameBand>()->frame().height() > 0);
}

// Worked numbers against a 16-point side. 36 × 18 is held to 24 wide, one and a half times 16, and
// shrinks by two thirds to 24 × 12. 10 × 10 is not enlarged. 18 × 36 is held to 16 high and
// becomes 8 × 16. A picture with no size is drawn as a 16-point square.
TEST_F(PanelRenameTest, TheBandPictureShrinksToSixteenPointsHighAndAtMostOneAndAHalfWide) {
    struct Case {
        Size natural;
        Size drawn;
    };
    const Case cases[] = {
        {{36, 18}, {24, 12}}, {{10, 10}, {10, 10}}, {{18, 36}, {8, 16}}, {{0, 0}, {16, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural.width);
        EXPECT_EQ(PanelListRow::glyphSize(c.natural, PanelRenameBand::kPictureSide), c.drawn);
    }
}

TEST_F(PanelRenameTest, TypingPastTheLimitBeepsAndSaysWhatTheLimitIs) {
    makePanel();
    rename->noteLimitReached();
    // The announcement is the localized limit text, with the limit filled in.
    EXPECT_EQ(spoken(), std::vector<std::string>{localized("names.name.limit", {PanelRenameModel::kLimit})});
}

TEST_F(PanelRenameTest, ARenamedRowHidesItsTextsAndRingAndNoRowOrCellShowsATooltip) {
    makePanel();
    // Switching to the list style means the rename runs in a row rather than in the grid's band.
    preferences->editPanelConfig([](PanelConfig& config) { config.layout.style = PanelStyle::list; });
    runUntilIdle();
    const PanelCell maps = cell("com.example.maps");
    rename->begin(maps);
    runUntilIdle();
    ASSERT_FALSE(rename->isRenamingInGrid());
    ASSERT_EQ(model->cells()[*model->focusedIndex()].id, maps.id);
    ui::ViewHarness harness(
        OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
        ui::ViewHarness::Options{.size = model->preferredSize()});
    harness.update();
    EXPECT_FALSE(harness.find<PanelRenameBand>()) << "a list shows no band";
    EXPECT_TRUE(harness.find(rename->fieldAccessibilityLabel())) << "the row carries the field";
    for (const ui::ViewNode& row : harness.findAll<PanelListRow>()) {
        const PanelListRow* value = row.value<PanelListRow>();
        const bool renamed = value->cell.peek().id == maps.id;
        bool ring = false;
        // The focus ring is recognised as a shape drawn with strokeBorder at line width 2. No row
        // may show one.
        for (const ui::ViewNode& shape : row.findAllKind("Shape")) {
            ring =
                ring || (shape.property("drawing") == "strokeBorder" && shape.property("lineWidth") == "2");
        }
        EXPECT_FALSE(ring) << "no ring on the focused row while it is renamed";
        for (const ui::ViewNode& opacity : row.findAllKind("Opacity")) {
            // On the renamed row, every opacity wrapper holding text but no image is at 0. The
            // row's own texts are hidden behind the field, and its picture stays.
            if (renamed && opacity.findKind("Text") && !opacity.findKind("Image")) {
                EXPECT_EQ(opacity.property("opacity"), "0");
            }
        }
    }
    // No tooltip anywhere while the rename runs.
    ui::ViewHarness cellHarness(
        ui::View(ItemCellView{.cell = model->cells()[0], .index = 0, .model = model}).frame(60, 60),
        ui::ViewHarness::Options{.size = {60, 60}});
    // Hovering for three seconds on a cell must show no tooltip while the rename runs.
    cellHarness.hover(Point{30, 30});
    advance(std::chrono::seconds(3));
    EXPECT_EQ(cellHarness.tooltip(), std::nullopt);
}

}  // namespace panel_rename_model_test
}  // namespace
}  // namespace ombrix
