// ProgramPreferences: the program's one `Preferences` over the standard defaults, made on first use by
// whichever asks first (a Settings tab or the object graph), so that it reads the defaults as they stand
// then, and every later asker gets the same one. Main thread; the composition root makes one per program
// and hands it to each that edits the preferences.
#pragma once

#include <memory>
#include <utility>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "runtime/main_thread.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class ProgramPreferences {
public:
    ProgramPreferences(std::shared_ptr<UserDefaults> defaults, OSVersionFlags flags)
        : defaults_(std::move(defaults)), flags_(flags) {}
    ProgramPreferences(const ProgramPreferences&) = delete;
    ProgramPreferences& operator=(const ProgramPreferences&) = delete;

    const std::shared_ptr<Preferences>& get() {
        OMBRIX_ASSERT_MAIN_THREAD();
        if (!preferences_) {
            preferences_ = std::make_shared<Preferences>(defaults_, flags_);
        }
        return preferences_;
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
    OSVersionFlags flags_;
    std::shared_ptr<Preferences> preferences_;
};

}  // namespace ombrix
