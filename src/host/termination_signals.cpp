#include "host/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace ombrix {

namespace {

// What the handler reads. Lock-free atomics are safe to read in a signal handler; the strings they
// point to belong to the one `TerminationSignals` object and outlive every store.
// The pipe's write end; -1 while no object listens.
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// The signal handled first, or 0.
std::atomic<int> gFirst{0};
// Whether the same signal again ends the process at once.
std::atomic<bool> gRepeatEnds{false};
// The words a signal that ends the process at once adds after its name; none while signals are polled.
std::atomic<const char*> gFinalWords{nullptr};
// The folder removed before such an end; none when there is none.
std::atomic<const char*> gScratch{nullptr};

// A termination signal that came while the program started, before any `TerminationSignals` existed.
std::atomic<int> gEarly{0};

void onEarlySignal(int signal) {
    int none = 0;
    gEarly.compare_exchange_strong(none, signal);
}

// What an object hands back when it goes: the early keeper is no disposition of anyone's.
void restore(int signal, const struct sigaction& previous) {
    if (previous.sa_handler == onEarlySignal) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
        return;
    }
    ::sigaction(signal, &previous, nullptr);
}

constexpr const char* kRepeatWords = " again before it was done; no report was written";
// Folders nested deeper than this are left: the run's home is a few levels deep.
constexpr int kMaxRemovalDepth = 32;

// Signal-safe output: write(2) only, whatever it manages.
void say(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// One entry as getdents64 hands it over.
struct DirectoryEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Empties the folder open at `folder` with only calls a signal handler may make (the directory listing
// comes from the system call itself, not from readdir). Entries removed while listing shift the rest,
// so the listing starts again until a pass finds nothing left.
void emptyFolder(int folder, int depth) {
    alignas(DirectoryEntry) char buffer[4096];
    for (bool removedSome = true; removedSome;) {
        removedSome = false;
        if (::lseek(folder, 0, SEEK_SET) != 0) {
            return;
        }
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                    continue;
                }
                if (::unlinkat(folder, name, 0) == 0) {
                    removedSome = true;
                    continue;
                }
                if (depth >= kMaxRemovalDepth) {
                    continue;
                }
                const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) {
                    continue;
                }
                emptyFolder(inner, depth + 1);
                ::close(inner);
                if (::unlinkat(folder, name, AT_REMOVEDIR) == 0) {
                    removedSome = true;
                }
            }
        }
    }
}

void removeScratch() {
    const char* path = gScratch.load();
    if (path == nullptr) {
        return;
    }
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    emptyFolder(folder, 0);
    ::close(folder);
    ::rmdir(path);
}

[[noreturn]] void endNow(int signal, const char* words) {
    say("ombrix: the run was ended by ");
    say(TerminationSignals::nameOf(signal));
    say(words);
    say("\n");
    removeScratch();
    TerminationSignals::endBySignal(signal);
}

// As little as a handler may do while the run polls: one byte into the pipe (a full pipe already holds
// a signal to act on). Where the run no longer polls, or for the same signal again, the process ends.
void onSignal(int signal) {
    const int savedErrno = errno;
    if (const char* words = gFinalWords.load()) {
        endNow(signal, words);
    }
    int first = 0;
    if (!gFirst.compare_exchange_strong(first, signal) && first == signal && gRepeatEnds.load()) {
        endNow(signal, kRepeatWords);
    }
    const int fd = gWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(Repeat repeat) {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    gWriteEnd.store(writeEnd_);
    gFirst.store(0);
    gRepeatEnds.store(repeat == Repeat::endsAtOnce);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so the rest of the program never sees EINTR because of these.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
    installed_ = true;
    // A signal that came while the program started is handed over as if it came now.
    if (const int early = gEarly.exchange(0)) {
        onSignal(early);
    }
}

TerminationSignals::~TerminationSignals() {
    notifier_.reset();
    if (installed_) {
        restore(SIGTERM, previousTerm_);
        restore(SIGINT, previousInt_);
    }
    gWriteEnd.store(-1);
    gFinalWords.store(nullptr);
    gScratch.store(nullptr);
    gRepeatEnds.store(false);
    if (readEnd_ >= 0) {
        ::close(readEnd_);
    }
    if (writeEnd_ >= 0) {
        ::close(writeEnd_);
    }
}

void TerminationSignals::listen(Handler handler) {
    if (!installed_) {
        return;
    }
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(true); });
}

int TerminationSignals::received() {
    if (installed_) {
        drain(false);
    }
    return first_;
}

const char* TerminationSignals::nameOf(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT (Ctrl-C)";
        default:
            return "a signal";
    }
}

void TerminationSignals::keepEarly() {
    struct sigaction action {};
    action.sa_handler = onEarlySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::releaseEarly() {
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
    }
    if (const int early = gEarly.exchange(0)) {
        endBySignal(early);
    }
}

void TerminationSignals::setScratchFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        gScratch.store(nullptr);
        return;
    }
    published_.push_back(folder.string());
    gScratch.store(published_.back().c_str());
}

void TerminationSignals::endAtOnce(std::string words) {
    if (!installed_) {
        return;
    }
    published_.push_back(std::move(words));
    gFinalWords.store(published_.back().c_str());
    // A signal that came since the run last looked was not acted on: it ends the process now.
    if (const int signal = received()) {
        endNow(signal, published_.back().c_str());
    }
}

void TerminationSignals::drain(bool notify) {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(readEnd_, numbers, sizeof numbers);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (first_ == 0) {
                first_ = numbers[i];
            }
            if (notify && handler_) {
                handler_(numbers[i]);
            }
        }
    }
}

void TerminationSignals::endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only a signal that cannot end the process gets here; its conventional status says the same.
    std::_Exit(128 + signal);
}

}  // namespace ombrix
