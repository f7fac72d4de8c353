// PDF documents over bytes, as the system's PDF parser opens them.
//
// A document reports whether it is encrypted and whether it is unlocked (an encrypted document that
// opens without a password is); a locked one gives no pages. Pages count from 1. A page reports its crop
// box (in page space, y up, with its own origin) and its rotation angle as the file states it. Drawing
// renders the page's crop box turned by the page's rotation (so it shows upright), scaled by the given
// factors from points to pixels, into a transparent image; nothing outside the crop box is drawn.
//
// Documents are made and used on any one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix {

class PdfDocument {
public:
    struct Page {
        Rect cropBox;
        int rotationAngle = 0;

        bool operator==(const Page&) const = default;
    };

    virtual ~PdfDocument() = default;
    virtual bool isEncrypted() const = 0;
    virtual bool isUnlocked() const = 0;
    virtual std::size_t pageCount() const = 0;
    // None for a page number beyond the count (or 0).
    virtual std::optional<Page> page(std::size_t number) const = 0;
    // The page drawn upright, `scaleX` × `scaleY` pixels per point; none when it cannot be drawn.
    virtual std::optional<Image> drawPage(std::size_t number, double scaleX, double scaleY) const = 0;
};

class PdfDocuments {
public:
    virtual ~PdfDocuments() = default;
    // None when the bytes are no PDF the parser can open.
    virtual std::unique_ptr<PdfDocument> open(std::string bytes) const = 0;
};

}  // namespace ombrix
