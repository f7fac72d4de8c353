#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menubar/curated_owners.h"
#include "platform/code_signatures.h"
#include "platform/file_system.h"
#include "platform/workspace.h"
#include "runtime/task.h"

// The apps the curated owner table opens in place of an icon that never draws: found only as a genuine
// copy in the Applications folder, and opened in front.

namespace ombrix {

// An installed copy of the listed app whose static code satisfies its signing pin: the first of the
// workspace's locations for its bundle identifier, directly in or below /Applications, that passes.
// Reads bundles and checks signatures: any thread but the main one.
std::optional<std::string> findInstalledSignedApp(const CuratedOwners::OpensInstead& app,
                                                  const Workspace& workspace,
                                                  const CodeSignatures& signatures,
                                                  const FileSystem& fileSystem);
// Whether the copy at `path` lies in /Applications or a folder below it and satisfies the pin.
bool isInstalledSignedApp(const std::string& path, const CuratedOwners::SigningPin& pin,
                          const CodeSignatures& signatures, const FileSystem& fileSystem);
// Opens the app at `path`, brought to the front and kept out of the recent items; true when it was
// launched or was running already. Main thread.
Task<bool> openApplication(std::shared_ptr<Workspace> workspace, std::string path);

}  // namespace ombrix
