// The Menu Bar Items list model over the program's object graph: the tab and onboarding's "Choose Apps
// to Hide" step each make their own through this one filling of its services.
//
// Main thread. None while the object graph does not exist yet.
#pragma once

#include <memory>

#include "settings/menubar-items/app_hiding_list_model.h"

namespace ombrix {

struct AppProcess;

std::shared_ptr<AppHidingListModel> makeAppHidingListModel(const std::shared_ptr<AppProcess>& process);

}  // namespace ombrix
