#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "menubar/curated_owners.h"
#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_reads.h"
#include "platform/code_signatures.h"
#include "platform/file_system.h"
#include "platform/screens.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

// The apps the curated owner table opens in place of an icon that never draws: found only as a genuine
// copy in the Applications folder, and opened in front.
//
// `SubstituteApps` is the opener's side of it: the tooltip line that tells the person of an icon proven
// undrawn, and the open of the listed app at the end of a run that found nothing. It remembers where a
// listed app opened from (checked again before each reuse) and which listed apps could not be used. Main
// thread; the opener owns it. Bundles are read and signatures checked on the opener's read queue.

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

class SubstituteApps {
public:
    struct Services {
        explicit Services(OSVersionFlags versionFlags) : flags(versionFlags) {}

        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Screens> screens;
        // The undrawn records; none knows of no icon proven undrawn.
        std::shared_ptr<OpenStrategyStore> strategies;
        // Without either, no copy is ever found.
        std::shared_ptr<CodeSignatures> codeSignatures;
        std::shared_ptr<FileSystem> fileSystem;
        OSVersionFlags flags;
    };

    // The signature check of an installed copy of a listed app: basic validation, no network.
    static constexpr uint32_t kSignatureCheckFlags =
        CodeSignatureFlag::basicValidateOnly | CodeSignatureFlag::noNetworkAccess;
    static constexpr const char* kUndrawnTooltipKey =
        "This icon does not appear in the menu bar, so its menu cannot open. It may be turned off in "
        "System Settings › Menu Bar.";
    static constexpr const char* kUndrawnInsteadTooltipKey =
        "This icon does not appear in the menu bar; it may be turned off in System Settings › Menu Bar. "
        "A click opens %@ instead.";

    SubstituteApps(Services services, std::shared_ptr<OpenerReads> reads);

    // The second line of a panel cell's tooltip for an icon proven undrawn on macOS 27; none otherwise.
    std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const;
    // Opens the app listed for the attempt's icon, which macOS never draws; never a hold. A cancellation
    // answers `cancelled` with the run's "ended after" line.
    Task<OpenRunResult> openInstead(const OpenAttempt& attempt, std::string displayName, Instant start);

    // The listed apps that found no usable copy or did not open, and where the others opened from.
    const std::set<std::string>& unusable() const { return unusable_; }
    const std::map<std::string, std::string>& locations() const { return locations_; }

private:
    // The location of an installed copy of the listed app signed as listed: the remembered one when it
    // still passes, else a search.
    Task<std::optional<std::string>> findCopy(CuratedOwners::OpensInstead app, std::string label);

    Services services_;
    std::shared_ptr<OpenerReads> reads_;
    Logger log_;
    std::set<std::string> unusable_;
    std::map<std::string, std::string> locations_;
};

}  // namespace ombrix
