#include "sim/sim_permissions.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimPermissions::preflightScreenCaptureAccess() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.screenCaptureAllowed;
}

bool SimPermissions::requestScreenCaptureAccess() {
    SimModel::Transaction tx(*model_);
    // The system asks the person only the first time access is requested while it is denied.
    if (!model_->windows.screenCaptureAllowed && model_->windows.screenCapturePromptCount == 0) {
        ++model_->windows.screenCapturePromptCount;
        model_->windows.showPromptLocked(SimWindowsModel::kScreenRecordingPrompt);
    }
    return model_->windows.screenCaptureAllowed;
}

bool SimPermissions::preflightPostEventAccess() const {
    SimModel::Transaction tx(*model_);
    return model_->input.postEventAllowed;
}

bool SimPermissions::requestPostEventAccess() {
    return preflightPostEventAccess();
}

}  // namespace ombrix
