/*
 * Prepares and writes the watchdog's stack traces. captureTraceContext, called on the thread to be
 * traced, records that thread's id and stack bounds, the loaded images sorted by start, an address
 * mask and the output path, and installs the stack sampler. runTrace later samples that thread
 * with the saved context and writes one entry whose frames are named by image and offset. It then
 * appends a line of symbol names for frames outside the program's own image, releasing a signal
 * after each step.
 */
#include "app/trace_context.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "app/main_thread_stack_sampler.h"

namespace ombrix {

namespace {

// The mask keeps the low 36 bits of an address unless some image ends above 2^36, in which case
// addressMask picks the 47-bit mask.
constexpr uint64_t kSmallAddressLimit = uint64_t{1} << 36;
constexpr uint64_t kSmallAddressMask = kSmallAddressLimit - 1;
constexpr uint64_t kWideAddressMask = (uint64_t{1} << 47) - 1;
constexpr std::string_view kFallbackAppName = "Ombrix";
constexpr std::string_view kSharedCacheName = "shared cache";

// Example: "/usr/lib/libc.so.6" gives "libc.so.6"; a path with no slash is returned whole.
std::string fileNameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The program itself has no name in the loader's list; the kernel knows its file.
std::string executableName() {
    std::array<char, 4096> buffer{};
    // readlink does not end the text with a null, so the returned length is used; one byte is held
    // back, and a failure or an empty result gives an empty name.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? fileNameOfPath(std::string_view(buffer.data(), static_cast<size_t>(length)))
                      : std::string();
}

std::vector<WatchdogTrace::Image> loadedImages() {
    std::vector<WatchdogTrace::Image> images;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* list = static_cast<std::vector<WatchdogTrace::Image>*>(data);
            std::string name = info->dlpi_name != nullptr ? fileNameOfPath(info->dlpi_name) : std::string();
            // A nameless object met while the list is still empty is taken as the program itself;
            // an image is kept only when it has a name and StackSampler finds a text range for it.
            if (name.empty() && list->empty()) {
                name = executableName();  // the first object is the program
            }
            uint64_t start = 0;
            uint64_t size = 0;
            if (!name.empty() && StackSampler::imageTextRange(info->dlpi_addr, info->dlpi_phdr,
                                                              info->dlpi_phnum, &start, &size)) {
                list->push_back(WatchdogTrace::Image{std::move(name), start, size});
            }
            // Returning zero lets dl_iterate_phdr go on to the next object.
            return 0;
        },
        &images);
    return images;
}

// The image holding `address`, by bisection over images sorted by start.
const WatchdogTrace::Image* imageContaining(uint64_t address,
                                            const std::vector<WatchdogTrace::Image>& images) {
    // upper_bound finds the first image starting above the address, and the one before it is the
    // last starting at or below it. Example: with images at 0x1000 and 0x3000, address 0x1200
    // gives the 0x1000 image if that image contains it, and an address below 0x1000 gives null.
    // The images must be sorted by start.
    auto after =
        std::upper_bound(images.begin(), images.end(), address,
                         [](uint64_t a, const WatchdogTrace::Image& image) { return a < image.start; });
    if (after == images.begin()) {
        return nullptr;
    }
    const WatchdogTrace::Image& candidate = *std::prev(after);
    return candidate.contains(address) ? &candidate : nullptr;
}

}  // namespace

std::string_view text(WatchdogTraceReason reason) {
    switch (reason) {
        case WatchdogTraceReason::exit:
            return "exited, separator expanded";
        case WatchdogTraceReason::released:
            return "released";
        case WatchdogTraceReason::nothingHeld:
            return "nothing held";
        case WatchdogTraceReason::duringUpdate:
            return "stalled while installing an update";
    }
    // Reached only for a value outside the listed reasons.
    return "released";
}

std::string traceSystemText(const std::string& osVersionText) {
    return "macOS " + osVersionText;
}

// A missing name falls back to kFallbackAppName and missing versions to "0"; for example name N,
// short version 1.2 and build 34 give "N 1.2 (34)".
std::string traceAppText(const BundleInfo& mainBundle) {
    return mainBundle.name().value_or(std::string(kFallbackAppName)) + " " +
           mainBundle.shortVersion().value_or("0") + " (" + mainBundle.version().value_or("0") + ")";
}

uint64_t addressMask(const std::vector<WatchdogTrace::Image>& images) {
    bool wide = std::any_of(images.begin(), images.end(), [](const WatchdogTrace::Image& image) {
        return image.start + image.size > kSmallAddressLimit;
    });
    return wide ? kWideAddressMask : kSmallAddressMask;
}

