#include "sim/sim_permissions.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimPermissions::preflightScreenCaptureAccess() const {
    SimModel::Transaction tx(*model_);
    return model_->windows.screenCaptureAllowed;
}

bool SimPermissions::requestScreenCaptureAccess() {
    return preflightScreenCaptureAccess();
}

bool SimPermissions::preflightPostEventAccess() const {
    SimModel::Transaction tx(*model_);
    return model_->input.postEventAllowed;
}

bool SimPermissions::requestPostEventAccess() {
    return preflightPostEventAccess();
}

}  // namespace ombrix
