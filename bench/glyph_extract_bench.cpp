#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pictures/glyph_extractor.h"
#include "runtime/image.h"
#include "runtime/thread_cpu_time.h"

namespace {
namespace glyph_extract_bench {

using ombrix::Image;
using ombrix::Rect;
using ombrix::Rgba8;

constexpr int kGlyphs = 40;
constexpr double kScale = 2;
constexpr double kBarHeight = 24;
constexpr double kGlyphSide = 14;  // points

// A 2× bar picture: an opaque backdrop shading from left to right, and `kGlyphs` items `itemWidth` points
// wide, each a dark square glyph with a lighter middle, every fifth one orange.
Image barPicture(double itemWidth) {
    const int width = static_cast<int>(kGlyphs * itemWidth * kScale);
    const int height = static_cast<int>(kBarHeight * kScale);
    Image bar = *Image::create(width, height, kScale).image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto shade = static_cast<uint8_t>(200 + 40 * x / width);
            bar.setPixel(x, y, Rgba8{shade, shade, static_cast<uint8_t>(shade + 10), 255});
        }
    }
    const int side = static_cast<int>(kGlyphSide * kScale);
    for (int i = 0; i < kGlyphs; ++i) {
        const int left = static_cast<int>((i * itemWidth + (itemWidth - kGlyphSide) / 2) * kScale);
        const int top = (height - side) / 2;
        const Rgba8 ink = i % 5 == 0 ? Rgba8{240, 120, 0, 255} : Rgba8{20, 20, 20, 255};
        for (int y = top; y < top + side; ++y) {
            for (int x = left; x < left + side; ++x) {
                const bool middle = y > top + side / 3 && y < top + 2 * side / 3 && x > left + side / 3 &&
                                    x < left + 2 * side / 3;
                bar.setPixel(x, y, middle ? Rgba8{120, 120, 120, 255} : ink);
            }
        }
    }
    return bar;
}

// Copying the picture's pixels once: the least any use of the whole picture costs. The median of several
// batches, so that one disturbed batch does not move the floor.
double copyNanoseconds(const Image& bar) {
    constexpr int kBatches = 9;
    constexpr int kRounds = 200;
    const auto bytes = bar.bytes();
    std::vector<double> batches;
    for (int b = 0; b < kBatches; ++b) {
        const double start = ombrix::threadCpuNanoseconds();
        for (int i = 0; i < kRounds; ++i) {
            std::vector<uint8_t> copy(bytes.begin(), bytes.end());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        batches.push_back((ombrix::threadCpuNanoseconds() - start) / kRounds);
    }
    std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
    return batches[kBatches / 2];
}

// Cutting every glyph out of one bar picture, as the menu-bar-window pass does, over copying that picture
// once. Items `state.range(0)` points wide.
void BM_ExtractBarOf40(benchmark::State& state) {
    const double itemWidth = static_cast<double>(state.range(0));
    const Image bar = barPicture(itemWidth);
    const Rect barFrame(0, 0, kGlyphs * itemWidth, kBarHeight);
    double extractNanoseconds = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        const double start = ombrix::threadCpuNanoseconds();
        for (int i = 0; i < kGlyphs; ++i) {
            auto glyph = ombrix::GlyphExtractor::extract(
                bar, true, Rect(i * itemWidth, 0, itemWidth, kBarHeight), barFrame, kScale);
            if (!glyph) {
                state.SkipWithError("a glyph was refused");
                return;
            }
            benchmark::DoNotOptimize(glyph);
        }
        extractNanoseconds += ombrix::threadCpuNanoseconds() - start;
        ++rounds;
    }
    state.counters["extract_over_copy"] =
        extractNanoseconds / static_cast<double>(rounds) / copyNanoseconds(bar);
}
BENCHMARK(BM_ExtractBarOf40)->Arg(18)->Arg(24)->Arg(32);

}  // namespace glyph_extract_bench
}  // namespace