TraceContext captureTraceContext(std::string path, std::string system, std::string app) {
    TraceContext context;
    // Records the calling thread as the one to sample, so this must be called on the thread the
    // watchdog is to trace.
    context.mainThread = StackSampler::currentThreadID();
    if (auto stack = StackSampler::currentThreadStack()) {
        context.stackLow = stack->low;
        context.stackHigh = stack->high;
    }
    context.images = loadedImages();
    // Sorted because imageContaining bisects by start.
    std::sort(context.images.begin(), context.images.end(),
              [](const WatchdogTrace::Image& a, const WatchdogTrace::Image& b) { return a.start < b.start; });
    // Images here are mapped one by one; there is no shared cache to describe.
    context.sharedCache.reset();
    Dl_info own{};
    // dladdr on a function of this file gives the base of the image holding this code; symbolNames
    // skips frames in that image.
    if (dladdr(reinterpret_cast<void*>(&captureTraceContext), &own) != 0) {
        context.ownImageStart = reinterpret_cast<uint64_t>(own.dli_fbase);
    }
    context.mask = addressMask(context.images);
    context.path = std::move(path);
    context.system = std::move(system);
    context.app = std::move(app);
    WatchdogTrace::trim(context.path);
    StackSampler::installSampler();
    return context;
}

std::string frameText(uint64_t address, const TraceContext& context) {
    // Example: with the 36-bit mask and an image "app" starting at 0x100000, address 0x100a20
    // reads "app +0xa20"; an address in no image and no shared cache is printed as bare hex.
    uint64_t a = address & context.mask;
    if (const auto* image = imageContaining(a, context.images)) {
        return fmt::format("{} +0x{:x}", image->name, a - image->start);
    }
    if (context.sharedCache && context.sharedCache->contains(a)) {
        return fmt::format("{} +0x{:x}", kSharedCacheName, a - context.sharedCache->start);
    }
    return fmt::format("0x{:x}", a);
}

std::map<int, std::string> symbolNames(const std::vector<uint64_t>& frames, const TraceContext& context) {
    std::map<int, std::string> names;
    for (size_t i = 0; i < frames.size(); ++i) {
        uint64_t a = frames[i] & context.mask;
        const auto* image = imageContaining(a, context.images);
        // Keys are positions in the frames list, so a names line can be matched to its entry's
        // frames; zero addresses are skipped too.
        if (a == 0 || (image != nullptr && image->start == context.ownImageStart)) {
            continue;  // the program's own frames are read from its image offsets
        }
        Dl_info info{};
        // A frame that dladdr cannot resolve to a symbol gets no entry rather than a placeholder.
        if (dladdr(reinterpret_cast<void*>(a), &info) == 0 || info.dli_sname == nullptr) {
            continue;
        }
        std::string file = info.dli_fname != nullptr && *info.dli_fname != '\0'
                               ? fileNameOfPath(info.dli_fname)
                               : std::string("?");
        names[static_cast<int>(i)] = file + " " + info.dli_sname;
    }
    return names;
}

std::string traceSummary(int64_t silentMs, WatchdogTraceReason reason, const TraceContext& context) {
    return fmt::format("silent {} ms | {} | {} | {}", silentMs, text(reason), context.system, context.app);
}

void runTrace(const TraceContext& context, int64_t time, int64_t silentMs, WatchdogTraceReason reason,
              TraceSignals& signals) {
    if (context.debugDelay > Duration::zero()) {
        std::this_thread::sleep_for(context.debugDelay);
    }
    std::array<uint64_t, kTraceCapacity> buffer{};
    int32_t count = StackSampler::sampleThreadStack(context.mainThread, context.stackLow, context.stackHigh,
                                                    buffer.data(), kTraceCapacity);
    // A negative count from the sampler is clamped to zero, which gives an entry with no frames.
    std::vector<uint64_t> frames(buffer.begin(), buffer.begin() + std::max(count, 0));

    WatchdogTrace::Entry entry{time, traceSummary(silentMs, reason, context), {}, {}};
    for (uint64_t frame : frames) {
        entry.frames.push_back(frameText(frame, context));
    }
    WatchdogTrace::append(WatchdogTrace::render({entry}), context.path.c_str());
    // The entry is written and entryWritten released before any symbol lookup, so a waiter can go
    // on once the entry is in the file; namesWritten is released even when no names line is
    // written, so its waiter is never left hanging.
    signals.entryWritten.release();

    std::map<int, std::string> names = symbolNames(frames, context);
    if (!names.empty()) {
        WatchdogTrace::append(WatchdogTrace::namesLine(time, names), context.path.c_str());
    }
    signals.namesWritten.release();
}

}  // namespace ombrix
