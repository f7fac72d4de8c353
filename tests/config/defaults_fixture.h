// A fixture for the settings kept in the program's defaults domain: a fresh domain in the test home, a
// record of every key written to it, and counters of observer notifications.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/observation.h"
#include "runtime/user_defaults.h"
#include "support/test_runtime.h"

namespace ombrix::testing {

// Counts how often anything `read` reads changes, re-arming itself after every change.
class ChangeCount {
public:
    explicit ChangeCount(std::function<void()> read) : read_(std::move(read)) { arm(); }
    ChangeCount(const ChangeCount&) = delete;
    ChangeCount& operator=(const ChangeCount&) = delete;
    ~ChangeCount() { *alive_ = false; }

    int count() const { return count_; }

private:
    void arm() {
        std::weak_ptr<bool> alive = alive_;
        withObservationTracking(read_, [this, alive] {
            if (auto still = alive.lock(); still && *still) {
                ++count_;
                arm();
            }
        });
    }

    std::function<void()> read_;
    int count_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DefaultsTest : public RuntimeTest {
protected:
    static constexpr const char* kDomain = "com.velmorn.ombrix";

    DefaultsTest()
        : defaults_(std::make_shared<UserDefaults>(kDomain, runtime().home() / "Library" / "Preferences")),
          observing_(defaults_->addObserver([this](const std::string& key) { written_.push_back(key); })) {}

    UserDefaults& store() { return *defaults_; }
    const std::shared_ptr<UserDefaults>& defaults() { return defaults_; }

    // The keys whose stored values changed since the last call, in order, one entry per change.
    std::vector<std::string> takeWrites() {
        runUntilIdle();
        return std::exchange(written_, {});
    }

    // The same domain read again from its file, as the next launch would.
    std::shared_ptr<UserDefaults> reopened() {
        return std::make_shared<UserDefaults>(kDomain, runtime().home() / "Library" / "Preferences");
    }

    void storeText(const char* key, const std::string& text) {
        store().set(key, PropertyListValue(Data(text.begin(), text.end())));
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::vector<std::string> written_;
    Subscription observing_;
};

}  // namespace ombrix::testing
