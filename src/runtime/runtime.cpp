/*
 * Holds the state every runtime shares in its base: the language, the locale and the named serial
 * queues behind one mutex, the process-wide pointer to the current runtime, and the operating
 * system's random fill. Derived runtimes call makeCurrent after they are built and resignCurrent
 * before they are destroyed.
 */
#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>

#include <openssl/rand.h>

#include "runtime/log.h"
#include "runtime/main_thread.h"
#include "runtime/serial_queue.h"

namespace ombrix {

Runtime::Runtime() : logStore_(std::make_shared<LogStore>()) {}

Runtime::~Runtime() = default;

std::string Runtime::language() const {
    std::lock_guard lock(stateMutex_);
    return language_;
}

void Runtime::setLanguage(std::string language) {
    std::lock_guard lock(stateMutex_);
    language_ = std::move(language);
}

std::string Runtime::locale() const {
    std::lock_guard lock(stateMutex_);
    return locale_;
}

void Runtime::setLocale(std::string locale) {
    std::lock_guard lock(stateMutex_);
    locale_ = std::move(locale);
}

// The map holds queues weakly, so a name's queue lives only while some caller holds it; once it
// has expired, the next call builds a new queue under the same name. Entries are never erased.
std::shared_ptr<SerialQueue> Runtime::sharedQueue(const std::string& name) {
    std::lock_guard lock(stateMutex_);
    std::shared_ptr<SerialQueue> queue = sharedQueues_[name].lock();
    if (!queue) {
        queue = std::make_shared<SerialQueue>(name);
        sharedQueues_[name] = queue;
    }
    return queue;
}

void Runtime::fillFromSystemRandom(std::span<std::uint8_t> bytes) {
    // RAND_bytes gives 1 on success; an empty span returns without calling it.
    if (bytes.empty() || RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1) {
        return;
    }
    // OpenSSL's generator could not be seeded; the kernel's source behind random_device still works.
    std::random_device device;
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(device());
    }
}

Runtime& Runtime::current() {
    Runtime* runtime = currentOrNull();
    if (runtime == nullptr) {
        std::fputs("ombrix: no runtime is installed\n", stderr);
        std::abort();
    }
    return *runtime;
}

void Runtime::makeCurrent() {
    detail::setMainThread(std::this_thread::get_id());
    // The release store pairs with the acquire load in currentOrNull, so a thread that sees the
    // pointer also sees the runtime as built.
    current_.store(this, std::memory_order_release);
}

void Runtime::resignCurrent() {
    Runtime* expected = this;
    // Clears the pointer and the main thread only while this runtime is still the current one;
    // otherwise both are left untouched.
    if (current_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        detail::setMainThread(std::thread::id());
    }
}

}  // namespace ombrix
