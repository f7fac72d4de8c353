#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pictures/captured_image_provider.h"
#include "pictures/item_image_cache.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"

namespace {
namespace item_image_cache_bench {

using ombrix::CachedGlyph;
using ombrix::CapturedImageProvider;
using ombrix::Image;
using ombrix::ItemImageCache;
using ombrix::MenuBarItem;
using ombrix::MenuBarItemKey;

constexpr int kIcons = 40;
constexpr double kPointSize = 16;
constexpr int kFrames = 20;

// A panel of 40 icons, each keyed by its identifier, with a captured 2× glyph; `state.range(0)` of them
// (in per cent) are pictured, the rest fall back to app icons. One iteration draws `kFrames` frames of
// the whole panel through the provider; the first frame makes the pictures, the later ones should only
// look them up.
void BM_PanelRedrawOf40(benchmark::State& state) {
    ombrix::TemporaryFolder home("ombrix-bench");
    ombrix::VirtualRuntime runtime;
    auto world = ombrix::SimWorld::make(
        ombrix::SimScenarioPresets::crowdedMac(ombrix::OSVersion{26, 4, 0}, 1, kIcons, kIcons), home.path());
    auto cache = std::make_shared<ItemImageCache>(std::nullopt);
    auto fallback = std::make_shared<ombrix::AppIconImageProvider>(world->platform().workspace);
    std::vector<MenuBarItem> items;
    const int pictured = kIcons * static_cast<int>(state.range(0)) / 100;
    for (int i = 0; i < kIcons; ++i) {
        MenuBarItem item;
        item.id = MenuBarItemKey{"com.example.app" + std::to_string(i), "id:main"};
        item.owner.bundlePath = "/Applications/App" + std::to_string(i) + ".app";
        if (i < pictured) {
            CachedGlyph glyph;
            glyph.image = *Image::create(36, 32, 2).image;
            glyph.image.fill(ombrix::Rgba8{0, 0, 0, 255});
            glyph.scale = 2;
            glyph.isTemplate = true;
            cache->store(glyph, item.id);
        }
        items.push_back(std::move(item));
    }
    runtime.runUntilIdle();

    // The floor: one plain map lookup per icon, the least a remembered picture can cost.
    std::map<std::string, Image> plain;
    for (const MenuBarItem& item : items) {
        plain[item.id.description()] = *Image::create(36, 32, 2).image;
    }
    double lookupNanoseconds = 0;
    double redrawNanoseconds = 0;
    long requests = 0;
    long remembered = 0;
    for (auto _ : state) {
        // Items keyed by identifier never ask the catalog for their layout.
        CapturedImageProvider fresh(cache, nullptr, fallback, {});
        std::vector<const uint8_t*> firstFrame;
        for (int frame = 0; frame < kFrames; ++frame) {
            std::vector<Image> drawn;
            drawn.reserve(items.size());
            const double start = ombrix::threadCpuNanoseconds();
            for (const MenuBarItem& item : items) {
                drawn.push_back(fresh.image(item, kPointSize));
            }
            const double spent = ombrix::threadCpuNanoseconds() - start;
            if (frame == 0) {
                for (const Image& image : drawn) {
                    firstFrame.push_back(image.bytes().data());
                }
            } else {
                redrawNanoseconds += spent;
                // Remembered: the very pixels of the first frame came back, nothing was made again.
                for (std::size_t i = 0; i < drawn.size(); ++i) {
                    ++requests;
                    remembered += drawn[i].bytes().data() == firstFrame[i] ? 1 : 0;
                }
                const double lookupStart = ombrix::threadCpuNanoseconds();
                for (const MenuBarItem& item : items) {
                    Image copy = plain.find(item.id.description())->second;
                    benchmark::DoNotOptimize(copy);
                }
                lookupNanoseconds += ombrix::threadCpuNanoseconds() - lookupStart;
            }
        }
    }
    if (requests == 0 || remembered != requests) {
        state.SkipWithError("a redraw made a picture again");
        return;
    }
    state.counters["hit_rate"] = static_cast<double>(remembered) / static_cast<double>(requests);
    state.counters["redraw_over_lookup"] = redrawNanoseconds / std::max(lookupNanoseconds, 1.0);
}

BENCHMARK(BM_PanelRedrawOf40)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace item_image_cache_bench
}  // namespace
