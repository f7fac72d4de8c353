#include "host/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace ombrix {

namespace {

// The pipe's write end, for the handler; -1 while no object listens. A lock-free atomic is safe to
// read in a signal handler.
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// As little as a handler may do: one byte into the pipe. A full pipe already holds a signal to act on.
void onSignal(int signal) {
    const int savedErrno = errno;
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

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so the rest of the program never sees EINTR because of these.
    action.sa_flags = SA_RESTART;
    if (repeat == Repeat::endsAtOnce) {
        // The default disposition comes back as the first signal is handled. Both signals share the
        // handler, so a SIGINT after a SIGTERM is still handled; only the same signal again ends it.
        action.sa_flags |= SA_RESETHAND;
    }
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    notifier_.reset();
    if (installed_) {
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ::sigaction(SIGINT, &previousInt_, nullptr);
    }
    gWriteEnd.store(-1);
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
