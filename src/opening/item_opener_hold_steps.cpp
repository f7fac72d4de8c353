// Steps every hold of an opened icon shares.
#include "opening/item_opener.h"

namespace ombrix {

Task<Duration> ItemOpener::waitForPointerToLeaveBar() {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    // Icons hiding again under a pointer that rests on the bar would move under it as it aims.
    while (geometry_.isInMenuBar(env_.windows->mouseLocation())) {
        if (co_await isCancelled() || clock.now() - start >= kPointerWaitLimit) {
            break;
        }
        co_await sleepFor(kPointerPoll);
    }
    co_return clock.now() - start;
}

}  // namespace ombrix
