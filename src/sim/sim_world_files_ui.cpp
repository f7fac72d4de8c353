// SimWorld: the person's files as the program reads them: the open and save panels (and the colour
// panel beside them), the log store's switch, the image decoder's record and switches, and the files'
// dates and write failures.
#include <chrono>
#include <filesystem>

#include "sim/sim_color_panel.h"
#include "sim/sim_model.h"
#include "sim/sim_open_panels.h"
#include "sim/sim_save_panels.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::setFileWriteFailure(std::optional<int> errorCode) {
    SimModel::Transaction tx(*model_);
    model_->fileManager.writeFailure = errorCode;
}

// Takes no transaction and touches no model state. It expands the home prefix, maps the result to
// the host path and sets that file's time. Date's epoch offset is cast to system_clock ticks, then
// converted to file_clock. A failure such as a missing file lands in error, so the call returns
// false instead of throwing.
bool SimWorld::setModificationDate(const std::string& path, Date date) {
    const std::string expanded = model_->expandedHome(path);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::system_clock::duration>(date.sinceEpoch);
    std::error_code error;
    std::filesystem::last_write_time(
        model_->hostPath(expanded),
        std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(sinceEpoch)), error);
    return !error;
}

std::vector<SimFilesUIModel::ShownPanel> SimWorld::openPanels() const {
    SimModel::Transaction tx(*model_);
    return model_->filesUI.panels;
}

// No transaction is taken here; the work and the result are SimOpenPanels::end's.
bool SimWorld::chooseFile(std::optional<std::string> path) {
    return SimOpenPanels::end(*model_, std::move(path));
}

int SimWorld::imageDecodes() const {
    SimModel::Transaction tx(*model_);
    return model_->filesUI.decodes;
}

void SimWorld::setImageDecodeFails(bool fails) {
    SimModel::Transaction tx(*model_);
    model_->filesUI.decodeFails = fails;
}

void SimWorld::setImageDecodeTime(Duration duration) {
    SimModel::Transaction tx(*model_);
    model_->filesUI.decodeTime = duration;
}

// Storing nullopt keeps an entry for the file instead of erasing it, so the file is then recorded
// with no text.
void SimWorld::setBundleTextResource(const std::string& file, std::optional<std::string> text) {
    SimModel::Transaction tx(*model_);
    model_->filesUI.bundleTextResources[file] = std::move(text);
}

std::vector<SimFilesUIModel::ShownSavePanel> SimWorld::savePanels() const {
    SimModel::Transaction tx(*model_);
    return model_->filesUI.savePanels;
}

// Like chooseFile, this defers entirely to the panels' end call and takes no transaction here.
bool SimWorld::saveFile(const std::optional<std::string>& folder) {
    return SimSavePanels::end(*model_, folder);
}

int SimWorld::colorPanelShownCount() const {
    return std::static_pointer_cast<SimColorPanel>(platform_.colorPanel)->shownCount();
}

std::optional<SRGBComponents> SimWorld::colorPanelShownColor() const {
    return std::static_pointer_cast<SimColorPanel>(platform_.colorPanel)->shownColor();
}

bool SimWorld::colorPanelShowsAlpha() const {
    return std::static_pointer_cast<SimColorPanel>(platform_.colorPanel)->showsAlpha();
}

bool SimWorld::colorPanelHasTarget() const {
    return std::static_pointer_cast<SimColorPanel>(platform_.colorPanel)->hasTarget();
}

bool SimWorld::pickColor(const PanelColor& color) {
    return std::static_pointer_cast<SimColorPanel>(platform_.colorPanel)->pick(color);
}

// Nullopt clears the failure.
void SimWorld::setLogStoreFailure(std::optional<std::string> description) {
    SimModel::Transaction tx(*model_);
    model_->filesUI.logStoreFailure = std::move(description);
}

}  // namespace ombrix
