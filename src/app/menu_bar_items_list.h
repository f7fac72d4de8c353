// The Menu Bar Items list model over the program's object graph: the tab and onboarding's "Choose Apps
// to Hide" step each make their own through this one filling of its services, drawing the rows' app
// pictures from `rowIcons`, the one table the program keeps for every such list.
//
// Main thread. None while the object graph does not exist yet.
#pragma once

#include <memory>

#include "settings/menubar-items/app_hiding_list_model.h"

namespace ombrix {

struct AppProcess;

std::shared_ptr<AppHidingListModel> makeAppHidingListModel(const std::shared_ptr<AppProcess>& process,
                                                           std::shared_ptr<AppIconTable> rowIcons);

}  // namespace ombrix
