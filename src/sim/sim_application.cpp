#include "sim/sim_application.h"

#include "sim/sim_model.h"
#include "sim/sim_own_windows_model.h"
#include "sim/sim_processes.h"
#include "sim/sim_record_history.h"

namespace ombrix {

void SimApplication::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
    SimModel::Transaction tx(*model_);
    model_->processes.delegate = std::move(delegate);
}

void SimApplication::setActivationPolicy(ActivationPolicy policy) {
    SimModel::Transaction tx(*model_);
    model_->processes.activationPolicy = policy;
    if (auto* p = model_->processes.processLocked(model_->processes.ownPID)) {
        p->running->setActivationPolicy(policy);
    }
}

ActivationPolicy SimApplication::activationPolicy() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.activationPolicy;
}

void SimApplication::terminate() {
    std::shared_ptr<ApplicationDelegate> delegate;
    {
        SimModel::Transaction tx(*model_);
        if (model_->processes.ownEnded) {
            return;
        }
        delegate = model_->processes.delegate.lock();
    }
    // macOS asks the delegate first; only "terminate now" goes on to will-terminate and the end.
    if (delegate && delegate->applicationShouldTerminate() != TerminateReply::now) {
        return;
    }
    if (delegate) {
        delegate->applicationWillTerminate();
    }
    model_->notifications.willTerminateHandlers.notify();
    // The application ends by `exit(0)`, which runs the process's exit hooks.
    SimProcesses::exitOwnProcess(*model_, 0, true);
}

uint64_t SimApplication::modifierFlags() const {
    SimModel::Transaction tx(*model_);
    return model_->input.modifierFlags;
}

void SimApplication::beep() {
    SimModel::Transaction tx(*model_);
    ++model_->processes.beeps;
}

void SimApplication::activate() {
    SimModel::Transaction tx(*model_);
    // Cooperative activation: the program comes forward; an agent does so without taking the menu bar.
    ++model_->processes.activations;
    model_->processes.activateLocked(model_->processes.ownPID);
}

Subscription SimApplication::observeWillTerminate(std::function<void()> handler) {
    // Termination waits for these: they run in the call that terminates, never later.
    return model_->notifications.willTerminateHandlers.add(std::move(handler), Executor::immediate());
}

Subscription SimApplication::observeDidBecomeActive(std::function<void()> handler) {
    SimModel::Transaction tx(*model_);
    return model_->notifications.didBecomeActiveHandlers.add(std::move(handler));
}

bool SimApplication::sendAction(const std::string& action, const void* /*sender*/) {
    std::shared_ptr<SimOwnWindowsModel::ActionHandler> responders;
    {
        SimModel::Transaction tx(*model_);
        if (model_->processes.ownEnded) {
            return false;
        }
        appendKeepingLatest(model_->processes.sentActions, action, model_->recordsKept);
        // An action with no target goes to the key window's first responder and up the chain from there;
        // with no key window, or none of its views taking it, nobody handles it.
        const SimOwnWindowsModel& windows = model_->ownWindows;
        const SimOwnWindowsModel::OwnWindow* key = windows.key ? windows.windowLocked(*windows.key) : nullptr;
        if (key != nullptr && key->visible) {
            responders = key->action;
        }
    }
    // The responders run outside the world's lock: they edit fields and read the pasteboard.
    return responders && responders->active && responders->fn && responders->fn(action);
}

void SimApplication::orderFrontCharacterPalette() {
    SimModel::Transaction tx(*model_);
    // The palette comes forward as a floating panel of the system's; the program's windows keep their
    // key status, so a pick lands in the field that has the keyboard.
    ++model_->processes.characterPaletteOrders;
}

void SimApplication::finishLaunching() {
    std::shared_ptr<ApplicationDelegate> delegate;
    {
        SimModel::Transaction tx(*model_);
        if (model_->processes.ownLaunched || model_->processes.ownEnded) {
            return;
        }
        model_->processes.ownLaunched = true;
        delegate = model_->processes.delegate.lock();
    }
    if (delegate) {
        delegate->applicationDidFinishLaunching();
    }
}

void SimApplication::reopen() {
    std::shared_ptr<ApplicationDelegate> delegate;
    {
        SimModel::Transaction tx(*model_);
        if (!model_->processes.ownLaunched || model_->processes.ownEnded) {
            return;
        }
        delegate = model_->processes.delegate.lock();
    }
    if (delegate) {
        delegate->applicationShouldHandleReopen(false);
    }
}

}  // namespace ombrix
