// ProcessInstances: the one instance of a service per running program. On a Mac the program is one
// process over one set of system services, so "the process's instance" needs no key; a host that runs
// several simulated Macs in one process, or starts the program again in the same simulated Mac (a new
// process id), must not hand a program the instance of another. So an instance is found by the platform
// service it is built over and the program's process id, and made afresh for a pair not seen before.
//
// The registry holds its instances weakly: an instance lives as long as the program that asked for it
// keeps it (the application keeps its hiding mechanism for the life of the process), and the registry
// never keeps a finished program's objects, or the simulated Mac under them, alive. Any thread; `make`
// runs under the registry's lock and must not ask the same registry.
#pragma once

#include <sys/types.h>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/platform.h"
#include "platform/processes.h"

namespace ombrix {

template <typename T>
class ProcessInstances {
public:
    // The live instance for `service` and the program running over `platform`, else the one `make`
    // answers, remembered for them. A platform without processes counts as process 0.
    template <typename Make>
    std::shared_ptr<T> instance(const void* service, const Platform& platform, Make&& make) {
        const pid_t pid = platform.processes ? platform.processes->currentPID() : 0;
        std::lock_guard lock(mutex_);
        std::erase_if(instances_, [](const auto& entry) { return entry.second.expired(); });
        const Key key{service, pid};
        if (auto found = instances_.find(key); found != instances_.end()) {
            if (std::shared_ptr<T> live = found->second.lock()) {
                return live;
            }
        }
        std::shared_ptr<T> made = std::forward<Make>(make)();
        instances_[key] = made;
        return made;
    }

private:
    using Key = std::pair<const void*, pid_t>;
    std::mutex mutex_;
    std::map<Key, std::weak_ptr<T>> instances_;
};

}  // namespace ombrix
