/*
 * Reads the menu bar glyph of curated apps from a private copy of their bundles and keeps the
 * results on the main thread. start arms a catalog observation, and each change runs refresh,
 * which starts at most one read per curated owner. read hands produce to the serial queue with
 * only the copied services. produce copies the bundle into a fresh private folder; readCopy checks
 * the signature, prepares the widest representation and checks the signature again. apply files
 * the glyph or status under the owner's lower-cased key, and inFlight_, parsedKeys_ and outcomes_
 * decide which owners refresh may read again.
 */
#include "pictures/bundle_glyph_provider.h"

#include <cmath>

#include <fmt/format.h>

#include "pictures/glyph_extractor.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "runtime/uuid.h"

namespace ombrix {

namespace {

// Only the owner may read, write or enter the private folders; any group or other bit refuses one.
constexpr int kOwnerOnly = 0700;
// Any of these bits on the base folder makes makePrivateFolder refuse it: 0755 & 077 is 055, not
// zero, while 0700 & 077 is 0.
constexpr int kGroupOrOther = 077;

// Strips trailing slashes, keeping a lone root slash, and returns what follows the last slash:
// "/Applications/Foo.app/" gives "Foo.app", and a path with no slash comes back whole.
std::string lastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// A size written whole when it is whole, else with one decimal.
std::string pointText(double value) {
    // 16.0 becomes "16" and 14.5 becomes "14.5".
    if (value == std::floor(value)) {
        return fmt::format("{:.0f}", value);
    }
    return fmt::format("{:.1f}", value);
}

}  // namespace

// -- Rules --

std::string BundleGlyphRules::rawValue(Failure failure) {
    switch (failure) {
        case Failure::notTemplate:
            return "not a template";
        case Failure::coloured:
            return "not monochrome";
        case Failure::empty:
            return "empty";
    }
    // Reached only for a value outside the three enumerators.
    return "empty";
}

std::variant<BundleGlyphRules::Prepared, BundleGlyphRules::Failure> BundleGlyphRules::prepare(
    const GlyphBitmap& bitmap, bool isTemplate, double scale) {
    // The checks run in this order, so a bitmap that is both undeclared and blank reports
    // notTemplate, and a declared blank one reports empty before any colour test.
    if (!isTemplate) {
        return Failure::notTemplate;
    }
    std::optional<PixelRect> bounds = bitmap.bounds(kOpaqueAbove);
    if (!bounds) {
        return Failure::empty;
    }
    const GlyphBitmap crop = bitmap.cropped(*bounds);
    // The colour test sees only the crop, the bounds of the drawn pixels.
    if (!GlyphExtractor::looksLikeTemplate(crop)) {
        return Failure::coloured;
    }
    // Scales at or below 1 become 1, so 0.5 or 0 give 1 while 2 stays 2.
    return Prepared{GlyphExtractor::templateMask(crop), scale <= 1 ? 1 : scale};
}

// -- Status --

std::string BundleGlyphProvider::Status::text() const {
    switch (kind) {
        case Kind::loaded:
            // Sizes are the points apply computed, e.g. "loaded 16×14 pt" or "loaded 16×14.5 pt".
            return "loaded " + pointText(loadedSize.width) + "×" + pointText(loadedSize.height) + " pt";
        case Kind::unusable:
            return BundleGlyphRules::rawValue(failure) + ", not used";
        case Kind::signatureNotMatched:
            return "signature does not match the pin, not used";
        case Kind::resourceMissing:
            return "resource missing";
        case Kind::unreadable:
            return "bundle could not be copied, not used";
    }
    return "";
}

// -- The provider --

std::shared_ptr<BundleGlyphProvider> BundleGlyphProvider::make(std::shared_ptr<const MenuBarCatalog> catalog,
                                                               Services services) {
    // The constructor is private, so make is the only way to build one, and the shared_ptr it
    // returns is what weak_from_this in arm and refresh relies on.
    return std::shared_ptr<BundleGlyphProvider>(
        new BundleGlyphProvider(std::move(catalog), std::move(services)));
}

void BundleGlyphProvider::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    arm();
    refresh();
}

void BundleGlyphProvider::arm() {
    // Each arming takes a new generation; a queued callback whose generation is no longer current
    // returns without re-arming, so only the latest chain continues.
    const int64_t generation = ++observationGeneration_;
    std::weak_ptr<BundleGlyphProvider> weak = weak_from_this();
    // Reading the snapshot inside the tracked closure is what lets a later catalog change call the
    // second closure, which only posts to the main loop, where the provider's life and start are
    // checked.
    withObservationTracking(
        [this] { (void)catalog_->snapshot(); },
        [weak, generation] {
            Executor::mainLoop().post([weak, generation] {
                auto self = weak.lock();
                if (!self || !self->isStarted_ || generation != self->observationGeneration_) {
                    return;
                }
                // Arming again before refresh keeps the catalog watched for the change after this
                // one.
                self->arm();
                self->refresh();
            });
        });
}

