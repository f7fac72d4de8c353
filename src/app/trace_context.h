// TraceContext: everything the watchdog's trace thread needs to sample the main thread and write what it
// found, captured once on the main thread at launch; and the trace thread's work itself.
//
// A trace is one short-lived thread per stall. It samples the main thread's stack (at most 32 addresses:
// the program counter, the link register where there is one, and the return addresses of the frame
// chain), names each address by its image and offset, appends the entry with its frame lines to the
// trace file in one write and signals `entryWritten`, then looks up symbol names and appends the names
// line and signals `namesWritten`. Both signals come whatever happened, so a waiter never waits in vain.
// Symbol lookups run only after the main thread goes on. The thread works on its own copy of the
// context; the only thing it shares is the trace file, which it opens for each write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "app/watchdog_trace_file.h"
#include "app/watchdog_trace_reason.h"
#include "runtime/clock.h"

namespace ombrix {

struct TraceContext {
    uint32_t mainThread = 0;                          // the main thread's kernel thread id
    uint64_t stackLow = 0;                            // lowest address of the main thread's stack
    uint64_t stackHigh = 0;                           // highest address (where the stack starts)
    std::vector<WatchdogTrace::Image> images;         // sorted by start
    std::optional<WatchdogTrace::Image> sharedCache;  // "shared cache"; this platform has none
    uint64_t ownImageStart = 0;                       // where the program's own image begins
    uint64_t mask = 0;                                // applied to every sampled address
    std::string path;                                 // the trace file
    std::string system;                               // "macOS Version 15.4"
    std::string app;                                  // "Ombrix 1.2 (34)"
    Duration debugDelay{0};                           // above zero: the trace thread waits first
};

// The two completion signals of one trace thread.
struct TraceSignals {
    std::binary_semaphore entryWritten{0};
    std::binary_semaphore namesWritten{0};
};

// The most addresses one trace holds.
inline constexpr int32_t kTraceCapacity = 32;

// Builds the context on the main thread: the calling thread's id and stack, every loaded image's text
// range, the program's own image, the address mask; makes the trace file's folder and trims the file;
// installs the sampler's signal handler. `system` and `app` are the texts every entry carries.
TraceContext captureTraceContext(std::string path, std::string system, std::string app);

// "macOS " and the version as the process information gives it.
std::string traceSystemText(const std::string& osVersionText);
// The bundle's name (else "Ombrix"), a blank, its version, " (", its build, ")"; each "0" when missing.
std::string traceAppText(const BundleInfo& mainBundle);

// The mask for images that all end at or below 2^36: the low 36 bits; else the low 47 bits.
uint64_t addressMask(const std::vector<WatchdogTrace::Image>& images);

// "<image> +0x<offset>" for an address in a known image or the shared cache, else "0x<address>".
std::string frameText(uint64_t address, const TraceContext& context);
// Symbol names by frame index for frames outside the program's own image that the loader can name:
// "<image file name> <symbol>", or "? <symbol>" without a file name.
std::map<int, std::string> symbolNames(const std::vector<uint64_t>& frames, const TraceContext& context);
// The summary of an entry: "silent <ms> ms | <reason> | <system> | <app>".
std::string traceSummary(int64_t silentMs, WatchdogTraceReason reason, const TraceContext& context);

// The body of the trace thread.
void runTrace(const TraceContext& context, int64_t time, int64_t silentMs, WatchdogTraceReason reason,
              TraceSignals& signals);

}  // namespace ombrix
