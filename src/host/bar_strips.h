// The bar before and after: the menu bar strips of several screenshots stacked into one picture.
//
// The README's picture of what hiding does is made from the headless demo's screenshots by the tool
// `ombrix-bar-strips`; anyone can make it again with `scripts/make-readme-picture.sh`. Each screenshot
// gives the strip at its top (the menu bar), from `left` pixels in to its right edge; the strips are
// stacked top to bottom in the order given, `kGap` pixels of `kGapColour` between two of them.
//
// Pure apart from reading and writing the files; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/image.h"

namespace ombrix::BarStrips {

inline constexpr int kGap = 8;
inline constexpr Rgba8 kGapColour{255, 255, 255, 255};
// A screenshot larger than this is not one of ours.
inline constexpr std::size_t kMaxPictureBytes = std::size_t{256} << 20;

struct Request {
    std::vector<std::filesystem::path> pictures;
    // Strip height in pixels, from the top of each picture.
    int height = 0;
    // Pixels left out at the left of each picture.
    int left = 0;
};

// The stacked strips, or why they cannot be made: a picture that cannot be read or decoded, pictures of
// different widths, a strip that does not fit a picture, or no picture at all.
std::variant<Image, std::string> compose(const Request& request);

// Composes and writes the result as PNG; none on success, else why not.
std::optional<std::string> write(const Request& request, const std::filesystem::path& output);

}  // namespace ombrix::BarStrips
