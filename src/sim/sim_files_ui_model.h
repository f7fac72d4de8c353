// What the simulated Mac keeps of the person's files as the program reads them: the open panels it shows
// and the image decoder's record and switches. One part of `SimModel`; guarded by the model's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/open_panels.h"
#include "platform/save_panels.h"
#include "runtime/clock.h"

namespace ombrix {

struct SimFilesUIModel {
    // One open panel shown; the open one is the last shown that has not ended.
    struct ShownPanel {
        OpenPanelOptions options;
        uint32_t window = 0;  // its window-server number
        bool isOpen = true;
        std::optional<int> response;
        std::optional<std::string> chosenPath;
    };
    std::vector<ShownPanel> panels;
    // The open panel's completion, run once the lock is released.
    OpenPanels::Completion openCompletion;
    uint64_t openGeneration = 0;

    // Decodes of pixels (thumbnails) made so far; header reads do not count.
    int decodes = 0;
    // Switches: every decode fails; every decode takes this long.
    bool decodeFails = false;
    Duration decodeTime{0};

    // One save panel shown; the open one is the last shown that has not ended.
    struct ShownSavePanel {
        SavePanelOptions options;
        uint32_t window = 0;  // its window-server number
        bool isOpen = true;
        std::optional<std::string> savedPath;  // where the person saved; none for Cancel
    };
    std::vector<ShownSavePanel> savePanels;
    // The open save panel's completion, run once the lock is released.
    SavePanels::Completion saveCompletion;

    // The program bundle's text resources a test put in place or took away ("name.ext"; none: missing);
    // the others come from the program's resources folder.
    std::map<std::string, std::optional<std::string>> bundleTextResources;

    // Switch: the process's log store does not open, with this description.
    std::optional<std::string> logStoreFailure;
};

}  // namespace ombrix
