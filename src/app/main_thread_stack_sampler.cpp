#include "app/main_thread_stack_sampler.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace ombrix::StackSampler {

namespace {

// The signal that stops a sampled thread: a real-time one nothing else in the program uses.
constexpr int kSignalAboveRealTimeMinimum = 7;
// How long the sampler waits for the thread to take the signal, and how long a thread stays parked
// waiting for the sampler; both far above the microseconds a sample takes.
constexpr long kCaptureLimitNanos = 100'000'000;
constexpr long kParkLimitNanos = 200'000'000;
constexpr long kPollNanos = 20'000;
constexpr uint64_t kFrameRecordBytes = 16;
constexpr uint64_t kFrameAlignment = 16;

// The hand-over between the sampler and the signal handler.
enum State : int {
    idle,       // no sample under way
    requested,  // the sampler wants the registers of `target`
    captured,   // the handler published them and parks its thread
    released,   // the sampler has walked the stack; the handler may return
};

struct Slot {
    std::atomic<int> state{idle};
    std::atomic<uint32_t> target{0};
    Registers registers;  // written by the handler before `captured`, read by the sampler after it
};

Slot slot;
std::atomic<bool> installed{false};
// Set once process_vm_readv is refused (by a seccomp filter or an old kernel): reads then go through
// the pipe.
std::atomic<bool> usePipe{false};
int pipeEnds[2] = {-1, -1};

int samplerSignal() {
    return SIGRTMIN + kSignalAboveRealTimeMinimum;
}

uint32_t threadID() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void pause(long nanos) {
    timespec delay{0, nanos};
    nanosleep(&delay, nullptr);
}

Registers registersOf(const ucontext_t& context) {
    Registers registers;
#if defined(__x86_64__)
    registers.programCounter = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
    registers.framePointer = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    registers.programCounter = context.uc_mcontext.pc;
    registers.framePointer = context.uc_mcontext.regs[29];
    registers.linkRegister = context.uc_mcontext.regs[30];
#else
#error "the stack sampler knows the registers of x86-64 and arm64 only"
#endif
    return registers;
}

void handleSignal(int, siginfo_t*, void* rawContext) {
    int savedErrno = errno;
    if (slot.target.load() == threadID() && slot.state.load() == requested) {
        slot.registers = registersOf(*static_cast<ucontext_t*>(rawContext));
        int expected = requested;
        if (slot.state.compare_exchange_strong(expected, captured)) {
            for (long waited = 0; slot.state.load() == captured && waited < kParkLimitNanos;
                 waited += kPollNanos) {
                pause(kPollNanos);
            }
            // The sampler is done, or gave up on us: either way the slot is free again.
            expected = captured;
            if (!slot.state.compare_exchange_strong(expected, idle) && expected == released) {
                slot.state.store(idle);
            }
        }
    }
    errno = savedErrno;
}

bool readThroughPipe(uint64_t address, void* out, size_t size) {
    // The kernel copies from our address into the pipe and reports an unmapped one as EFAULT.
    long written = syscall(SYS_write, pipeEnds[1], reinterpret_cast<const void*>(address), size);
    if (written != static_cast<long>(size)) {
        return false;
    }
    return syscall(SYS_read, pipeEnds[0], out, size) == static_cast<long>(size);
}

}  // namespace

int32_t walkFrames(const Registers& registers, uint64_t stackLow, uint64_t stackHigh, uint64_t* buffer,
                   int32_t capacity, ReadMemory read, void* readContext) {
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    int32_t n = 0;
    buffer[n++] = registers.programCounter;
    if (registers.linkRegister && capacity >= 2) {
        buffer[n++] = *registers.linkRegister;
    }
    uint64_t raw = registers.framePointer;
    uint64_t frame = raw & ~kFramePointerTagBit;
    if (n >= capacity || frame < stackLow || frame == 0 || raw % kFrameAlignment != 0 ||
        frame + kFrameRecordBytes > stackHigh) {
        return n;
    }
    while (true) {
        uint64_t record[2];  // the saved frame pointer, then the return address
        if (!read(readContext, frame, record, sizeof record)) {
            break;
        }
        uint64_t saved = record[0];
        uint64_t returnAddress = record[1];
        if (returnAddress == 0) {
            break;
        }
        buffer[n++] = returnAddress;
        if (n >= capacity) {
            break;
        }
        uint64_t next = saved & ~kFramePointerTagBit;
        if (next < stackLow || next <= frame || saved % kFrameAlignment != 0 ||
            next + kFrameRecordBytes > stackHigh) {
            break;
        }
        frame = next;
    }
    return n;
}

