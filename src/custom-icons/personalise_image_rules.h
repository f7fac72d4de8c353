// PersonaliseImageRules: the rules around the stored copies of the person's own pictures. An imported
// picture lives on as a 128 × 128 pixel PNG copy in the program's icon folder, and the panel document
// records only the copy's file name.
//
// The rules say which file names are copies at all (the only names ever turned into files), where an
// imported image sits in the square, whether a copy is one colour with transparency (it is then drawn as
// a template, tinted like a menu bar icon) and which copies the document no longer needs. Pure; any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/panel_config.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/image.h"

namespace ombrix::PersonaliseImageRules {

// One regular file found in the icon folder.
struct StoredFile {
    // The file name, without any folder.
    std::string name;
    // The content modification date; a date that cannot be read comes as the distant future.
    Date modified;

    bool operator==(const StoredFile&) const = default;
};

// Whether `name` is a copy's name: the canonical (upper-case) text of a UUID, then "-t" for a one-colour
// copy, then ".png". Any other name is foreign and never becomes a file.
bool isStoredFileName(std::string_view name);
// Whether `name` is a copy's name of a one-colour copy (drawn as a template).
bool isOneColourCopyName(std::string_view name);

// Where an image of `width` × `height` sits in a square of `side` pixels: its aspect kept, touching two
// opposite sides, centred (the odd pixel on the far side), at least one pixel each way. The whole
// square when a size is not a finite number above 0.
PixelRect fittedSize(int side, double width, double height);

// Whether the region of an RGBA image (premultiplied, rows from the top, no gap between rows) is one
// colour with transparency; `crop` is in pixels, from the first stored row. Pixels fainter than alpha 48 take
// no part in the colour comparison; every other pixel's un-premultiplied channels lie within 24 of the
// first's. The region is `crop` widened outward to whole pixels and clipped to the image, or the whole image.
// A fully opaque region is never one colour; a region outside the image, a size below 1 or a buffer shorter
// than the image is not.
bool isOneColour(std::span<const uint8_t> pixels, int width, int height, std::optional<Rect> crop);

// The stored names the document uses: every image choice of an app override or a panel group.
std::set<std::string> referencedImageNames(const PanelConfig& config);

// The copies to delete at the clean-up that began at `before`: copies (by name) that the document does not
// use, modified strictly before `before`; sorted. None at all while the document is read-only or was
// unreadable, so that copies a newer or damaged document may name survive.
std::vector<std::string> staleFiles(const std::vector<StoredFile>& files, const PanelConfig& config,
                                    bool readOnly, bool unreadable, Date before);

}  // namespace ombrix::PersonaliseImageRules