void BundleGlyphProvider::refresh() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const Instant now = Runtime::current().clock().now();
    std::set<std::string> seen;
    for (const MenuBarItem& item : catalog_->snapshot().items) {
        // Items with no owner identifier, owners outside the curated table, entries with no glyph
        // and items with no bundle path are passed over.
        if (!item.owner.bundleID || item.owner.bundleID->empty()) {
            continue;
        }
        std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(item.owner.bundleID);
        if (!entry || !entry->glyph || !item.owner.bundlePath) {
            continue;
        }
        std::string key = unicode::lowercased(entry->bundleID);
        // Items of one owner share a key, so only the first such item in this pass can start a
        // read; its path and pid become the Source.
        if (!seen.insert(key).second) {
            continue;
        }
        Source source{*item.owner.bundlePath, item.pid};
        // A read already running for the same path and pid, or a key whose result is final, is not
        // started again.
        if (inFlight_.contains(source) || parsedKeys_.contains(key)) {
            continue;
        }
        // A non-final outcome blocks a new read until kRetryAge has passed: an outcome at t is
        // skipped at t + 300 s and read again at the first refresh at or after t + 600 s.
        if (auto outcome = outcomes_.find(key);
            outcome != outcomes_.end() && now - outcome->second.at < kRetryAge) {
            continue;
        }
        // Marked before the spawn; apply removes it when the result comes back.
        inFlight_.insert(source);
        spawn(read(weak_from_this(), std::move(*entry), std::move(source), std::move(key)));
    }
}

Task<void> BundleGlyphProvider::read(std::weak_ptr<BundleGlyphProvider> weak, CuratedOwners::Entry entry,
                                     Source source, std::string key) {
    // Computed once, so both signature checks in readCopy use the same requirement.
    const std::string requirement = entry.signing.requirement();
    std::optional<ReadResult> result;
    {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        // The work touches no field of the provider: only its services, copied in.
        auto job = [services = self->services_, &entry, &source, &requirement] {
            return produce(services, entry, source, requirement);
        };
        SerialQueue& queue = self->queue_;
        // The strong reference is dropped before waiting, so a queued read never keeps the
        // provider alive; entry, source and requirement live in the coroutine frame across the
        // co_await, which is why the job may hold them by reference.
        self.reset();
        result.emplace(co_await queue.run(std::move(job)));
    }
    // If the provider is gone by now the result is dropped; otherwise apply, which asserts the
    // main thread, files it.
    if (auto self = weak.lock()) {
        self->apply(key, source, std::move(*result));
    }
}

std::optional<std::string> BundleGlyphProvider::makePrivateFolder(FileManager& fileManager) {
    const std::string base = fileManager.temporaryDirectory() + "/" + kPrivateFolderName;
    // It may be there already; what is there is checked below.
    (void)fileManager.createDirectory(base, true, kOwnerOnly);
    // Read without following a link: a link planted at the base is refused, not trusted.
    std::optional<FileAttributes> attributes = fileManager.attributesOfItem(base);
    // The base must be a directory owned by the current user, with known permissions and no 077
    // bit set: 0700 passes, 0750 does not.
    if (!attributes || attributes->type != FileAttributes::Type::directory ||
        attributes->ownerAccountID != fileManager.currentUserID() || !attributes->posixPermissions ||
        (*attributes->posixPermissions & kGroupOrOther) != 0) {
        return std::nullopt;
    }
    // A fresh UUID name per read means two reads never share a folder, and the removal in produce
    // deletes only this read's copy.
    const std::string folder = base + "/" + UUID::random().uuidString();
    // A truthy result from createDirectory is taken as failure, as copyItem's is in produce.
    if (fileManager.createDirectory(folder, false, kOwnerOnly)) {
        return std::nullopt;
    }
    return folder;
}

BundleGlyphProvider::ReadResult BundleGlyphProvider::produce(const Services& services,
                                                             const CuratedOwners::Entry& entry,
                                                             const Source& source,
                                                             const std::string& requirement) {
    // The copy is made from the resolved path, so a bundle reached through a link is copied from
    // its real location and named after its real last component.
    const std::string from = services.fileSystem->resolvingSymbolicLinks(source.path);
    std::optional<std::string> folder = makePrivateFolder(*services.fileManager);
    if (!folder) {
        return Status::of(Status::Kind::unreadable);
    }
    const std::string copy = *folder + "/" + lastComponent(from);
    // A failed copy is reported as unreadable, which apply leaves open to a retry after kRetryAge.
    ReadResult result = services.fileManager->copyItem(from, copy)
                            ? ReadResult(Status::of(Status::Kind::unreadable))
                            : readCopy(services, entry, copy, requirement);
    // The copy goes on every path.
    (void)services.fileManager->removeItem(*folder);
    return result;
}