bool readMemory(void*, uint64_t address, void* out, size_t size) {
    if (!usePipe.load()) {
        iovec local{out, size};
        iovec remote{reinterpret_cast<void*>(address), size};
        long copied = syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
        if (copied >= 0) {
            return copied == static_cast<long>(size);
        }
        if (errno != EPERM && errno != ENOSYS && errno != EACCES) {
            return false;
        }
        usePipe.store(true);
    }
    return pipeEnds[1] >= 0 && readThroughPipe(address, out, size);
}

bool installSampler() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipeEnds[0] = pipeEnds[1] = -1;
        }
        struct sigaction action = {};
        action.sa_sigaction = handleSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        installed.store(sigaction(samplerSignal(), &action, nullptr) == 0);
    });
    return installed.load();
}

uint32_t currentThreadID() {
    return threadID();
}

std::optional<StackBounds> currentThreadStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return std::nullopt;
    }
    void* address = nullptr;
    size_t size = 0;
    int status = pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        return std::nullopt;
    }
    uint64_t low = reinterpret_cast<uint64_t>(address);
    return StackBounds{low, low + size};
}

int32_t sampleThreadStack(uint32_t thread, uint64_t stackLow, uint64_t stackHigh, uint64_t* buffer,
                          int32_t capacity) {
    if (buffer == nullptr || capacity < 1 || !installed.load() || thread == threadID()) {
        return 0;
    }
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);

    // A handler that gave up on an earlier sampler may still be on its way out.
    long waited = 0;
    for (; slot.state.load() != idle && waited < kParkLimitNanos; waited += kPollNanos) {
        pause(kPollNanos);
    }
    if (slot.state.load() != idle) {
        return 0;
    }
    slot.target.store(thread);
    slot.state.store(requested);
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(thread), samplerSignal()) != 0) {
        slot.state.store(idle);
        return 0;
    }
    for (waited = 0; slot.state.load() != captured && waited < kCaptureLimitNanos; waited += kPollNanos) {
        pause(kPollNanos);
    }
    int expected = requested;
    if (slot.state.compare_exchange_strong(expected, idle)) {
        return 0;  // the thread never took the signal
    }
    if (expected != captured) {
        return 0;
    }
    int32_t n = walkFrames(slot.registers, stackLow, stackHigh, buffer, capacity, readMemory, nullptr);
    expected = captured;
    slot.state.compare_exchange_strong(expected, released);
    return n;
}

bool imageTextRange(uint64_t loadBias, const Elf64_Phdr* headers, size_t count, uint64_t* start,
                    uint64_t* size) {
    if (headers == nullptr || count == 0 || start == nullptr || size == nullptr) {
        return false;
    }
    std::optional<uint64_t> headerAddress;
    std::optional<uint64_t> textEnd;
    for (size_t i = 0; i < count; ++i) {
        const Elf64_Phdr& header = headers[i];
        if (header.p_type != PT_LOAD) {
            continue;
        }
        if (!headerAddress && header.p_offset == 0) {
            headerAddress = loadBias + header.p_vaddr;
        }
        if ((header.p_flags & PF_X) != 0) {
            uint64_t end = loadBias + header.p_vaddr + header.p_memsz;
            textEnd = textEnd ? std::max(*textEnd, end) : end;
        }
    }
    if (!headerAddress || !textEnd || *textEnd <= *headerAddress) {
        return false;
    }
    *start = *headerAddress;
    *size = *textEnd - *headerAddress;
    return true;
}

}  // namespace ombrix::StackSampler
