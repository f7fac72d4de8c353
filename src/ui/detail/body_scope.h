// Internal to the view layer: which environment `ui::environment()` answers while a body runs.
#pragma once

namespace ombrix::ui {
class EnvironmentValues;
}

namespace ombrix::ui::detail {

class BodyScope {
public:
    explicit BodyScope(const EnvironmentValues* environment);
    ~BodyScope();
    BodyScope(const BodyScope&) = delete;
    BodyScope& operator=(const BodyScope&) = delete;

    // The environment of the innermost body running on this thread, or null.
    static const EnvironmentValues* current();

private:
    const EnvironmentValues* previous_;
};

}  // namespace ombrix::ui::detail
