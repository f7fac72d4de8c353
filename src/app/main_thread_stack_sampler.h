// The main-thread stack sampler: the low-level routines that stop one thread of this process for a
// moment, take its registers and walk its chain of frame pointers, and that find the loaded images'
// text ranges. The watchdog's trace thread uses them to see where a stalled main thread is stuck.
//
// How a thread is stopped. `installSampler` (once, on the main thread at launch) installs a handler for
// one real-time signal. `sampleThreadStack` sends that signal to the thread; the handler copies the
// interrupted registers out of its signal context, publishes them and parks the thread until the
// sampler has walked the stack (or a short limit passes, so a sampler that never comes back cannot hold
// the thread). The walk then runs on the sampler's thread while the sampled one waits. A thread that
// does not take the signal within a short limit (it blocks the signal, or has ended) gives no frames.
//
// How memory is read. Every read of the sampled stack goes through `readMemory`, which asks the kernel
// to copy the bytes (process_vm_readv on this process, or a write into a pipe where that call is
// refused): an address that is not mapped is reported as a failed read, never a fault, so a corrupt
// frame chain ends the walk instead of the process.
//
// Nothing here allocates, locks or looks up symbols while the sampled thread is parked; the handler does
// only async-signal-safe work. One sample runs at a time; concurrent callers wait their turn.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ombrix::StackSampler {

// What a frame-pointer walk needs of a stopped thread's registers.
struct Registers {
    uint64_t programCounter = 0;
    uint64_t framePointer = 0;
    // The return address held in a register (arm64); x86-64 keeps it on the stack, so it has none.
    std::optional<uint64_t> linkRegister;
};

// Reads exactly `size` bytes at `address` into `out`; false when any of them cannot be read.
using ReadMemory = bool (*)(void* context, uint64_t address, void* out, size_t size);

// Frame pointers may carry a tag in bit 60; the walk follows them with it cleared.
inline constexpr uint64_t kFramePointerTagBit = uint64_t{1} << 60;

// Writes at most `capacity` addresses to `buffer`: the program counter, the link register when there is
// one, then the return address of every frame record, climbing the stack from the frame pointer. The
// walk ends at a failed read, a return address of 0, or a saved frame pointer that leaves
// [stackLow, stackHigh), is not 16-byte aligned or does not climb. Returns how many were written.
int32_t walkFrames(const Registers& registers, uint64_t stackLow, uint64_t stackHigh, uint64_t* buffer,
                   int32_t capacity, ReadMemory read, void* readContext);

// The kernel-checked read described above; `context` is unused. Async-signal-safe.
bool readMemory(void* context, uint64_t address, void* out, size_t size);

// Installs the signal handler; once per process, on any thread (the main thread at launch). False when
// the handler could not be installed, after which every sample gives no frames.
bool installSampler();

// The calling thread's kernel id and stack bounds (lowest address, highest address).
uint32_t currentThreadID();
struct StackBounds {
    uint64_t low = 0;
    uint64_t high = 0;
};
std::optional<StackBounds> currentThreadStack();

// Stops thread `thread` of this process, walks its frames as `walkFrames` does with `readMemory`, and
// lets it go on. Returns the number of addresses written; 0 when the thread could not be stopped.
// Called from a thread other than `thread`.
int32_t sampleThreadStack(uint32_t thread, uint64_t stackLow, uint64_t stackHigh, uint64_t* buffer,
                          int32_t capacity);

// The text range of a loaded ELF image from its program headers: `start` is the address of the image's
// header (`loadBias` plus where the first loadable segment maps file offset 0), `size` reaches the end
// of its last executable loadable segment. False without program headers, a loadable segment at file
// offset 0, or an executable segment.
bool imageTextRange(uint64_t loadBias, const Elf64_Phdr* headers, size_t count, uint64_t* start,
                    uint64_t* size);

}  // namespace ombrix::StackSampler
