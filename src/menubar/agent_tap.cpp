/*
 * Keeps Accessibility notification registrations on one process's application element and its
 * windows, and forwards arriving notifications to a handler. `make` builds the tap and the
 * platform observer, whose callback reaches the handler only through a weak pointer to the
 * `Forwarder`, so resetting that `Forwarder` cuts delivery. `refresh` runs `addNotifications` on
 * the tap's serial queue with copies of the tap's state, then merges the pass's registrations,
 * windows and application flag back into the tap when it resumes. `isRefreshing_` and
 * `needsAnotherRefresh_` fold requests made meanwhile into extra rounds of that loop. `uninstall`,
 * and a pass that finds the tap uninstalled, hand their registrations to `removeRegistrations`,
 * which unregisters them on the queue's executor.
 */
#include "menubar/agent_tap.h"

#include <algorithm>

#include "menubar/ax_element.h"
#include "runtime/value_hash.h"

namespace ombrix {

const std::vector<std::string>& AgentTap::applicationNotifications() {
    // Each list is built once, on first call, and returned by reference. The application list is
    // the window list plus `windowCreated`, so the application element also reports new windows.
    static const std::vector<std::string> names{AXNotification::created,       AXNotification::destroyed,
                                                AXNotification::resized,       AXNotification::moved,
                                                AXNotification::layoutChanged, AXNotification::windowCreated};
    return names;
}

const std::vector<std::string>& AgentTap::windowNotifications() {
    static const std::vector<std::string> names{AXNotification::created, AXNotification::destroyed,
                                                AXNotification::resized, AXNotification::moved,
                                                AXNotification::layoutChanged};
    return names;
}

std::shared_ptr<AgentTap> AgentTap::make(std::shared_ptr<Accessibility> accessibility, pid_t pid,
                                         Deliver deliver, std::shared_ptr<SerialQueue> queue) {
    // The constructor is private, so `make_shared` cannot reach it.
    std::shared_ptr<AgentTap> tap(new AgentTap(accessibility, pid, std::move(queue)));
    tap->forwarder_ = std::make_shared<Forwarder>(Forwarder{std::move(deliver)});
    // The callback holds only a weak pointer. A strong one would keep the handler alive after
    // `uninstall` resets `forwarder_`.
    std::weak_ptr<Forwarder> forwarder = tap->forwarder_;
    auto created =
        accessibility->createObserver(pid, [forwarder](AXUIElement element, const std::string& name) {
            // Without a forwarder the tap was uninstalled: a notification already on its way is dropped.
            if (auto f = forwarder.lock()) {
                f->deliver(name, element);
            }
        });
    // Anything other than a non-null observer in the variant gives a null tap. The half-built tap
    // is then destroyed, and its destructor's `uninstall` returns at once because `isInstalled_`
    // is still false.
    auto* observer = std::get_if<std::shared_ptr<AXObserver>>(&created);
    if (!observer || !*observer) {
        return nullptr;
    }
    tap->observer_ = *observer;
    tap->isInstalled_ = true;
    return tap;
}

AgentTap::~AgentTap() {
    uninstall();
}

Task<std::vector<AgentTap::Refusal>> AgentTap::refresh(std::shared_ptr<AgentTap> tap) {
    if (!tap->isInstalled_) {
        co_return std::vector<Refusal>{};
    }
    // A caller arriving during a pass only sets the flag and gets an empty list. The running
    // coroutine loops once more, and that round's refusals go to the first caller.
    if (tap->isRefreshing_) {
        tap->needsAnotherRefresh_ = true;
        co_return std::vector<Refusal>{};
    }
    tap->isRefreshing_ = true;
    std::vector<Refusal> gathered;
    do {
        // Cleared before the snapshot, so a request made during this round's await sets it again
        // and causes another round.
        tap->needsAnotherRefresh_ = false;
        // The pass holds the platform's observer, so it stays alive however the tap changes meanwhile.
        std::shared_ptr<Accessibility> accessibility = tap->accessibility_;
        std::shared_ptr<AXObserver> observer = tap->observer_;
        // Windows known at this point are skipped by the pass. The application is offered only
        // until it is observed.
        std::vector<AXUIElement> known = tap->windows_;
        bool includeApplication = !tap->observesApplication_;
        pid_t pid = tap->pid_;
        // The job reads the frame's own copies, which live until the task resumes.
        Pass pass = co_await tap->queue_->run(
            [&] { return addNotifications(*accessibility, pid, *observer, known, includeApplication); });
        if (!tap->isInstalled_) {
            // Uninstalled while the pass ran: what it registered must not outlive the tap.
            AgentTap::removeRegistrations(tap->queue_, observer, std::move(pass.registrations));
            tap->isRefreshing_ = false;
            co_return gathered;
        }
        tap->registrations_.insert(tap->registrations_.end(), pass.registrations.begin(),
                                   pass.registrations.end());
        // Once observed, the application stays observed. A round that did not include it reports
        // false, and the OR keeps the earlier true.
        tap->observesApplication_ = tap->observesApplication_ || pass.observesApplication;
        // Each reported window is added only when absent, so `windows_` holds no duplicates.
        for (AXUIElement window : pass.windows) {
            if (std::find(tap->windows_.begin(), tap->windows_.end(), window) == tap->windows_.end()) {
                tap->windows_.push_back(window);
            }
        }
        // Refusals from every round accumulate, so a window refused in two rounds is reported
        // twice.
        gathered.insert(gathered.end(), pass.refusals.begin(), pass.refusals.end());
    } while (tap->needsAnotherRefresh_);
    tap->isRefreshing_ = false;
    co_return gathered;
}

AgentTap::Pass AgentTap::addNotifications(Accessibility& accessibility, pid_t pid, AXObserver& observer,
                                          const std::vector<AXUIElement>& knownWindows,
                                          bool includeApplication) {
    Pass pass;
    AXUIElement application = accessibility.createApplication(pid);
    accessibility.setMessagingTimeout(application, kMessagingTimeout);
    if (includeApplication) {
        for (const std::string& name : applicationNotifications()) {
            AXError error = observer.addNotification(application, name);
            // An existing registration counts as observing but is not recorded. Later removal
            // therefore only undoes what this tap added.
            if (error == AXError::success || error == AXError::notificationAlreadyRegistered) {
                if (error == AXError::success) {
                    pass.registrations.push_back({application, name});
                }
                pass.observesApplication = true;
                continue;
            }
            // Other errors are recorded and the next name is still tried. For example, a `failure`
            // on `resized` does not stop `moved`. Only `cannotComplete` ends the pass.
            pass.refusals.push_back({kApplicationTarget, name, error});
            if (error == AXError::cannotComplete) {
                return pass;
            }
        }
    }
    // Read through a wrapper that does not own the platform: the pass borrows it.
    std::shared_ptr<Accessibility> borrowed(&accessibility, [](Accessibility*) {});
    // Only the first member of the result is used. When the windows cannot be read, the pass ends
    // with just the application's results.
    std::optional<std::vector<AXUIElement>> windows =
        AXElement(borrowed, application).elements("AXWindows").first;
    if (!windows) {
        return pass;
    }
    for (AXUIElement window : *windows) {
        if (std::find(knownWindows.begin(), knownWindows.end(), window) != knownWindows.end()) {
            continue;
        }
        accessibility.setMessagingTimeout(window, kMessagingTimeout);
        // A window counts once any name took, even if others were refused. A window where none
        // took is left out, so a later pass tries it again.
        bool taken = false;
        for (const std::string& name : windowNotifications()) {
            AXError error = observer.addNotification(window, name);
            if (error == AXError::success || error == AXError::notificationAlreadyRegistered) {
                if (error == AXError::success) {
                    pass.registrations.push_back({window, name});
                }
                taken = true;
                continue;
            }
            pass.refusals.push_back({kWindowTarget, name, error});
            if (error == AXError::cannotComplete) {
                // A window that already took names is still reported, so its recorded
                // registrations are not orphaned. Windows after it are not tried.
                if (taken) {
                    pass.windows.push_back(window);
                }
                return pass;
            }
        }
        if (taken) {
            pass.windows.push_back(window);
        }
    }
    return pass;
}

void AgentTap::uninstall() {
    if (!isInstalled_) {
        return;
    }
    // Cleared first, so a pass that resumes later sees it and removes its own registrations.
    isInstalled_ = false;
    // Drops the only strong reference, so the callback's `lock` fails from now on.
    forwarder_.reset();
    // The moved-from vector is valid but unspecified, hence the `clear` that follows.
    removeRegistrations(queue_, observer_, std::move(registrations_));
    registrations_.clear();
    windows_.clear();
    observesApplication_ = false;
}

void AgentTap::removeRegistrations(const std::shared_ptr<SerialQueue>& queue,
                                   std::shared_ptr<AXObserver> observer,
                                   std::vector<Registration> registrations) {
    if (registrations.empty() || !observer) {
        return;
    }
    // The task owns the observer pointer, so the observer outlives the tap until every removal has
    // run.
    queue->executor().post([observer = std::move(observer), registrations = std::move(registrations)] {
        for (const Registration& r : registrations) {
            observer->removeNotification(r.element, r.notification);
        }
    });
}

void AgentTap::forgetWindow(AXUIElement element) {
    auto it = std::find(windows_.begin(), windows_.end(), element);
    if (it == windows_.end()) {
        return;
    }
    windows_.erase(it);
    // Only a known window is forgotten. Its registrations are dropped from the list without being
    // unregistered, while those on the application element stay.
    std::erase_if(registrations_, [&](const Registration& r) { return r.element == element; });
}

}  // namespace ombrix

std::size_t std::hash<ombrix::AgentTap::Refusal>::operator()(
    const ombrix::AgentTap::Refusal& refusal) const noexcept {
    // Hashes the same three fields the defaulted `==` compares, with the error taken as an
    // `int32_t`.
    return ombrix::ValueHash::all(refusal.target, refusal.notification, static_cast<int32_t>(refusal.error));
}
