// The panel model with owners to reorder: four hidden apps (Alpha with three icons, Bravo, Charlie and
// Delta with one each, or more when asked), a panel frame on a 1000 × 800 screen, the simulated Mac's
// menu bar, event monitors and pointer, and drag pictures that record what was asked of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menubar/screen_geometry.h"
#include "panel_model_fixture.h"

namespace ombrix {

class RecordingPicture final : public PanelDragSession::Picture {
public:
    void show(Point point) override {
        calls.push_back("show");
        frame_ = Rect(point.x - 28, point.y - 28, 56, 56);
    }
    void flyBack(Point point) override {
        calls.push_back("flyBack");
        flewTo = point;
    }
    void dismiss() override { calls.push_back("dismiss"); }
    void orderOut() override { calls.push_back("orderOut"); }
    Rect frame() const override { return frame_; }
    void setFrameOrigin(Point origin) override { frame_ = Rect(origin.x, origin.y, 56, 56); }

    std::vector<std::string> calls;
    std::optional<Point> flewTo;

private:
    Rect frame_;
};

class PanelReorderTest : public PanelModelTest {
public:
    static constexpr double kScreenHeight = 800;
    // The panel's window, bottom left, in screen (Cocoa) coordinates.
    static constexpr Point kPanelOrigin{200, 300};

    // Owners com.example.a (Alpha, three icons), .b (Bravo), .c (Charlie), .d (Delta), then `extra`
    // one-icon owners named "Zulu NN".
    void makePanel(int extra = 0, std::optional<LayoutChoice> layout = std::nullopt, bool addCell = false) {
        requests.clear();
        picture.reset();
        WorldBuilder builder;
        builder.display(1000, 800);
        std::vector<std::pair<std::string, std::string>> owners = {{"com.example.a", "Alpha"},
                                                                   {"com.example.b", "Bravo"},
                                                                   {"com.example.c", "Charlie"},
                                                                   {"com.example.d", "Delta"}};
        for (int i = 0; i < extra; ++i) {
            owners.emplace_back(fmt::format("com.example.z{:02}", i), fmt::format("Zulu {:02}", i));
        }
        for (const auto& [id, name] : owners) {
            builder.app(AppBuilder(id, name).agent().items(id == "com.example.a" ? 3 : 1));
        }
        adjustServices = [this](PanelViewModel::Services& services) {
            Platform platform = world->platform();
            services.geometry =
                std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
            services.eventMonitors = platform.eventMonitors;
            services.windows = platform.windows;
            services.makeDragPicture = [this](const PanelDragSession::PictureRequest& request) {
                requests.push_back(request);
                picture = std::make_shared<RecordingPicture>();
                return picture;
            };
        };
        makeModel({26, 4}, builder);
        preferences->setShowsAddCell(addCell);
        if (layout) {
            preferences->editMainLayout([&](LayoutChoice& main) { main = *layout; });
        }
        std::set<std::string> hidden;
        std::vector<MenuBarItem> items;
        for (const auto& [id, name] : owners) {
            hidden.insert(id);
            const int count = id == "com.example.a" ? 3 : 1;
            for (int i = 0; i < count; ++i) {
                items.push_back(item(id, i, 100.0 + 20 * static_cast<double>(items.size())));
                items.back().owner.name = name;
            }
        }
        preferences->setHiddenOwnerIDs(hidden);
        publish(items);
        model->setPanelFrameOnScreen([this]() -> std::optional<Rect> { return panelFrame(); });
    }

    // A list of 24 owners in too little room: it scrolls vertically.
    void makeScrollingList() {
        LayoutChoice list;
        list.style = PanelStyle::list;
        makePanel(20, list);
        model->setAvailableSize(Size{600, 300});
        model->rebuild();
    }

    Rect panelFrame() const {
        const Size size = model->plan().size;
        return Rect(kPanelOrigin.x, kPanelOrigin.y, size.width, size.height);
    }
    // The screen point over a visible slot, `across` of the way along it (0.25: its leading half).
    Point slotPoint(int64_t slot, double across = 0.5) const {
        const PanelGridPlan& plan = model->plan();
        const bool grid = plan.style == PanelStyle::grid;
        const double width = grid ? plan.span(plan.shape.columns, plan.grid.cell) : plan.list.width;
        const double left = std::max((plan.size.width - width) / 2, 0.0);
        const Rect frame = plan.slotFrame(slot);
        // Slot frames lie on pages side by side; the viewport shows the current one.
        const auto page = static_cast<double>(model->currentPage());
        const double pageX = plan.overflow.isPages(PanelAxis::horizontal) ? plan.pageSize().width * page : 0;
        const double pageY = plan.overflow.isPages(PanelAxis::vertical) ? plan.pageSize().height * page : 0;
        const double x = left - pageX + frame.minX() + (grid ? frame.width() * across : frame.width() / 2);
        const double y =
            plan.searchBand - pageY + frame.minY() + (grid ? frame.height() / 2 : frame.height() * across);
        return Point{kPanelOrigin.x + x, kPanelOrigin.y + plan.size.height - y};
    }
    static Point global(Point cocoa) { return Point{cocoa.x, kScreenHeight - cocoa.y}; }

    const PanelCell& cellOf(const std::string& owner) const {
        const std::vector<PanelCell>& cells = model->cells();
        return *std::find_if(cells.begin(), cells.end(),
                             [&](const PanelCell& c) { return c.ownerID == owner; });
    }
    std::vector<std::string> owners() const { return PanelReorderModel::ownerOrder(model->orderedCells()); }
    std::vector<std::string> visibleOwners() const { return PanelReorderModel::ownerOrder(model->cells()); }

    // A press in a window of the program's at the panel's place (the mouse stays with it while held),
    // then the drag of `owner`'s first cell begins there.
    void beginDrag(const std::string& owner) {
        pressWindow = world->platform().windows->makeWindow(panelFrame(), 0);
        pressWindow->orderFront();
        runUntilIdle();
        const Point start = slotPoint(std::find_if(model->cells().begin(), model->cells().end(),
                                                   [&](const PanelCell& c) { return c.ownerID == owner; }) -
                                      model->cells().begin());
        world->movePointer(global(start));
        world->mouseDown();
        runUntilIdle();
        const PanelCell cell = cellOf(owner);
        model->reorder().handleDrag(cell, cell.image, start, Size{22, 22});
        runUntilIdle();
    }
    void dragTo(Point cocoa) {
        world->movePointer(global(cocoa));
        runUntilIdle();
    }

    std::vector<PanelDragSession::PictureRequest> requests;
    std::shared_ptr<RecordingPicture> picture;
    std::shared_ptr<Window> pressWindow;
};

}  // namespace ombrix
