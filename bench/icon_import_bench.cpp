#include <benchmark/benchmark.h>

#include <csetjmp>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <png.h>

#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/custom_icon_store.h"
#include "runtime/files.h"
#include "runtime/thread_cpu_time.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace icon_import_bench {

using ombrix::CustomIconStore;

// One frame at 60 Hz: the main thread must never be held longer by an import.
constexpr double kFrameNanoseconds = 1e9 / 60;
constexpr int kPdf = 0;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// An opaque PNG of a colour gradient, written row by row.
std::string gradientPng(int width, int height) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x) * 3] = static_cast<uint8_t>(x * 255 / width);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<uint8_t>(y * 255 / height);
            row[static_cast<std::size_t>(x) * 3 + 2] = 90;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A one-page PDF: a US Letter page with a few filled shapes.
std::string onePagePdf() {
    const std::string content = "0.2 0.4 0.8 rg 72 72 468 648 re f 0.9 0.3 0.1 rg 144 288 324 216 re f";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// One import of a picture file: the main thread's CPU time of `importImage` and of its completion (the
// decoding, drawing and writing on the store's queue are left out), over one frame at 60 Hz. The
// argument is the PNG's width and height, or 0 for a one-page PDF.
void BM_ImportMainThread(benchmark::State& state) {
    ombrix::TemporaryFolder home("ombrix-bench");
    ombrix::VirtualRuntime runtime;
    auto world = ombrix::SimWorld::make(ombrix::SimScenario{}, home.path());
    const ombrix::Platform platform = world->platform();
    auto renderer =
        std::make_shared<ombrix::CustomIconRenderer>(ombrix::CustomIconRenderer::Services::from(platform));
    auto store =
        CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                               platform.bundles, platform.imageSources, platform.pdfDocuments, renderer});
    const bool isPdf = state.range(0) == kPdf;
    const std::string path =
        platform.fileSystem->homeDirectory() + (isPdf ? "/Pictures/Page.pdf" : "/Pictures/Picture.png");
    const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(path);
    ombrix::makeFolders(host.parent_path());
    ombrix::writeFileAtomically(
        host, isPdf ? onePagePdf()
                    : gradientPng(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));

    // One import first, so that what the process sets up once (the queue's first job, the first canvas)
    // is not counted against an import.
    store->importImage(path, [](const CustomIconStore::ImportResult&) {});
    runtime.runUntilIdle();

    double mainThread = 0;
    long imports = 0;
    for (auto _ : state) {
        bool succeeded = false;
        const double start = ombrix::threadCpuNanoseconds();
        store->importImage(path, [&](CustomIconStore::ImportResult result) {
            const double completion = ombrix::threadCpuNanoseconds();
            succeeded = std::holds_alternative<std::string>(result);
            mainThread += ombrix::threadCpuNanoseconds() - completion;
        });
        mainThread += ombrix::threadCpuNanoseconds() - start;
        // Under the virtual runtime the queue's work runs here too; it is not the main thread's.
        runtime.runUntilIdle();
        if (!succeeded) {
            state.SkipWithError("the import failed");
            return;
        }
        ++imports;
    }
    const double perImport = mainThread / static_cast<double>(std::max(imports, 1L));
    state.counters["main_thread_frames_per_import"] = perImport / kFrameNanoseconds;
    if (perImport >= kFrameNanoseconds) {
        state.SkipWithError("an import held the main thread for a frame or more");
    }
}
BENCHMARK(BM_ImportMainThread)
    ->Args({512, 512})
    ->Args({2000, 1000})
    ->Args({8000, 8000})
    ->Args({kPdf, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace icon_import_bench
}  // namespace
