/*
 * Scopes nest like a stack: each BodyScope makes its environment the thread's current one, and its
 * destructor puts back the one it replaced.
 */
#include "ui/detail/body_scope.h"

namespace ombrix::ui::detail {

namespace {
thread_local const EnvironmentValues* tEnvironment = nullptr;
}

BodyScope::BodyScope(const EnvironmentValues* environment) : previous_(tEnvironment) {
    tEnvironment = environment;
}

BodyScope::~BodyScope() {
    tEnvironment = previous_;
}

const EnvironmentValues* BodyScope::current() {
    return tEnvironment;
}

}  // namespace ombrix::ui::detail
