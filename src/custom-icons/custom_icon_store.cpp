#include "custom-icons/custom_icon_store.h"

#include <vector>

#include "custom-icons/custom_icon_copy.h"
#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/personalise_image_rules.h"
#include "runtime/file_url.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/task.h"
#include "runtime/uuid.h"

namespace ombrix {

namespace {

using ImportResult = CustomIconStore::ImportResult;
using ImportError = CustomIconStore::ImportError;

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kTemplateMark = "-t";
constexpr std::string_view kCopyExtension = ".png";
// The canonical text of a UUID, the random part of a copy's name.
constexpr std::size_t kUUIDLength = 36;

// The path of a file address: an absolute path, or one behind "file://" with its escapes ("%20") read;
// none for any other address, a broken escape or an escaped NUL.
std::optional<std::string> filePath(const std::string& url) {
    if (!url.starts_with(kFileScheme)) {
        return url.starts_with("/") ? std::optional(url) : std::nullopt;
    }
    return filePathOfURL(url);
}

// Making the copy, off the main thread: read, draw, encode, make the folder, write. `uuid` is the
// random part of the new name.
ImportResult writeCopy(FileManager& files, const ImageSources& images, const PdfDocuments& documents,
                       const std::string& path, const std::string& folder, const std::string& uuid) {
    std::optional<std::string> bytes = CustomIconCopy::readPicture(files, path);
    if (!bytes) {
        return ImportError::unreadable;
    }
    auto made = CustomIconCopy::make(std::move(*bytes), images, documents);
    if (auto* error = std::get_if<ImportError>(&made)) {
        return *error;
    }
    const CustomIconCopy::Copy& copy = std::get<CustomIconCopy::Copy>(made);
    std::string name = uuid;
    if (copy.isOneColour) {
        name += kTemplateMark;
    }
    name += kCopyExtension;
    if (files.makeFolders(folder)) {
        return ImportError::copyFailed;
    }
    // The folder's file manager writes through a temporary file, so a failure leaves no partial copy.
    if (files.writeFileAtomically(folder + "/" + name, copy.png)) {
        return ImportError::copyFailed;
    }
    return name;
}

Task<void> runImport(std::shared_ptr<SerialQueue> queue, std::shared_ptr<FileManager> files,
                     std::shared_ptr<ImageSources> images, std::shared_ptr<PdfDocuments> documents,
                     std::string path, std::string folder, std::string uuid,
                     std::weak_ptr<CustomIconRenderer> renderer,
                     std::function<void(ImportResult)> completion) {
    auto job = [&files, &images, &documents, &path, &folder, &uuid] {
        return writeCopy(*files, *images, *documents, path, folder, uuid);
    };
    ImportResult result = co_await queue->run(std::move(job));
    if (const auto* name = std::get_if<std::string>(&result)) {
        if (auto alive = renderer.lock()) {
            alive->forget(*name);
        }
    }
    completion(std::move(result));
}

// The clean-up's three steps: decide in the background, spare this launch's copies on the main thread,
// remove in the background, then tell the renderer.
Task<void> runPrune(std::shared_ptr<SerialQueue> queue, std::shared_ptr<FileManager> files,
                    std::string folder, PanelConfig document, Date cutoff,
                    std::shared_ptr<const std::set<std::string>> written,
                    std::weak_ptr<CustomIconRenderer> renderer) {
    auto decide = [&files, &folder, &document, cutoff] {
        std::vector<PersonaliseImageRules::StoredFile> stored;
        const std::optional<std::vector<DatedFile>> listed = files->regularFiles(folder);
        if (!listed) {
            return std::vector<std::string>();
        }
        for (const DatedFile& file : *listed) {
            // A date that cannot be read keeps the file for good.
            stored.push_back({file.name, file.modified.value_or(Date{Duration::max()})});
        }
        return PersonaliseImageRules::staleFiles(stored, document, false, false, cutoff);
    };
    std::vector<std::string> stale = co_await queue->run(std::move(decide));
    // Imports of this launch chose their names on the main thread before writing, so every copy the
    // listing could have seen from them is named here by now.
    std::erase_if(stale,
                  [&](const std::string& name) { return written->contains(name.substr(0, kUUIDLength)); });
    if (stale.empty()) {
        co_return;
    }
    auto remove = [&files, &folder, &stale] {
        std::vector<std::string> removed;
        for (const std::string& name : stale) {
            if (!files->removeFile(folder + "/" + name)) {
                removed.push_back(name);
            }
        }
        return removed;
    };
    std::vector<std::string> removed = co_await queue->run(std::move(remove));
    if (auto alive = renderer.lock(); alive && !removed.empty()) {
        alive->markMissing(removed);
    }
}

}  // namespace

std::shared_ptr<CustomIconStore> CustomIconStore::make(Services services) {
    return std::shared_ptr<CustomIconStore>(new CustomIconStore(std::move(services)));
}

CustomIconStore::CustomIconStore(Services services)
    : services_(std::move(services)), queue_(Runtime::current().sharedQueue(kQueueName)) {}

std::optional<std::string> CustomIconStore::folderURL(const FileManager& files, const Bundles& bundles) {
    const std::vector<std::string> supports = files.applicationSupportDirectories();
    if (supports.empty()) {
        return std::nullopt;
    }
    std::string folder = supports.front();
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    const std::string identifier =
        bundles.mainBundle().identifier().value_or(std::string(kDefaultBundleIdentifier));
    return folder + identifier + "/Icons";
}

std::optional<std::string> CustomIconStore::url(std::string_view storedName, const FileManager& files,
                                                const Bundles& bundles) {
    if (!PersonaliseImageRules::isStoredFileName(storedName)) {
        return std::nullopt;
    }
    std::optional<std::string> folder = folderURL(files, bundles);
    if (!folder) {
        return std::nullopt;
    }
    return *folder + "/" + std::string(storedName);
}

std::string CustomIconStore::text(ImportError error) {
    switch (error) {
        case ImportError::unreadable:
            return localized("names.image.error.unreadable");
        case ImportError::copyFailed:
            return localized("names.image.error.copyFailed");
    }
    return {};
}

void CustomIconStore::chooseImage(std::weak_ptr<void> owner,
                                  std::function<void(std::string path)> completion) {
    if (isChoosing_) {
        services_.application->beep();
        return;
    }
    isChoosing_ = true;
    OpenPanelOptions options;
    options.message = localized("names.image.openPanel.message");
    std::vector<std::string_view> types(bitmapTypes.begin(), bitmapTypes.end());
    types.push_back(kPDFType);
    for (std::string_view type : types) {
        if (services_.openPanels->knowsContentType(std::string(type))) {
            options.allowedContentTypes.emplace_back(type);
        }
    }
    chooserOwner_ = std::move(owner);
    std::weak_ptr<CustomIconStore> weak = weak_from_this();
    auto ended = [weak, completion = std::move(completion)](int response, std::optional<std::string> path) {
        if (auto self = weak.lock()) {
            self->isChoosing_ = false;
            self->chooser_.reset();
            self->chooserOwner_.reset();
        }
        if (response == OpenPanels::kResponseOK && path) {
            completion(std::move(*path));
        }
    };
    std::shared_ptr<OpenPanel> panel = services_.openPanels->begin(std::move(options), std::move(ended));
    // A panel that ended inside `begin` left the store idle already.
    if (isChoosing_) {
        chooser_ = std::move(panel);
    }
}

void CustomIconStore::cancelChooser() {
    // The panel's end resets the fields, so the reference is taken out first.
    if (std::shared_ptr<OpenPanel> panel = chooser_) {
        panel->cancel();
    }
}

void CustomIconStore::importImage(const std::string& url, std::function<void(ImportResult)> completion) {
    const std::optional<std::string> path = filePath(url);
    if (!path) {
        completion(ImportError::unreadable);
        return;
    }
    const std::optional<std::string> folder = folderURL(*services_.fileManager, *services_.bundles);
    if (!folder) {
        // The program's own folder is missing, not the person's picture at fault.
        completion(ImportError::copyFailed);
        return;
    }
    std::string uuid = UUID::random().uuidString();
    writtenThisLaunch_->insert(uuid);
    spawn(runImport(queue_, services_.fileManager, services_.imageSources, services_.pdfDocuments, *path,
                    *folder, std::move(uuid), services_.renderer, std::move(completion)));
}

void CustomIconStore::pruneUnusedCopies(const Preferences& preferences) {
    if (preferences.isPanelConfigReadOnly() || preferences.wasPanelConfigUnreadable()) {
        return;
    }
    const std::optional<std::string> folder = folderURL(*services_.fileManager, *services_.bundles);
    if (!folder) {
        return;
    }
    spawn(runPrune(queue_, services_.fileManager, *folder, preferences.panelConfig(),
                   Runtime::current().clock().date(), writtenThisLaunch_, services_.renderer));
}

}  // namespace ombrix
