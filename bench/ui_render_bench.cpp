// What a person feels of the view layer: the first picture of a panel of icons, and redrawing it when
// one icon's state changes.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/image.h"
#include "runtime/virtual_runtime.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/shape.h"
#include "ui/state.h"
#include "ui/view_graph.h"

namespace {
namespace ui_render_bench {

using namespace ombrix;

constexpr int kCells = 50;
constexpr int kColumns = 10;
constexpr double kCellSide = 36;
constexpr double kPictureSide = 22;
constexpr double kDotSide = 6;
constexpr double kSpacing = 4;
constexpr double kScale = 2;
// One frame at 60 Hz, in seconds: what a picture must take less than for the person to see no delay.
constexpr double kFrame = 1.0 / 60;
// How many first pictures the re-render benchmark times to compare itself with.
constexpr int kFirstFrameSamples = 10;

Image makePicture() {
    Image picture = *Image::create(44, 44, kScale).image;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, Rgba8{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 5), 128, 255});
        }
    }
    return picture;
}

// One icon of the panel: a highlight behind it that follows its state, the picture, a dot.
struct GridCell {
    Image picture;
    std::shared_ptr<std::vector<ui::Binding<bool>>> switches;
    ui::State<bool> selected{false};

    ui::View body() const {
        const ui::ShapeStyle fill =
            selected.get() ? ui::ShapeStyle::accent().opacity(0.28) : ui::ShapeStyle::primary().opacity(0.1);
        return ui::zstack(ui::Alignment::topTrailing(),
                          {ui::Shape::roundedRectangle(8, ui::RoundedCornerStyle::continuous).fill(fill),
                           ui::image(picture)
                               .resizable()
                               .aspectRatio(ui::ContentMode::fit)
                               .frame(kPictureSide, kPictureSide)
                               .frame(kCellSide, kCellSide),
                           ui::Shape::circle().fill(ui::ShapeStyle::red()).frame(kDotSide, kDotSide)})
            .frame(kCellSide, kCellSide)
            .onAppear([switches = switches, binding = selected.binding()] { switches->push_back(binding); });
    }
};

ui::View makeGrid(const Image& picture, const std::shared_ptr<std::vector<ui::Binding<bool>>>& switches) {
    std::vector<ui::View> cells;
    for (int i = 0; i < kCells; ++i) {
        cells.push_back(GridCell{picture, switches});
    }
    std::vector<ui::GridColumn> columns(kColumns, ui::GridColumn{kCellSide, kSpacing});
    return ui::grid(std::move(columns), kSpacing, std::move(cells)).padding(8);
}

ui::ViewGraph::Options options() {
    ui::ViewGraph::Options result;
    result.size = Size{kColumns * (kCellSide + kSpacing) + 12, 5 * (kCellSide + kSpacing) + 12};
    result.scale = kScale;
    return result;
}

// Building the graph of a 50-icon panel and painting its first picture at 2x, as a share of one frame.
void BM_GridFirstFrame(benchmark::State& state) {
    VirtualRuntime runtime;
    const Image picture = makePicture();
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto switches = std::make_shared<std::vector<ui::Binding<bool>>>();
        ui::ViewGraph graph(makeGrid(picture, switches), options());
        benchmark::DoNotOptimize(graph.image());
        total += Clock::now() - start;
    }
    state.counters["share_of_a_frame"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_GridFirstFrame)->Unit(benchmark::kMillisecond);

// One icon's state flipped, then the graph re-rendered and repainted. "share_of_a_frame" compares its
// time with one frame at 60 Hz, "ratio_of_first_frame" with the first picture's; "bodies" and
// "primitives" say how much work one re-render did (one body, one icon's three shapes).
void BM_GridRerenderAfterStateChange(benchmark::State& state) {
    VirtualRuntime runtime;
    const Image picture = makePicture();
    using Clock = std::chrono::steady_clock;

    Clock::duration firstFrames{};
    for (int i = 0; i < kFirstFrameSamples; ++i) {
        const Clock::time_point start = Clock::now();
        auto switches = std::make_shared<std::vector<ui::Binding<bool>>>();
        ui::ViewGraph graph(makeGrid(picture, switches), options());
        benchmark::DoNotOptimize(graph.image());
        firstFrames += Clock::now() - start;
    }

    auto switches = std::make_shared<std::vector<ui::Binding<bool>>>();
    ui::ViewGraph graph(makeGrid(picture, switches), options());
    graph.image();
    runtime.runUntilIdle();
    if (switches->size() != static_cast<std::size_t>(kCells)) {
        state.SkipWithError("the cells did not appear");
        return;
    }
    const ui::ViewGraph::Statistics before = graph.statistics();
    Clock::duration rerenders{};
    std::size_t flip = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const ui::Binding<bool>& cell = (*switches)[flip++ % switches->size()];
        cell.set(!cell.get());
        runtime.runUntilIdle();
        benchmark::DoNotOptimize(graph.image());
        rerenders += Clock::now() - start;
    }
    const ui::ViewGraph::Statistics after = graph.statistics();
    const double iterations = static_cast<double>(state.iterations());
    const double firstFrame = std::chrono::duration<double>(firstFrames).count() / kFirstFrameSamples;
    const double rerender = std::chrono::duration<double>(rerenders).count() / iterations;
    state.counters["ratio_of_first_frame"] = rerender / firstFrame;
    state.counters["share_of_a_frame"] = rerender / kFrame;
    state.counters["bodies"] = static_cast<double>(after.bodiesRun - before.bodiesRun) / iterations;
    state.counters["primitives"] =
        static_cast<double>(after.primitivesDrawn - before.primitivesDrawn) / iterations;
}
BENCHMARK(BM_GridRerenderAfterStateChange)->Unit(benchmark::kMicrosecond);

}  // namespace ui_render_bench
}  // namespace
