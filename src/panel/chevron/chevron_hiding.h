// ChevronHiding: what the chevron reads and calls of the hiding controller, and nothing more.
//
// Main thread. The reads are observed: an implementation registers them with the observation
// mechanism, so that the chevron's refreshes re-run when they change. The app fills this seam from the
// hiding controller; tests fake it.
#pragma once

#include <optional>
#include <string>

namespace ombrix {

class ChevronHiding {
public:
    // Why hiding is paused, as far as the chevron tells reasons apart: the two that Settings can fix,
    // and every other.
    enum class PauseKind { wrongLocation, accessibilityMissing, other };

    // Hiding is off (the controller's state is inactive) for a reason.
    struct Pause {
        PauseKind kind = PauseKind::other;
        // The reason's localised detail text, when it has one.
        std::optional<std::string> detail;

        bool operator==(const Pause&) const = default;
    };

    virtual ~ChevronHiding() = default;

    // The state is applying, or an apply pass runs.
    virtual bool isApplying() const = 0;
    // The pause while the state is inactive; none while active or applying.
    virtual std::optional<Pause> pause() const = 0;
    // The localised status line; `namesSingleSystemItem` lets it name the one hidden system item.
    virtual std::string statusLine(bool namesSingleSystemItem) const = 0;
    // Hiding is kept off by something the person can resume.
    virtual bool offersResume() const = 0;
    virtual int hiddenRunningAppCount() const = 0;
    virtual int hiddenSystemItemCount() const = 0;

    // Every icon shows until the person resumes.
    virtual void pauseByUser() = 0;
    virtual void resume() = 0;
    // Stamps a change the person asked for (below macOS 27).
    virtual void noteUserChange(const std::string& reason) = 0;
};

}  // namespace ombrix
