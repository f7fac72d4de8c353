/*
 * Tests the main-thread stack sampler and the formatting of its trace text. FakeStack stands in
 * for memory through a read callback, so walkFrames can be checked against made-up frame records,
 * a single 16-byte read at a time. Other tests cover readMemory, the executable range of an ELF
 * image, and live sampling. The live tests park the main thread in spinOuter/spinInner while a
 * second thread samples it, and the shared atomics carry the handshake between them. The last
 * tests pin how frames, address masks, summaries and app texts are written.
 */
#include "app/main_thread_stack_sampler.h"

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "app/trace_context.h"
#include "runtime/files.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace main_thread_stack_sampler_test {

using StackSampler::Registers;

// Stack bounds passed to walkFrames. The cases show that a frame pointer below kLow is rejected,
// and so is one equal to kHigh.
constexpr uint64_t kLow = 0x1000;
constexpr uint64_t kHigh = 0x2000;

// Frame records at chosen addresses; everything else fails to read.
struct FakeStack {
    // Each key is a frame pointer, and its value is the two words stored there: the saved frame
    // pointer, then the return address.
    std::map<uint64_t, std::pair<uint64_t, uint64_t>> records;  // frame pointer -> (saved fp, return address)

    // Only reads of 16 bytes at an address in the map succeed, so any other address acts as
    // unreadable memory and any other read size fails.
    static bool read(void* context, uint64_t address, void* out, size_t size) {
        auto* stack = static_cast<FakeStack*>(context);
        auto found = stack->records.find(address);
        if (found == stack->records.end() || size != 16) {
            return false;
        }
        uint64_t record[2] = {found->second.first, found->second.second};
        std::memcpy(out, record, sizeof record);
        return true;
    }

