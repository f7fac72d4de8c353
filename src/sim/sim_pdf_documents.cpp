/*
 * Opens PDF bytes with poppler and answers encryption, page counts, crop boxes, rotations and
 * drawn pages through the PdfDocument interface. open moves the bytes into a heap string that the
 * document object owns alongside the poppler document, so the bytes stay put while poppler reads
 * them. Page numbers are 1-based; pageAt turns them into poppler's index and refuses any number
 * out of range or any page of a locked document, and both page and drawPage go through it.
 */
#include "sim/sim_pdf_documents.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace ombrix {

namespace {

// The largest side of a drawn page, in pixels: far beyond any picture the program makes.
constexpr double kMaxDrawnSide = 4096;
// poppler's resolution for one pixel per point.
constexpr double kPointsPerInch = 72;

// Maps poppler's orientation to a rotation of 0, 90, 180 or 270 degrees; portrait falls through to
// 0.
int rotationOf(poppler::page::orientation_enum orientation) {
    switch (orientation) {
        case poppler::page::landscape:
            return 90;
        case poppler::page::upside_down:
            return 180;
        case poppler::page::seascape:
            return 270;
        case poppler::page::portrait:
            break;
    }
    return 0;
}

class SimPdfDocument final : public PdfDocument {
public:
    SimPdfDocument(std::unique_ptr<std::string> bytes, std::unique_ptr<poppler::document> document)
        : bytes_(std::move(bytes)), document_(std::move(document)) {}

    bool isEncrypted() const override { return document_->is_encrypted(); }
    bool isUnlocked() const override { return !document_->is_locked(); }
    std::size_t pageCount() const override {
        // A locked document reports no pages, so pageAt refuses every number until it is unlocked;
        // a negative poppler count is held at 0.
        return document_->is_locked() ? 0 : static_cast<std::size_t>(std::max(document_->pages(), 0));
    }

    std::optional<Page> page(std::size_t number) const override {
        std::unique_ptr<poppler::page> page = pageAt(number);
        if (!page) {
            return std::nullopt;
        }
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        return Page{Rect{box.x(), box.y(), box.width(), box.height()}, rotationOf(page->orientation())};
    }

    std::optional<Image> drawPage(std::size_t number, double scaleX, double scaleY) const override {
        std::unique_ptr<poppler::page> page = pageAt(number);
        if (!page || !std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX <= 0 || scaleY <= 0) {
            return std::nullopt;
        }
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        // Refuses a picture whose side would pass the limit under either pairing of scales, so a
        // rotated page cannot slip through: a 612 by 792 box at scale 6 gives 4752, above 4096,
        // and yields nothing.
        if (std::max(box.width() * scaleX, box.height() * scaleY) > kMaxDrawnSide ||
            std::max(box.width() * scaleY, box.height() * scaleX) > kMaxDrawnSide) {
            return std::nullopt;
        }
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
        renderer.set_paper_color(0x00FFFFFF);
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image drawn =
            renderer.render_page(page.get(), kPointsPerInch * scaleX, kPointsPerInch * scaleY);
        // Rejects a render that failed or came back in another format, since the loop below reads
        // four bytes per pixel as ARGB.
        if (!drawn.is_valid() || drawn.format() != poppler::image::format_argb32) {
            return std::nullopt;
        }
        ImageResult made = Image::create(drawn.width(), drawn.height());
        if (!made.image) {
            return std::nullopt;
        }
        // Each pixel a native 32-bit word, alpha in the top byte, colour premultiplied.
        for (int y = 0; y < drawn.height(); ++y) {
            const char* row = drawn.const_data() + static_cast<std::ptrdiff_t>(y) * drawn.bytes_per_row();
            for (int x = 0; x < drawn.width(); ++x) {
                uint32_t word = 0;
                std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
                const unsigned alpha = word >> 24;
                // Pixels with zero alpha are skipped, leaving whatever the new image already holds
                // there.
                if (alpha == 0) {
                    continue;
                }
                // Undoes premultiplication with rounding, capped at 255: a value of 64 at alpha
                // 128 gives (64 × 255 + 64) / 128 = 128.
                const auto straight = [alpha](unsigned value) {
                    return static_cast<uint8_t>(std::min(255u, (value * 255 + alpha / 2) / alpha));
                };
                made.image->setPixel(x, y,
                                     Rgba8{straight((word >> 16) & 0xFF), straight((word >> 8) & 0xFF),
                                           straight(word & 0xFF), static_cast<uint8_t>(alpha)});
            }
        }
        return std::move(made.image);
    }

private:
    std::unique_ptr<poppler::page> pageAt(std::size_t number) const {
        if (number < 1 || number > pageCount()) {
            return nullptr;
        }
        // poppler counts pages from 0, so page 1 is index 0.
        return std::unique_ptr<poppler::page>(document_->create_page(static_cast<int>(number - 1)));
    }

    // poppler reads from the bytes for as long as the document lives, so they never move.
    std::unique_ptr<std::string> bytes_;
    std::unique_ptr<poppler::document> document_;
};

}  // namespace

std::unique_ptr<PdfDocument> SimPdfDocuments::open(std::string bytes) const {
    // Empty input, or more bytes than an int can count, gives no document, since poppler takes the
    // length as an int.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    auto held = std::make_unique<std::string>(std::move(bytes));
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(held->data(), static_cast<int>(held->size())));
    if (!document) {
        return nullptr;
    }
    return std::make_unique<SimPdfDocument>(std::move(held), std::move(document));
}

}  // namespace ombrix
