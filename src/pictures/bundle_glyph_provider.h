// BundleGlyphProvider: the menu bar glyph of a few curated apps, read from their own bundles, so that
// their icons have a real picture without any screen capture.
//
// Main thread; an observable model (`revision` rises each time a glyph is stored, and change observers
// are told after it). Built by the environment with the catalog and started once; there is no stop.
// On every catalog change it reads, once per curated owner that shows an item, the glyph resource named
// in the curated table, never trusting the bundle in place: it copies the bundle into a fresh folder of
// its own private folder in the temporary directory, checks the copy's signature against the table's
// pin, reads and prepares the image, checks the signature again and deletes the copy on every path.
// The file work runs on the provider's queue and touches no field; results come back to the main
// thread. A glyph, a missing resource or an unusable image is final for the process; a failed copy or
// signature check may be tried again 600 s later, at the next catalog change. Nothing is logged; every
// result is a status line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "menubar/curated_owners.h"
#include "pictures/bundle_glyph.h"
#include "pictures/glyph_bitmap.h"
#include "platform/bundle.h"
#include "platform/code_signatures.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

// The pure steps that turn a bundle's picture into a glyph.
namespace BundleGlyphRules {

enum class Failure { notTemplate, coloured, empty };
// "not a template", "not monochrome", "empty".
std::string rawValue(Failure failure);

struct Prepared {
    GlyphBitmap mask;  // colour bytes zero, alpha kept
    double scale = 1;  // at least 1

    bool operator==(const Prepared&) const = default;
};

// Alpha above this counts as drawn.
inline constexpr uint8_t kOpaqueAbove = 24;

// A curated glyph must be declared a template, have drawn pixels, and be monochrome once cut to them.
std::variant<Prepared, Failure> prepare(const GlyphBitmap& bitmap, bool isTemplate, double scale);

}  // namespace BundleGlyphRules

class BundleGlyphProvider : public std::enable_shared_from_this<BundleGlyphProvider> {
public:
    struct Status {
        enum class Kind { loaded, unusable, signatureNotMatched, resourceMissing, unreadable };
        Kind kind = Kind::unreadable;
        Size loadedSize;                      // loaded: the glyph's size in points
        BundleGlyphRules::Failure failure{};  // unusable

        static Status of(Kind kind) { return Status{kind, Size{}, BundleGlyphRules::Failure::empty}; }
        static Status unusableFor(BundleGlyphRules::Failure failure) {
            return Status{Kind::unusable, Size{}, failure};
        }
        static Status loaded(Size size) {
            return Status{Kind::loaded, size, BundleGlyphRules::Failure::empty};
        }

        // "loaded 16×14 pt", "not a template, not used", "signature does not match the pin, not used",
        // "resource missing", "bundle could not be copied, not used".
        std::string text() const;
        bool operator==(const Status&) const = default;
    };

    struct Services {
        std::shared_ptr<FileManager> fileManager;
        std::shared_ptr<FileSystem> fileSystem;
        std::shared_ptr<Bundles> bundles;
        std::shared_ptr<CodeSignatures> codeSignatures;
    };

    // A failed copy or signature check is tried again no sooner than this.
    static constexpr Duration kRetryAge = std::chrono::seconds(600);
    static constexpr const char* kPrivateFolderName = "com.velmorn.ombrix.bundle-pictures";
    static constexpr uint32_t kNoNetworkAccess = 0x20000000;

    static std::shared_ptr<BundleGlyphProvider> make(std::shared_ptr<const MenuBarCatalog> catalog,
                                                     Services services);
    BundleGlyphProvider(const BundleGlyphProvider&) = delete;
    BundleGlyphProvider& operator=(const BundleGlyphProvider&) = delete;

    // Watches the catalog and reads what it shows; a second call does nothing.
    void start();
    // The glyph of the item's owner (its bundle identifier, any letter case); every item of the owner
    // gets the same one.
    std::optional<BundleGlyph> glyph(const MenuBarItem& item) const;
    // One line per owner read, by its lower-cased key: the curated identifier, ": " and the status.
    std::vector<std::string> statusLines() const;
    int revision() const { return revision_.get(); }
    // Told after each stored glyph, on the main loop.
    [[nodiscard]] Subscription addChangeObserver(std::function<void()> observer) {
        return changeObservers_.add(std::move(observer));
    }

    // The private folder for one read: a new folder named by a UUID inside the private base in the
    // temporary folder; none when the base is not a plain folder of the user's with no group or other
    // permission bits, or the folder cannot be made. Any thread.
    static std::optional<std::string> makePrivateFolder(FileManager& fileManager);

private:
    struct Source {
        std::string path;
        pid_t pid = 0;
        auto operator<=>(const Source&) const = default;
    };
    struct Outcome {
        Source source;
        Status status;
        Instant at;
    };
    using ReadResult = std::variant<BundleGlyph, Status>;

    BundleGlyphProvider(std::shared_ptr<const MenuBarCatalog> catalog, Services services)
        : catalog_(std::move(catalog)), services_(std::move(services)) {}

    void arm();
    void refresh();
    static Task<void> read(std::weak_ptr<BundleGlyphProvider> weak, CuratedOwners::Entry entry, Source source,
                           std::string key);
    static ReadResult produce(const Services& services, const CuratedOwners::Entry& entry,
                              const Source& source, const std::string& requirement);
    static ReadResult readCopy(const Services& services, const CuratedOwners::Entry& entry,
                               const std::string& copy, const std::string& requirement);
    void apply(const std::string& key, const Source& source, ReadResult result);

    Observable<int> revision_{0};
    std::shared_ptr<const MenuBarCatalog> catalog_;
    Services services_;
    std::map<std::string, BundleGlyph> glyphs_;
    std::map<std::string, Outcome> outcomes_;
    std::set<Source> inFlight_;
    std::set<std::string> parsedKeys_;
    bool isStarted_ = false;
    int64_t observationGeneration_ = 0;
    HandlerList<void()> changeObservers_;
    // Last, so it goes first: a read still queued never runs against a half-destroyed provider.
    SerialQueue queue_{"com.velmorn.ombrix.bundle-pictures"};
};

}  // namespace ombrix
