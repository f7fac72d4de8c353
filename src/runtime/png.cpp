#include "runtime/png.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <png.h>

namespace ombrix {

namespace {

constexpr std::size_t kSignatureSize = 8;
// A chunk: its length and type before the data, its checksum after.
constexpr std::size_t kChunkHeadSize = 8;
constexpr std::size_t kChunkCheckSize = 4;
// The header chunk's data: width, height, bit depth, colour type, compression, filter, interlace.
constexpr uint32_t kHeaderChunkLength = 13;
// Deflate, the only compression PNG has, cannot expand one byte to more than 1032 (a 258-byte copy in
// two bits), so image data shorter than its pixels over this ratio cannot fill them.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Ancillary chunks (text, profiles) may not make libpng allocate more than this; the pixels are bounded
// by the image limits instead.
constexpr png_alloc_size_t kMaxAncillaryChunkBytes = 8u << 20;

// libpng reports failures by calling the error function, which must not return: it records the message
// and jumps back to the setjmp in `runDecode` or `runEncode`. Every C++ object those jumps could skip
// lives in these structs, which outlive the jump, and none of them is being changed when it happens.
struct DecodeState {
    std::span<const uint8_t> bytes;
    std::size_t offset = 0;
    ImageLimits limits;
    std::string error;
    double scale = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<Image> image;
    std::vector<png_bytep> rows;
    // When set, rows are handed here one by one instead of filling `image`.
    const PngRowSink* rowSink = nullptr;
    std::vector<uint8_t> row;
};

struct EncodeState {
    const Image* image = nullptr;
    // When set, rows are asked for one by one instead of read from `image`.
    const PngRowSource* rowSource = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> row;
    std::vector<uint8_t> output;
    std::vector<png_bytep> rows;
    std::string error;
};

template <typename State>
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    if (state != nullptr && state->error.empty()) {
        state->error = message != nullptr ? message : "unknown libpng error";
    }
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {
    // Warnings (an unknown ancillary chunk, a bad checksum in one) leave the image readable.
}

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->offset) {
        png_error(png, "the data ends before the image does");
    }
    std::memcpy(out, state->bytes.data() + state->offset, length);
    state->offset += length;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
    state->output.insert(state->output.end(), data, data + length);
}

void flushNothing(png_structp) {}

// Makes the image the rows are decoded into, and points the rows at it. Kept out of `runDecode` so that no
// object with a destructor lives in the frame a libpng error jumps out of.
bool prepareImage(DecodeState* state) {
    ImageResult made = Image::create(static_cast<int>(state->width), static_cast<int>(state->height),
                                     state->scale, state->limits);
    if (!made.ok()) {
        state->error = std::move(made.error);
        return false;
    }
    state->image = std::move(made.image);
    uint8_t* pixels = state->image->mutableBytes().data();
    state->rows.resize(state->height);
    for (uint32_t y = 0; y < state->height; ++y) {
        state->rows[y] = pixels + std::size_t{y} * state->image->bytesPerRow();
    }
    return true;
}

// Reads the whole image into `state`. Returns false after a libpng error; `state->error` says why.
bool runDecode(png_structp png, png_infop info, DecodeState* state) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, state, readFromMemory);
    png_set_user_limits(png, static_cast<png_uint_32>(std::max(state->limits.maxWidth, 1)),
                        static_cast<png_uint_32>(std::max(state->limits.maxHeight, 1)));
    png_set_chunk_malloc_max(png, kMaxAncillaryChunkBytes);
    png_read_info(png, info);

    // Within the user limits set above, so both fit in an int; `prepareImage` checks the byte cap.
    state->width = png_get_image_width(png, info);
    state->height = png_get_image_height(png, info);
    // The pixels are reserved (and cleared) before they are read: a short file declaring a large image
    // must not commit memory its data could never fill.
    const uint64_t storedBits = uint64_t{state->width} * state->height * png_get_channels(png, info) *
                                static_cast<uint64_t>(png_get_bit_depth(png, info));
    if (storedBits / 8 > uint64_t{state->bytes.size()} * kMaxDeflateRatio) {
        state->error = fmt::format("{} bytes are far too few for the {} x {} pixels the header declares",
                                   state->bytes.size(), state->width, state->height);
        return false;
    }

    // Every colour type and depth to 8-bit RGBA, colour values as stored.
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_scale_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is already there
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != std::size_t{state->width} * Image::kBytesPerPixel) {
        state->error = "PNG did not convert to 8-bit RGBA";
        return false;
    }
    // A progressive image has each row in several passes, so only the whole image holds a finished row.
    if (state->rowSink != nullptr && passes == 1) {
        state->row.resize(rowBytes);
        for (uint32_t y = 0; y < state->height; ++y) {
            png_read_row(png, state->row.data(), nullptr);
            (*state->rowSink)(static_cast<int>(y), std::span<const uint8_t>(state->row));
        }
        png_read_end(png, nullptr);
        return true;
    }
    if (!prepareImage(state)) {
        return false;
    }
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    if (state->rowSink != nullptr) {
        for (uint32_t y = 0; y < state->height; ++y) {
            (*state->rowSink)(static_cast<int>(y), std::span<const uint8_t>(state->rows[y], rowBytes));
        }
    }
    return true;
}