    std::vector<uint64_t> walk(const Registers& registers, int32_t capacity = 32) {
        // At least one element, so data() points at real storage even for capacity 0. The vector
        // is then cut to the count walkFrames returns.
        std::vector<uint64_t> buffer(static_cast<size_t>(std::max(capacity, 1)));
        int32_t n = StackSampler::walkFrames(registers, kLow, kHigh, buffer.data(), capacity, read, this);
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
};

TEST(StackSamplerWalk, FollowsClimbingFrameRecordsAndStopsWhereTheChainGoesWrong) {
    const uint64_t tag = StackSampler::kFramePointerTagBit;
    struct Case {
        const char* what;
        std::map<uint64_t, std::pair<uint64_t, uint64_t>> records;
        Registers registers;
        int32_t capacity;
        std::vector<uint64_t> expected;
    };
    // Registers are listed as program counter, frame pointer, link register. In the first case the
    // output is the pc 0xf0, then the lr 0xb0, then the return addresses 0xa1 and 0xa2. The record
    // at 0x1300 has return address 0, so it adds nothing, and its saved pointer 0 ends the walk.
    // The cases show that a saved frame pointer must be 16-aligned, strictly above the current one
    // and below kHigh. When it is not, the walk stops, but the return address of the current
    // record is still added.
    const std::vector<Case> cases = {
        {"a chain to its end",
         {{0x1100, {0x1200, 0xa1}}, {0x1200, {0x1300, 0xa2}}, {0x1300, {0, 0}}},
         {0xf0, 0x1100, 0xb0},
         32,
         {0xf0, 0xb0, 0xa1, 0xa2}},
        {"capacity 1: the program counter", {{0x1100, {0x1200, 0xa1}}}, {0xf0, 0x1100, 0xb0}, 1, {0xf0}},
        {"capacity 2: and the link register",
         {{0x1100, {0x1200, 0xa1}}},
         {0xf0, 0x1100, 0xb0},
         2,
         {0xf0, 0xb0}},
        {"capacity 2 without a link register",
         {{0x1100, {0x1200, 0xa1}}},
         {0xf0, 0x1100, {}},
         2,
         {0xf0, 0xa1}},
        {"capacity 0", {}, {0xf0, 0x1100, 0xb0}, 0, {}},
        {"bit 60 of a frame pointer is ignored",
         {{0x1100, {0x1200 | tag, 0xa1}}, {0x1200, {0, 0xa2}}},
         {0xf0, 0x1100 | tag, {}},
         32,
         {0xf0, 0xa1, 0xa2}},
        {"a saved frame pointer equal to the current one",
         {{0x1100, {0x1100, 0xa1}}},
         {0xf0, 0x1100, {}},
         32,
         {0xf0, 0xa1}},
        {"a saved frame pointer below the current one",
         {{0x1200, {0x1100, 0xa1}}, {0x1100, {0x1200, 0xa2}}},
         {0xf0, 0x1200, {}},
         32,
         {0xf0, 0xa1}},
        {"a return address of 0 is not added", {{0x1100, {0x1200, 0}}}, {0xf0, 0x1100, {}}, 32, {0xf0}},
        {"a misaligned saved frame pointer",
         {{0x1100, {0x1208, 0xa1}}, {0x1208, {0, 0xa2}}},
         {0xf0, 0x1100, {}},
         32,
         {0xf0, 0xa1}},
        {"a saved frame pointer off the stack",
         {{0x1100, {0x2000, 0xa1}}},
         {0xf0, 0x1100, {}},
         32,
         {0xf0, 0xa1}},
        {"a frame record that cannot be read",
         {{0x1100, {0x1200, 0xa1}}},
         {0xf0, 0x1100, {}},
         32,
         {0xf0, 0xa1}},
        {"a first frame pointer below the stack", {{0x0800, {0x1200, 0xa1}}}, {0xf0, 0x0800, {}}, 32, {0xf0}},
        {"a misaligned first frame pointer", {{0x1108, {0x1200, 0xa1}}}, {0xf0, 0x1108, {}}, 32, {0xf0}},
    };
    for (const Case& c : cases) {
        FakeStack stack{c.records};
        EXPECT_EQ(stack.walk(c.registers, c.capacity), c.expected) << c.what;
    }
}

// A null context reads this process's own memory. Address 8 is unmapped, and readMemory returns
// false there instead of faulting.
TEST(StackSamplerMemory, AnUnmappedAddressIsAFailedReadNotAFault) {
    uint64_t value = 0x1234;
    uint64_t out = 0;
    EXPECT_TRUE(StackSampler::readMemory(nullptr, reinterpret_cast<uint64_t>(&value), &out, sizeof out));
    EXPECT_EQ(out, 0x1234u);
    EXPECT_FALSE(StackSampler::readMemory(nullptr, 8, &out, sizeof out));
}

// The PT_PHDR entry is skipped. The executable segment at 0x1000 with size 0x500 ends at 0x1500,
// so the range starts at the base 0x7f0000 and has size 0x1500. With only the first two headers
// there is no executable segment, and the call fails.
TEST(StackSamplerImages, TheTextRangeRunsFromTheHeaderToTheEndOfTheLastExecutableSegment) {
    Elf64_Phdr headers[3] = {};
    headers[0].p_type = PT_PHDR;
    headers[1].p_type = PT_LOAD;
    headers[1].p_flags = PF_R;
    headers[1].p_vaddr = 0;
    headers[1].p_memsz = 0x800;
    headers[2].p_type = PT_LOAD;
    headers[2].p_flags = PF_R | PF_X;
    headers[2].p_offset = 0x1000;
    headers[2].p_vaddr = 0x1000;
    headers[2].p_memsz = 0x500;
    uint64_t start = 0;
    uint64_t size = 0;
    ASSERT_TRUE(StackSampler::imageTextRange(0x7f0000, headers, 3, &start, &size));
    EXPECT_EQ(start, 0x7f0000u);
    EXPECT_EQ(size, 0x1500u);
    EXPECT_FALSE(StackSampler::imageTextRange(0x7f0000, headers, 2, &start, &size))
        << "no executable segment";
    EXPECT_FALSE(StackSampler::imageTextRange(0x7f0000, headers, 0, &start, &size));
}

// The main thread parks in these two frames while another thread samples it.
std::atomic<bool> sampled{false};
// Return addresses recorded by the parked frames, so the test can find them among the sampled
// frames.
std::atomic<uint64_t> returnIntoOuter{0};
std::atomic<uint64_t> returnIntoTest{0};

// noinline keeps this a real frame with its own return address into spinOuter.
[[gnu::noinline]] void spinInner() {
    returnIntoOuter = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    while (!sampled.load()) {
        // The empty asm with a memory clobber keeps the wait loop in place and re-reading memory
        // while the sampler runs.
        asm volatile("" ::: "memory");
    }
}

[[gnu::noinline]] void spinOuter() {
    returnIntoTest = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    spinInner();
    asm volatile("" ::: "memory");  // keeps the call from becoming a jump
}

TEST(StackSamplerLive, SamplesTheMainThreadsRealFrames) {
    testing::TempDir dir;
    TraceContext context = captureTraceContext((dir.path() / "Logs" / "Watchdog.txt").string(),
                                               "macOS Version 15.4", "Ombrix 1.0 (1)");
    // The sampler must be installed before sampleThreadStack is called. A nonzero stackLow shows
    // the context recorded the main thread's stack bounds.
    ASSERT_TRUE(StackSampler::installSampler());
    ASSERT_NE(context.stackLow, 0u);

    // The atomics are shared by both live tests, so they are reset before each handshake.
    sampled = false;
    returnIntoOuter = 0;
    std::vector<uint64_t> frames;
    std::thread sampler([&] {
        // Waits until spinInner has stored its return address, which means the main thread is
        // inside both parked frames.
        while (returnIntoOuter.load() == 0) {
            std::this_thread::yield();
        }
        std::vector<uint64_t> buffer(kTraceCapacity);
        int32_t n = StackSampler::sampleThreadStack(context.mainThread, context.stackLow, context.stackHigh,
                                                    buffer.data(), kTraceCapacity);
        // A negative count is treated as no frames.
        buffer.resize(static_cast<size_t>(std::max(n, 0)));
        frames = buffer;
        // Releases the main thread from spinInner.
        sampled = true;
    });
    spinOuter();
    sampler.join();

    ASSERT_GE(frames.size(), 3u);
    // The return into spinOuter must appear, and the frame just after it must be the return into
    // the test body, so the walk followed the chain through both frames.
    auto inner = std::find(frames.begin(), frames.end(), returnIntoOuter.load());
    ASSERT_NE(inner, frames.end()) << "the walk passes through the spinning frame's caller";
    ASSERT_NE(inner + 1, frames.end());
    EXPECT_EQ(*(inner + 1), returnIntoTest.load()) << "and then through the test's own frame";

    // The program's frames print as offsets into its own image, and get no names.
    std::string text = frameText(returnIntoTest.load(), context);
    // The first "0x" must come right after " +", which is the "image +0xoffset" form and not bare
    // hex.
    EXPECT_EQ(text.find("0x"), text.find(" +0x") + 2) << text;
    std::map<int, std::string> names = symbolNames(frames, context);
    // Frames in the program's own image are not named; the key is the frame's index in the sampled
    // list.
    EXPECT_FALSE(names.contains(static_cast<int>(inner - frames.begin())));
}

TEST(StackSamplerLive, ATraceOfTheMainThreadLandsInTheFile) {
    testing::TempDir dir;
    auto path = dir.path() / "Logs" / "Ombrix" / "Watchdog.txt";
    TraceContext context = captureTraceContext(path.string(), "macOS Version 15.4", "Ombrix 1.0 (1)");

    sampled = false;
    returnIntoOuter = 0;
    TraceSignals signals;
    std::thread tracer([&] {
        while (returnIntoOuter.load() == 0) {
            std::this_thread::yield();
        }
        // Arguments are the entry time, the silent milliseconds and the reason, which go into the
        // entry's summary, plus signals, which are released as the entry and then the names are
        // written.
        runTrace(context, 1'700'000'000'000, 2500, WatchdogTraceReason::released, signals);
        sampled = true;
    });
    spinOuter();
    tracer.join();
    // try_acquire succeeds only if runTrace already released each semaphore.
    EXPECT_TRUE(signals.entryWritten.try_acquire());
    EXPECT_TRUE(signals.namesWritten.try_acquire());

    ReadFileResult file = readFile(path, 1 << 20);
    ASSERT_TRUE(file);
    std::vector<WatchdogTrace::Entry> entries = WatchdogTrace::parse(*file.bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].time, 1'700'000'000'000);
    EXPECT_EQ(entries[0].summary, "silent 2500 ms | released | macOS Version 15.4 | Ombrix 1.0 (1)");
    EXPECT_GE(entries[0].frames.size(), 3u);
    EXPECT_LE(entries[0].frames.size(), static_cast<size_t>(kTraceCapacity));
    // Rendering the parsed entries must give back the exact bytes in the file.
    EXPECT_EQ(WatchdogTrace::render(entries), *file.bytes) << "written in the file's own form";
}