BundleGlyphProvider::ReadResult BundleGlyphProvider::readCopy(const Services& services,
                                                              const CuratedOwners::Entry& entry,
                                                              const std::string& copy,
                                                              const std::string& requirement) {
    auto signatureHolds = [&] {
        return services.codeSignatures->checkValidity(copy, requirement, kNoNetworkAccess) ==
               CodeSignatureStatus::success;
    };
    // The copy must match the curated pin before anything in it is read.
    if (!signatureHolds()) {
        return Status::of(Status::Kind::signatureNotMatched);
    }
    std::optional<BundleImageResource> resource =
        services.bundles->imageResource(copy, entry.glyph->resource);
    if (!resource || resource->representations.empty()) {
        return Status::of(Status::Kind::resourceMissing);
    }
    // The widest representation; of equals the first.
    const BundleImageRepresentation* widest = &resource->representations.front();
    for (const BundleImageRepresentation& representation : resource->representations) {
        if (representation.pixelsWide > widest->pixelsWide) {
            widest = &representation;
        }
    }
    double scale = 1;
    // Pixels per point, rounded and at least 1: 32 px over 16 pt gives 2, 36 over 16 gives 2.25
    // rounded to 2, and a zero, negative or non-finite point width keeps 1.
    if (widest->pixelsWide > 0 && std::isfinite(resource->pointWidth) && resource->pointWidth > 0) {
        scale = std::max(1.0, std::round(widest->pixelsWide / resource->pointWidth));
    }
    std::optional<GlyphBitmap> bitmap = widest->image ? GlyphBitmap::fromImage(*widest->image) : std::nullopt;
    // A representation with no image, or one that cannot become a bitmap, counts as a missing
    // resource and so is final.
    if (!bitmap) {
        return Status::of(Status::Kind::resourceMissing);
    }
    auto prepared = BundleGlyphRules::prepare(*bitmap, entry.glyph->isTemplate, scale);
    if (auto* failure = std::get_if<BundleGlyphRules::Failure>(&prepared)) {
        return Status::unusableFor(*failure);
    }
    const auto& done = std::get<BundleGlyphRules::Prepared>(prepared);
    std::optional<Image> image = done.mask.makeImage(done.scale);
    // A mask that makes no image is filed as an empty glyph.
    if (!image) {
        return Status::unusableFor(BundleGlyphRules::Failure::empty);
    }
    // The bundle may have changed while it was read: only a signature that still holds counts.
    if (!signatureHolds()) {
        return Status::of(Status::Kind::signatureNotMatched);
    }
    return BundleGlyph{std::move(*image), done.scale, Runtime::current().clock().date()};
}

void BundleGlyphProvider::apply(const std::string& key, const Source& source, ReadResult result) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Cleared first, even when the provider is not started, so the source can be read again later.
    inFlight_.erase(source);
    if (!isStarted_) {
        return;
    }
    Status status;
    bool stored = false;
    if (auto* glyph = std::get_if<BundleGlyph>(&result)) {
        // Point size is pixel size over scale, with scale at least 1: a 32×28 px glyph at scale 2
        // is 16×14 pt.
        const double scale = glyph->scale <= 1 ? 1 : glyph->scale;
        status = Status::loaded(Size{glyph->image.width() / scale, glyph->image.height() / scale});
        glyphs_[key] = std::move(*glyph);
        parsedKeys_.insert(key);
        stored = true;
    } else {
        status = std::get<Status>(result);
        // Only an unusable image or a missing resource is final; signatureNotMatched and
        // unreadable stay out of parsedKeys_ so refresh may retry them once kRetryAge has passed.
        if (status.kind == Status::Kind::unusable || status.kind == Status::Kind::resourceMissing) {
            parsedKeys_.insert(key);
        }
    }
    // Every result replaces the owner's outcome, which statusLines shows and the retry check in
    // refresh reads.
    outcomes_[key] = Outcome{source, status, Runtime::current().clock().now()};
    if (stored) {
        // The revision rises before observers are told, so an observer reading revision() sees the
        // new value.
        revision_.set(revision_.peek() + 1);
        changeObservers_.notify();
    }
}

std::optional<BundleGlyph> BundleGlyphProvider::glyph(const MenuBarItem& item) const {
    if (!item.owner.bundleID || item.owner.bundleID->empty()) {
        return std::nullopt;
    }
    // Keys are lower-cased identifiers, so any letter case of the owner finds the same glyph.
    auto found = glyphs_.find(unicode::lowercased(*item.owner.bundleID));
    return found == glyphs_.end() ? std::nullopt : std::optional<BundleGlyph>(found->second);
}

std::vector<std::string> BundleGlyphProvider::statusLines() const {
    std::vector<std::string> lines;
    // outcomes_ is an ordered map, so lines come in lower-cased key order; the name shown is the
    // curated table's identifier when the key resolves to an entry.
    for (const auto& [key, outcome] : outcomes_) {
        std::string name = key;
        if (!key.empty()) {
            if (std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(key)) {
                name = entry->bundleID;
            }
        }
        lines.push_back(name + ": " + outcome.status.text());
    }
    return lines;
}

}  // namespace ombrix
