// The simulated Mac's system processes as they restart, and the system items macOS takes off the bar.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

// What an item was made from, so that a restarted owner can draw it again.
SimItemSpec specOf(const SimStatusItemsModel::Item& item) {
    SimItemSpec spec;
    spec.autosaveName = item.autosaveName;
    spec.identifier = item.identifier;
    spec.title = item.title;
    spec.description = item.description;
    spec.help = item.help;
    spec.length = item.length;
    spec.picture.symbol = item.picture.symbol;
    spec.picture.isTemplate = item.picture.isTemplate;
    spec.menu = item.menu;
    spec.group = item.group;
    spec.actions = item.actions;
    spec.visible = item.visible;
    spec.preferredPosition = item.preferredPosition;
    spec.reportedFrameLag = item.reportedFrameLag;
    spec.reportedFrameOffset = item.reportedFrameOffset;
    return spec;
}

}  // namespace

std::optional<pid_t> SimWorld::restartSystemProcess(const std::string& bundleIdentifier) {
    SimModel::Transaction tx(*model_);
    SimProcessesModel& processes = model_->processes;
    // The system's own process, not an app elsewhere that claims its identifier.
    const SimProcessesModel::Process* old = nullptr;
    for (const auto& [serial, p] : processes.list) {
        if (p.isSystem && p.isApp && p.bundleIdentifier == bundleIdentifier && (!old || p.pid < old->pid)) {
            old = &p;
        }
    }
    if (!old) {
        return std::nullopt;
    }
    SimAppSpec app;
    app.bundleIdentifier = old->bundleIdentifier;
    app.name = old->name;
    app.bundlePath = old->bundlePath;
    app.executablePath = old->executablePath;
    app.kind = old->kind;
    app.menus = old->menus;
    app.accessibility = old->accessibility;
    if (const SimProcessesModel::Bundle* bundle = processes.bundleLocked(old->bundlePath)) {
        app.signature = bundle->signature;
        app.infoList = bundle->infoList;
    }
    std::vector<std::pair<SimItemSpec, std::optional<int>>> items;
    for (const SimStatusItemsModel::Item* item : model_->items.itemsOfLocked(old->pid)) {
        items.emplace_back(specOf(*item), item->fixedRank);
    }
    // The process ends with its items; the new one gets the next free pid, never the old one.
    processes.quitLocked(old->pid);
    const std::optional<pid_t> pid = processes.launchLocked(app, true, true);
    if (!pid) {
        return std::nullopt;
    }
    // It draws its items again, each under its autosave name, so they come back where they stood.
    for (const auto& [spec, fixedRank] : items) {
        model_->items.addItemLocked(*pid, spec, true, fixedRank);
    }
    model_->items.relayoutLocked();
    return pid;
}

bool SimWorld::removeSystemItem(SimItemID item, const std::string& domain, const std::string& key,
                                bool currentHost, PropertyListValue off) {
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        const SimStatusItemsModel::Item* found = model_->items.itemLocked(item);
        if (!found || !found->isSystem || found->fixedRank) {
            return false;
        }
        // macOS switches the item off in its settings and stops drawing it.
        model_->items.removeItemLocked(item);
        model_->items.relayoutLocked();
        defaults = model_->notifications.domainLocked(domain, currentHost);
    }
    defaults->set(key, std::move(off));
    return true;
}

}  // namespace ombrix
