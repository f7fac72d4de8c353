// CustomIconStore: keeps the person's imported pictures as small PNG copies in a folder of the
// program's own, "Icons" in its Application Support folder. The panel document names a copy only by its
// file name; nothing but a name of the copies' own form ever becomes an address in the folder.
//
// What it does: it shows the file chooser for one picture (a second request while one is open only
// beeps), turns a chosen or dropped file into a 128 × 128 copy (`importImage`), and once per launch, last
// in the start-up, deletes the copies the panel document no longer uses (`pruneUnusedCopies`). The
// person's file is only read, never changed or moved.
//
// Threads. Everything here is called on the main thread. Making a copy (reading, decoding, drawing,
// encoding, writing) and the clean-up's listing and removals run on the store's background queue, each
// with only its own values (paths, bytes, a copy of the document), and continue on the main thread with
// their result, where the renderer is told (`forget` after a copy is written, `markMissing` after copies
// are deleted). Nobody keeps or cancels these tasks, and they hold neither the store nor the renderer
// strongly: an import's completion runs whatever became of them.
//
// Order. An import's completion runs exactly once, on the main thread: before `importImage` returns
// when the address is no file or the program has no Application Support folder, otherwise after the
// background work, once the renderer forgot the new name. Imports are independent and may finish in
// any order; each copy gets a fresh random name. The chooser's fields are reset before the caller's
// completion runs, so that completion may open a new chooser at once; a cancelled chooser delivers
// nothing. The clean-up never deletes a copy that an import of this launch wrote, whatever its date (a
// volume with coarse file times can date a fresh copy before the clean-up's cutoff).
//
// Owned by the application environment for the life of the process; one per running program.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "config/preferences.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/image_sources.h"
#include "platform/open_panels.h"
#include "platform/pdf_documents.h"
#include "runtime/serial_queue.h"

namespace ombrix {

class CustomIconRenderer;

class CustomIconStore : public std::enable_shared_from_this<CustomIconStore> {
public:
    // The folder named after the program when its bundle reports no identifier.
    static constexpr std::string_view kDefaultBundleIdentifier = "com.velmorn.ombrix";
    // The queue the copies are made and pruned on.
    static constexpr const char* kQueueName = "com.velmorn.ombrix.custom-icons";
    // The picture types a bitmap import accepts, as the decoder reports them; the chooser offers these
    // and then PDF.
    static constexpr std::array<std::string_view, 4> bitmapTypes = {"public.png", "public.jpeg",
                                                                    "public.heic", "public.tiff"};
    static constexpr std::string_view kPDFType = "com.adobe.pdf";

    // Why an import failed; the editor shows its text.
    enum class ImportError { unreadable, copyFailed };
    // The file name of the new copy, or why there is none.
    using ImportResult = std::variant<std::string, ImportError>;

    struct Services {
        std::shared_ptr<OpenPanels> openPanels;
        std::shared_ptr<Application> application;  // the beep
        std::shared_ptr<FileManager> fileManager;
        std::shared_ptr<Bundles> bundles;
        std::shared_ptr<ImageSources> imageSources;
        std::shared_ptr<PdfDocuments> pdfDocuments;
        std::weak_ptr<CustomIconRenderer> renderer;
    };

    static std::shared_ptr<CustomIconStore> make(Services services);
    CustomIconStore(const CustomIconStore&) = delete;
    CustomIconStore& operator=(const CustomIconStore&) = delete;

    // The copies folder: the user's first Application Support folder, in it the folder named by the main
    // bundle's identifier, in that "Icons". None when the user has no Application Support folder.
    static std::optional<std::string> folderURL(const FileManager& files, const Bundles& bundles);
    // The address of the copy `storedName` in the copies folder, whether or not the file exists; none for
    // a name that is not a copy's (so a foreign name never reaches the disk) or without the folder.
    static std::optional<std::string> url(std::string_view storedName, const FileManager& files,
                                          const Bundles& bundles);
    // The editor's text for the error, in the program's language.
    static std::string text(ImportError error);

    // A chooser opened here is on screen; the owner it was opened for (none once that owner is gone).
    bool isChoosing() const { return isChoosing_; }
    std::shared_ptr<void> chooserOwner() const { return chooserOwner_.lock(); }
    // Opens the chooser for `owner`, or only beeps when one is open; `completion` gets the chosen file's
    // path, at most once, later on the main thread, and only when the person chose a file.
    void chooseImage(std::weak_ptr<void> owner, std::function<void(std::string path)> completion);
    // Ends an open chooser as its Cancel button does (nothing reaches its caller); nothing without one.
    void cancelChooser();

    // Makes a copy of the picture at `url` (a path, or a "file://" address); see the class comment.
    void importImage(const std::string& url, std::function<void(ImportResult)> completion);
    // Deletes, in the background, the copies nothing uses; nothing while the document is read-only or
    // was unreadable. Returns at once.
    void pruneUnusedCopies(const Preferences& preferences);

private:
    explicit CustomIconStore(Services services);

    Services services_;
    std::shared_ptr<SerialQueue> queue_;
    bool isChoosing_ = false;
    // The open chooser; held here because the platform's panel lives as long as someone holds it.
    std::shared_ptr<OpenPanel> chooser_;
    std::weak_ptr<void> chooserOwner_;
    // The random parts of the names of copies written this launch, kept from the clean-up.
    std::shared_ptr<std::set<std::string>> writtenThisLaunch_ = std::make_shared<std::set<std::string>>();
};

}  // namespace ombrix