// Writes `state->image` as PNG into `state->output`. Returns false after a libpng error.
bool runEncode(png_structp png, png_infop info, EncodeState* state) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, state, writeToMemory, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(state->width), static_cast<png_uint_32>(state->height),
                 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Each row as its difference from the row above. libpng's default tries all five filters on every
    // row and keeps the best guess, which takes twice the time for a screen-sized picture and saves
    // little: the pictures here are flat fills, gradients and text, where this one filter does as well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    if (state->rowSource != nullptr) {
        state->row.resize(static_cast<std::size_t>(state->width) * Image::kBytesPerPixel);
        for (int y = 0; y < state->height; ++y) {
            (*state->rowSource)(y, std::span<uint8_t>(state->row));
            png_write_row(png, state->row.data());
        }
        png_write_end(png, nullptr);
        return true;
    }
    const Image& image = *state->image;
    // libpng takes non-const row pointers but only reads them when writing.
    auto* base = const_cast<uint8_t*>(image.bytes().data());
    state->rows.resize(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        state->rows[static_cast<std::size_t>(y)] = base + static_cast<std::size_t>(y) * image.bytesPerRow();
    }
    png_write_image(png, state->rows.data());
    png_write_end(png, nullptr);
    return true;
}

uint32_t readBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::optional<PngSize> pngSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
        return std::nullopt;
    }
    // libpng reads past ancillary chunks that come before the header, so the size is read where it
    // finds the header too; image data, a palette or the end before it mean there is none.
    std::size_t offset = kSignatureSize;
    while (bytes.size() - offset >= kChunkHeadSize) {
        const uint32_t length = readBigEndian32(bytes.data() + offset);
        const uint8_t* type = bytes.data() + offset + 4;
        if (length > PNG_UINT_31_MAX) {
            return std::nullopt;
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != kHeaderChunkLength || bytes.size() - offset - kChunkHeadSize < 8) {
                return std::nullopt;
            }
            const uint32_t width = readBigEndian32(bytes.data() + offset + kChunkHeadSize);
            const uint32_t height = readBigEndian32(bytes.data() + offset + kChunkHeadSize + 4);
            // PNG dimensions are at most 2^31 - 1; anything else is not a PNG header.
            if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
                return std::nullopt;
            }
            return PngSize{static_cast<int>(width), static_cast<int>(height)};
        }
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 ||
            std::memcmp(type, "IEND", 4) == 0) {
            return std::nullopt;
        }
        const uint64_t next = uint64_t{offset} + kChunkHeadSize + length + kChunkCheckSize;
        if (next > bytes.size()) {
            return std::nullopt;
        }
        offset = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

namespace {

// Decodes into `state` (its image, or its row sink); the reason on failure.
std::optional<std::string> decodeInto(DecodeState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError<DecodeState>, onWarning);
    if (png == nullptr) {
        return "libpng could not start reading";
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "libpng could not start reading";
    }
    const bool decoded = runDecode(png, info, &state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        return fmt::format("PNG could not be decoded: {}", state.error);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> decodePngRows(std::span<const uint8_t> bytes, const PngRowSink& sink,
                                         const ImageLimits& limits) {
    const std::optional<PngSize> declared = pngSize(bytes);
    if (!declared) {
        return "not a PNG: the signature or header is missing";
    }
    if (declared->width > limits.maxWidth || declared->height > limits.maxHeight) {
        return fmt::format("{} x {} pixels are over the limits", declared->width, declared->height);
    }
    DecodeState state;
    state.bytes = bytes;
    state.limits = limits;
    state.rowSink = &sink;
    return decodeInto(state);
}

ImageResult decodePng(std::span<const uint8_t> bytes, double scale, const ImageLimits& limits) {
    if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
        return ImageResult{std::nullopt, "not a PNG: the signature is missing"};
    }
    // Refuse a bad scale or over-large dimensions with a clear reason before libpng sees them (it
    // refuses such dimensions too, with a vaguer message).
    const PngSize declared = pngSize(bytes).value_or(PngSize{});
    if (auto problem = Image::sizeError(declared.width, declared.height, scale, limits)) {
        return ImageResult{std::nullopt, std::move(*problem)};
    }

    DecodeState state;
    state.bytes = bytes;
    state.limits = limits;
    state.scale = scale;
    if (std::optional<std::string> failure = decodeInto(state)) {
        return ImageResult{std::nullopt, std::move(*failure)};
    }
    return ImageResult{std::move(state.image), {}};
}

namespace {

std::optional<std::vector<uint8_t>> encode(EncodeState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError<EncodeState>, onWarning);
    if (png == nullptr) {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    const bool encoded = runEncode(png, info, &state);
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        return std::nullopt;
    }
    return std::move(state.output);
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePng(const Image& image) {
    if (image.isEmpty()) {
        return std::nullopt;
    }
    EncodeState state;
    state.image = &image;
    state.width = image.width();
    state.height = image.height();
    return encode(state);
}

std::optional<std::vector<uint8_t>> encodePngRows(int width, int height, const PngRowSource& source) {
    if (width <= 0 || height <= 0 || !source) {
        return std::nullopt;
    }
    EncodeState state;
    state.rowSource = &source;
    state.width = width;
    state.height = height;
    return encode(state);
}

}  // namespace ombrix