TEST(StackSamplerLive, AThreadThatIsGoneGivesNoFrames) {
    StackSampler::installSampler();
    uint32_t gone = 0;
    // The ID is taken inside a thread that has ended by the time it is sampled, so even the widest
    // stack bounds yield 0 frames.
    std::thread([&] { gone = StackSampler::currentThreadID(); }).join();
    uint64_t buffer[4] = {};
    EXPECT_EQ(StackSampler::sampleThreadStack(gone, 0, ~uint64_t{0}, buffer, 4), 0);
}

TEST(TraceFrames, NameAddressesByImageOffsetOrPlainHexadecimal) {
    TraceContext context;
    // Each image is a name, a start and a size; libc covers 0x2000 up to but not including 0x2100.
    context.images = {{"Ombrix", 0x1000, 0x100}, {"libc.so.6", 0x2000, 0x100}};
    context.ownImageStart = 0x1000;
    context.mask = addressMask(context.images);
    // With images ending near 0x2100 the mask is 36 bits; an image at 1 << 36 raises it to 47
    // bits.
    EXPECT_EQ(context.mask, (uint64_t{1} << 36) - 1);
    EXPECT_EQ(frameText(0x1010, context), "Ombrix +0x10");
    EXPECT_EQ(frameText(0x20ff, context), "libc.so.6 +0xff");
    // 0x2100 is one past libc's end and falls in no image, so it prints as plain hex.
    EXPECT_EQ(frameText(0x2100, context), "0x2100");
    // The low 36 bits of 0xabc0000001010 are 0x1010, which falls inside the program's image at
    // offset 0x10.
    EXPECT_EQ(frameText(0xabc0000001010, context), "Ombrix +0x10") << "bits above the mask are dropped";
    // Addresses inside the shared cache print as offsets into it, just like image addresses.
    context.sharedCache = WatchdogTrace::Image{"shared cache", 0x4000, 0x1000};
    EXPECT_EQ(frameText(0x4abc, context), "shared cache +0xabc");

    EXPECT_EQ(addressMask({{"high", uint64_t{1} << 36, 1}}), (uint64_t{1} << 47) - 1);
    // Neither an own-image frame nor address 0 gets a name.
    EXPECT_TRUE(symbolNames({0x1010, 0}, context).empty());
}

TEST(TraceFrames, TheSummaryAndAppTextsFollowTheEntryForm) {
    TraceContext context;
    context.system = traceSystemText("Version 15.4");
    // The app text takes CFBundleName and CFBundleShortVersionString. A missing build prints as
    // (0), and an empty BundleInfo falls back to "Ombrix 0 (0)".
    context.app = traceAppText(BundleInfo{"/Applications/Ombrix.app",
                                          {{"CFBundleName", PropertyListValue("Ombrix")},
                                           {"CFBundleShortVersionString", PropertyListValue("1.2")}}});
    EXPECT_EQ(traceSummary(2100, WatchdogTraceReason::duringUpdate, context),
              "silent 2100 ms | stalled while installing an update | macOS Version 15.4 | Ombrix 1.2 (0)");
    EXPECT_EQ(traceAppText(BundleInfo{}), "Ombrix 0 (0)");
}

}  // namespace main_thread_stack_sampler_test
}  // namespace
}  // namespace ombrix
