// SIGTERM and SIGINT as events of the host's Qt loop, or as a flag a run without a loop polls, so a run
// that is told to end cleans up first.
//
// A signal handler may safely do almost nothing, and never call Qt: the handlers installed here only
// write the signal's number to a pipe (the self-pipe pattern). `listen` puts a socket notifier on the
// pipe's other end, which hands each number to the handler on the main thread, inside the Qt loop, where
// anything may be done. A signal that arrives before `listen` waits in the pipe and is handed over as
// soon as the loop runs; `received()` also tells of one that came after the loop stopped, and is all a
// run without a Qt loop needs.
//
// A run that only polls may be stuck where it cannot poll (writing to a fifo nobody reads). With
// `Repeat::endsAtOnce` the same signal a second time ends the process at once, and after `endAtOnce`
// every signal does; either way the handler first says so on standard error (with the words the run
// gave) and removes the run's scratch folder (`setScratchFolder`), so no end leaves files behind or
// ends without a word. That removal uses only calls a signal handler may make.
//
// While the object lives, the two signals no longer end the process by themselves; when it goes, their
// earlier dispositions come back. One object per process at a time; main thread only. After cleaning
// up, `endBySignal` ends the process by the same signal, so its parent sees what ended it (a shell
// shows 143 for SIGTERM and 130 for SIGINT).
#pragma once

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace ombrix {

class TerminationSignals {
public:
    // What a signal that was handled before does when it comes again: handed over like the first time,
    // or the process ends by it at once.
    enum class Repeat { handled, endsAtOnce };

    // Installs the handlers; `installed()` is false when the pipe could not be made, and the signals then
    // keep their earlier dispositions.
    explicit TerminationSignals(Repeat repeat = Repeat::handled);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool installed() const { return installed_; }

    // Calls `handler` with each signal's number in the Qt loop. Needs the Qt application object.
    using Handler = std::function<void(int signal)>;
    void listen(Handler handler);

    // The first termination signal received so far, or 0.
    int received();

    // From the program's first moments until an object exists, a termination signal is kept for that
    // object to hand over instead of ending the process without a word (`main` asks for this before
    // any library's initializer runs). `releaseEarly` gives both signals their default back where no
    // object will come, and ends the process by a signal kept meanwhile.
    static void keepEarly();
    static void releaseEarly();

    // The folder a signal that ends the process at once removes first (empty: none). The run names its
    // temporary home here while the home exists.
    void setScratchFolder(const std::filesystem::path& folder);

    // From now on a termination signal ends the process at once, after "ombrix: the run was ended by
    // <signal>" and `words` on standard error. For where the run may block and no longer polls.
    void endAtOnce(std::string words);

    // The name a shell user knows a termination signal by; safe in a signal handler.
    static const char* nameOf(int signal);

    // Ends the process by `signal` with its default disposition; never returns.
    [[noreturn]] static void endBySignal(int signal);

private:
    // Reads every number waiting in the pipe; hands each to the handler when `notify`.
    void drain(bool notify);

    int readEnd_ = -1;
    int writeEnd_ = -1;
    bool installed_ = false;
    int first_ = 0;
    Handler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Strings the handler may read at any moment: each stays alive as long as the object.
    std::deque<std::string> published_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace ombrix
