/*
 * Decodes image bytes held in memory for the simulated Mac's image sources. The format is chosen
 * from the leading bytes, and the pixel size and orientation are read once, at construction. A
 * thumbnail is decoded only on request. Each format's decoder feeds rows, top first, into a
 * SimThumbnailScaler and then finishes it; JPEG and TIFF pass their recorded orientation to that
 * finish. With a model attached, each thumbnail request first records a decode, spends the model's
 * decode time and may fail by the model's switch, all before any decoding. A source holds at most
 * one image, at index 0.
 */
#include "sim/sim_image_sources.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <tiffio.h>

#include "runtime/png.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"
#include "sim/sim_thumbnail_scaler.h"

namespace ombrix {

namespace {

// The type identifiers `type()` reports, one per detected format.
constexpr std::string_view kPNGType = "public.png";
constexpr std::string_view kJPEGType = "public.jpeg";
constexpr std::string_view kTIFFType = "public.tiff";
constexpr std::string_view kHEICType = "public.heic";
// TIFF rows are decoded this many at a time.
constexpr uint32_t kTiffRowsPerChunk = 16;
// The EXIF tag of the orientation.
constexpr uint16_t kOrientationTag = 0x0112;

// unknown means no signature matched; such a source reports no type and no image.
enum class Format { unknown, png, jpeg, tiff, heic };

// Tests PNG, JPEG, TIFF, then HEIF. Each test first checks that enough bytes are there, so a short
// or empty buffer falls through to unknown.
Format detect(std::string_view bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        return Format::png;
    }
    if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xD8 && static_cast<uint8_t>(bytes[2]) == 0xFF) {
        return Format::jpeg;
    }
    // Both byte orders of the TIFF header are accepted, little-endian first.
    if (bytes.size() >= 4 &&
        (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0)) {
        return Format::tiff;
    }
    // libheif reads the main brand from the first twelve bytes; only the heic, heix and mif1
    // brands count as HEIC here.
    if (bytes.size() >= 12) {
        const heif_brand brand = heif_main_brand(reinterpret_cast<const uint8_t*>(bytes.data()), 12);
        if (brand == heif_heic || brand == heif_heix || brand == heif_mif1) {
            return Format::heic;
        }
    }
    return Format::unknown;
}

// The caller must make sure both bytes lie in the buffer. For the bytes {0x01, 0x12}, big-endian
// gives 0x0112 and little-endian gives 0x1201.
uint16_t read16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

// Four bytes in the given order; as with read16, the caller checks the bounds.
uint32_t read32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                     : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// The orientation in an EXIF block ("Exif\0\0" then a TIFF header and the first directory).
std::optional<int> exifOrientation(const uint8_t* data, std::size_t size) {
    // Fourteen bytes cover the six-byte prefix plus the eight-byte TIFF header (byte order, magic,
    // first directory offset).
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) {
        return std::nullopt;
    }
    const uint8_t* tiff = data + 6;
    const std::size_t length = size - 6;
    // The header's first two bytes set the byte order for every later read.
    const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) {
        return std::nullopt;
    }
    // The directory offset counts from the start of the TIFF header, not from the start of the
    // EXIF block.
    const uint32_t directory = read32(tiff + 4, bigEndian);
    if (directory > length - 2 || length < 8) {
        return std::nullopt;
    }
    const uint16_t entries = read16(tiff + directory, bigEndian);
    // Each entry is twelve bytes: tag, type, count, then the value field, whose first two bytes
    // hold a SHORT value such as the orientation. For entry i = 1 of a directory at offset 8, the
    // entry starts at 8 + 2 + 12 = 22.
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        // An entry that runs past the block ends the search with no orientation, so nothing is
        // read beyond the block.
        if (entry + 12 > length) {
            return std::nullopt;
        }
        if (read16(tiff + entry, bigEndian) == kOrientationTag) {
            const int value = read16(tiff + entry + 8, bigEndian);
            // Only the eight EXIF orientations are kept; 0 or anything above 8 counts as absent.
            return value >= 1 && value <= 8 ? std::optional(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

// A JPEG's frame size and orientation from its markers, without decoding.
struct JpegHeader {
    int width = 0;
    int height = 0;
    // Empty when no APP1 segment before the frame header yielded a valid orientation.
    std::optional<int> orientation;
};

// Walks the marker segments from just after the two-byte start marker. Each segment is FF, a
// marker byte, then a big-endian length that counts itself but not the marker. Example: a segment
// at offset 2 with length 16 moves the walk to 2 + 2 + 16 = 20. The walk returns at the first
// frame header. It gives nothing at a byte other than FF, at a bad or overlong length, at start of
// scan or end of image, or when the bytes run out.
std::optional<JpegHeader> jpegHeader(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t size = text.size();
    JpegHeader header;
    std::size_t offset = 2;
    while (offset + 4 <= size) {
        if (bytes[offset] != 0xFF) {
            return std::nullopt;
        }
        const uint8_t marker = bytes[offset + 1];
        // Fill bytes before a marker are skipped one at a time.
        if (marker == 0xFF) {
            ++offset;
            continue;
        }
        const std::size_t length = read16(bytes + offset + 2, true);
        if (length < 2 || offset + 2 + length > size) {
            return std::nullopt;
        }
        const uint8_t* segment = bytes + offset + 4;
        // The first APP1 segment that yields an orientation wins; one that yields none leaves
        // later APP1 segments free to try.
        if (marker == 0xE1 && !header.orientation) {
            header.orientation = exifOrientation(segment, length - 2);
        }
        // The frame headers: every SOF marker but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7) {
                return std::nullopt;
            }
            // The frame header starts with one precision byte, then the height and width, two
            // bytes each, big-endian. The length check above ensures these five bytes are there.
            header.height = read16(segment + 1, true);
            header.width = read16(segment + 3, true);
            return header;
        }
        // Reaching the scan or the image end before any frame header means the markers give no
        // size.
        if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt;
        }
        offset += 2 + length;
    }
    return std::nullopt;
}

// libjpeg reports a fatal error by calling `error_exit`, which must not return: it jumps back to the
// setjmp in `runJpegDecode`. Every C++ object the jump could skip lives in this struct.
struct JpegState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    std::string_view bytes;
    int maxPixelSize = 0;
    // Made only once the output size is known, after jpeg_start_decompress. It stays empty if
    // decoding fails before then, which jpegThumbnail treats as failure.
    std::optional<SimThumbnailScaler> scaler;
    // One scanline as libjpeg writes it, three bytes per pixel.
    std::vector<uint8_t> line;
    // The same row widened to RGBA for the scaler.
    std::vector<uint8_t> rgba;
};

// Installed as libjpeg's error_exit. It finds the state through client_data and jumps back to
// runJpegDecode's setjmp, which then returns false.
[[noreturn]] void onJpegError(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegState*>(info->client_data);
    std::longjmp(state->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void ignoreJpegMessage(j_common_ptr, int) {}

// Prepares the rows of the scaled output; kept apart so no object with a destructor lives in the frame
// the error jumps out of.
void prepareJpegRows(JpegState* state) {
    // output_width and output_height are set by jpeg_start_decompress, so this must run after it;
    // they are already the scaled-down size.
    const auto width = static_cast<std::size_t>(state->info.output_width);
    state->scaler.emplace(static_cast<int>(state->info.output_width),
                          static_cast<int>(state->info.output_height), state->maxPixelSize);
    state->line.resize(width * 3);
    state->rgba.resize(width * 4);
}

// Copies each pixel's three RGB bytes, adds opaque alpha, then hands row y to the scaler.
void addJpegRow(JpegState* state, int y) {
    const std::size_t width = state->info.output_width;
    for (std::size_t x = 0; x < width; ++x) {
        std::memcpy(state->rgba.data() + x * 4, state->line.data() + x * 3, 3);
        state->rgba[x * 4 + 3] = 0xFF;
    }
    state->scaler->addRow(y, state->rgba);
}

bool runJpegDecode(JpegState* state) {
    // setjmp returns 0 on the first pass and nonzero only when onJpegError jumps back, which any
    // libjpeg call below may trigger.
    if (setjmp(state->jump)) {
        return false;
    }
    jpeg_mem_src(&state->info, reinterpret_cast<const unsigned char*>(state->bytes.data()),
                 static_cast<unsigned long>(state->bytes.size()));
    jpeg_read_header(&state->info, TRUE);
    // Asks libjpeg to convert any stored colour space to RGB, so each output pixel is three bytes.
    state->info.out_color_space = JCS_RGB;
    // Decode at the smallest of 1/1, 1/2, 1/4 and 1/8 that still covers the thumbnail's longer side.
    const unsigned longer = std::max(state->info.image_width, state->info.image_height);
    // Example: a 4000 by 3000 image with maxPixelSize 256 stops at 8, since 4000/8 = 500 is not
    // below 256, and decodes at 500 by 375. With maxPixelSize 800, 500 < 800 halves the
    // denominator to 4, and 1000 is not below 800.
    unsigned denominator = 8;
    while (denominator > 1 && longer / denominator < static_cast<unsigned>(state->maxPixelSize)) {
        denominator /= 2;
    }
    state->info.scale_num = 1;
    state->info.scale_denom = denominator;
    jpeg_start_decompress(&state->info);
    prepareJpegRows(state);
    while (state->info.output_scanline < state->info.output_height) {
        // output_scanline advances with each jpeg_read_scanlines call, so the row index is read
        // before the call.
        const int y = static_cast<int>(state->info.output_scanline);
        JSAMPROW row = state->line.data();
        jpeg_read_scanlines(&state->info, &row, 1);
        addJpegRow(state, y);
    }
    jpeg_finish_decompress(&state->info);
    return true;
}

std::optional<Image> jpegThumbnail(std::string_view bytes, int maxPixelSize, int orientation) {
    JpegState state;
    state.bytes = bytes;
    state.maxPixelSize = maxPixelSize;
    state.info.err = jpeg_std_error(&state.errors);
    state.errors.error_exit = onJpegError;
    state.errors.emit_message = ignoreJpegMessage;
    state.info.client_data = &state;
    jpeg_create_decompress(&state.info);
    const bool decoded = runJpegDecode(&state);
    // Runs whether or not decoding succeeded, so libjpeg's memory is released after a jump too.
    jpeg_destroy_decompress(&state.info);
    // Covers both a libjpeg error and a decode that stopped before the scaler was made.
    if (!decoded || !state.scaler) {
        return std::nullopt;
    }
    return state.scaler->finish(orientation);
}

// Uses the size already read from the PNG header. Rows from decodePngRows go straight to the
// scaler, and finish gets no orientation because the PNG path reads none.
std::optional<Image> pngThumbnail(std::string_view bytes, int width, int height, int maxPixelSize) {
    SimThumbnailScaler scaler(width, height, maxPixelSize);
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (decodePngRows(data, [&](int y, std::span<const uint8_t> row) { scaler.addRow(y, row); })) {
        return std::nullopt;
    }
    return scaler.finish();
}

// A TIFF read from memory through libtiff's client procedures.
struct TiffMemory {
    std::string_view bytes;
    // The read position. tiffSeek can set it past the end, where reads then return nothing.
    toff_t offset = 0;
};

// Copies up to `size` bytes from the position and advances it. It returns 0 for a negative size or
// at or past the end, and a short count near the end.
tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size) {
    auto* memory = static_cast<TiffMemory*>(handle);
    if (size < 0 || memory->offset >= memory->bytes.size()) {
        return 0;
    }
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), memory->bytes.size() - memory->offset);
    std::memcpy(out, memory->bytes.data() + memory->offset, count);
    memory->offset += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened read-only; writes store nothing and report zero bytes.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// SEEK_SET counts from 0, SEEK_CUR from the position and SEEK_END from the end. The result is not
// limited to the bytes' length.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* memory = static_cast<TiffMemory*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) {
        base = memory->offset;
    } else if (whence == SEEK_END) {
        base = memory->bytes.size();
    }
    memory->offset = base + offset;
    return memory->offset;
}

// Nothing to release; the bytes belong to the caller.
int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->bytes.size();
}

// Swallows libtiff's warnings and errors.
void tiffQuiet(const char*, const char*, va_list) {}

// An open TIFF over bytes; closed when it goes away.
class TiffFile {
public:
    // TIFFClientOpen returns null for bytes it cannot open; get() then gives null and callers give
    // up.
    explicit TiffFile(std::string_view bytes) : memory_{bytes, 0} {
        // "m": no memory mapping, the procedures read; "h": no warnings about the header.
        tiff_ = TIFFClientOpen("image", "rm", &memory_, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               nullptr, nullptr);
    }
    ~TiffFile() {
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    TIFF* get() const { return tiff_; }

private:
    // libtiff keeps this member's address as its handle, so the object must not be copied or moved
    // while open.
    TiffMemory memory_;
    TIFF* tiff_ = nullptr;
};

std::optional<ImageProperties> tiffProperties(std::string_view bytes) {
    // These are process-wide libtiff settings and stay installed after this call.
    TIFFSetWarningHandler(tiffQuiet);
    TIFFSetErrorHandler(tiffQuiet);
    TiffFile file(bytes);
    if (file.get() == nullptr) {
        return std::nullopt;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t orientation = 1;
    if (TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
        // A TIFF without width or height still gets default properties rather than none, so
        // count() reports one image.
        return ImageProperties{};
    }
    ImageProperties properties{width, height, std::nullopt};
    if (TIFFGetField(file.get(), TIFFTAG_ORIENTATION, &orientation) == 1 && orientation >= 1 &&
        orientation <= 8) {
        properties.orientation = orientation;
    }
    return properties;
}

std::optional<Image> tiffThumbnail(std::string_view bytes, int maxPixelSize, int orientation) {
    TiffFile file(bytes);
    if (file.get() == nullptr) {
        return std::nullopt;
    }
    // libtiff writes its reason here when the image cannot be read as RGBA; nothing reads it
    // afterwards.
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (TIFFRGBAImageOK(file.get(), message) != 1 ||
        TIFFRGBAImageBegin(&image, file.get(), 0, message) != 1) {
        return std::nullopt;
    }
    // Rows as stored, top first: the orientation is applied to the thumbnail afterwards.
    image.req_orientation = ORIENTATION_TOPLEFT;
    // With the requested and the stored orientation both top-left, libtiff has nothing to flip.
    image.orientation = ORIENTATION_TOPLEFT;
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    SimThumbnailScaler scaler(static_cast<int>(width), static_cast<int>(height), maxPixelSize);
    // Room for one chunk of packed pixels, width times 16, reused for each chunk.
    std::vector<uint32_t> raster(static_cast<std::size_t>(width) * kTiffRowsPerChunk);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 4);
    bool ok = true;
    // Example: height 40 gives chunks at tops 0, 16 and 32, with 16, 16 and 8 rows. A failed read
    // ends the loop, and the thumbnail is then empty.
    for (uint32_t top = 0; top < height && ok; top += kTiffRowsPerChunk) {
        const uint32_t rows = std::min(kTiffRowsPerChunk, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), width, rows) == 1;
        for (uint32_t y = 0; y < rows && ok; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Premultiplied, as libtiff hands out RGBA; straight for the scaler.
                const uint32_t pixel = raster[static_cast<std::size_t>(y) * width + x];
                const unsigned alpha = TIFFGetA(pixel);
                // Example: alpha 128 with premultiplied red 64 gives (64 × 255 + 64) / 128 = 128.
                // The min caps values at 255, and alpha 0 gives 0.
                const auto straight = [alpha](unsigned value) {
                    return alpha == 0
                               ? uint8_t{0}
                               : static_cast<uint8_t>(std::min(255u, (value * 255 + alpha / 2) / alpha));
                };
                row[x * 4] = straight(TIFFGetR(pixel));
                row[x * 4 + 1] = straight(TIFFGetG(pixel));
                row[x * 4 + 2] = straight(TIFFGetB(pixel));
                row[x * 4 + 3] = static_cast<uint8_t>(alpha);
            }
            scaler.addRow(static_cast<int>(top + y), row);
        }
    }
    // Ends the RGBA reader on success and on failure alike, before the result is checked.
    TIFFRGBAImageEnd(&image);
    if (!ok) {
        return std::nullopt;
    }
    return scaler.finish(orientation);
}

// An HEIF file's primary image through libheif; the context and handle are released when it goes away.
class HeifFile {
public:
    // Any failure (no context, unreadable bytes or no primary image) leaves the handle null, while
    // an allocated context is still freed by the destructor. The bytes are read without a copy, so
    // they must outlive the object.
    explicit HeifFile(std::string_view bytes) : context_(heif_context_alloc()) {
        if (context_ == nullptr ||
            heif_context_read_from_memory_without_copy(context_, bytes.data(), bytes.size(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context_, &handle_).code != heif_error_Ok) {
            handle_ = nullptr;
        }
    }
    ~HeifFile() {
        if (handle_ != nullptr) {
            heif_image_handle_release(handle_);
        }
        if (context_ != nullptr) {
            heif_context_free(context_);
        }
    }
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;
    heif_image_handle* handle() const { return handle_; }

private:
    heif_context* context_ = nullptr;
    heif_image_handle* handle_ = nullptr;
};

std::optional<ImageProperties> heifProperties(std::string_view bytes) {
    HeifFile file(bytes);
    if (file.handle() == nullptr) {
        return std::nullopt;
    }
    // The size as shown: libheif turns the picture by its rotation and mirror boxes when decoding.
    return ImageProperties{heif_image_handle_get_width(file.handle()),
                           heif_image_handle_get_height(file.handle()), std::nullopt};
}

// HEIF has no scaled decode: the primary image is decoded whole, then its rows go through the scaler.
std::optional<Image> heifThumbnail(std::string_view bytes, int maxPixelSize) {
    HeifFile file(bytes);
    if (file.handle() == nullptr) {
        return std::nullopt;
    }
    heif_image* decoded = nullptr;
    if (heif_decode_image(file.handle(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    // From here on, every return releases the decoded image.
    std::unique_ptr<heif_image, void (*)(heif_image*)> held(
        decoded, [](heif_image* image) { heif_image_release(image); });
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    // A row needs width × 4 bytes. A missing plane, an empty image or a stride shorter than a row
    // gives nothing.
    if (plane == nullptr || width < 1 || height < 1 || stride < width * 4) {
        return std::nullopt;
    }
    SimThumbnailScaler scaler(width, height, maxPixelSize);
    // Rows start stride bytes apart; only the first width × 4 bytes of each go to the scaler.
    for (int y = 0; y < height; ++y) {
        scaler.addRow(y, std::span<const uint8_t>(plane + static_cast<std::ptrdiff_t>(y) * stride,
                                                  static_cast<std::size_t>(width) * 4));
    }
    // finish gets no orientation, since libheif already turned the pixels while decoding.
    return scaler.finish();
}

// Owns its bytes for its whole life, because the decoders read them in place.
class SimImageSource final : public ImageSource {
public:
    SimImageSource(std::shared_ptr<SimModel> model, std::string bytes)
        : model_(std::move(model)), bytes_(std::move(bytes)), format_(detect(bytes_)) {
        if (format_ == Format::png) {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
            // A PNG or JPEG whose header cannot be read leaves properties_ empty, so the source
            // reports no image.
            if (std::optional<PngSize> size = pngSize({data, bytes_.size()})) {
                properties_ = ImageProperties{size->width, size->height, std::nullopt};
            }
        } else if (format_ == Format::jpeg) {
            if (std::optional<JpegHeader> header = jpegHeader(bytes_)) {
                properties_ = ImageProperties{header->width, header->height, header->orientation};
            }
        } else if (format_ == Format::tiff) {
            properties_ = tiffProperties(bytes_);
        } else if (format_ == Format::heic) {
            properties_ = heifProperties(bytes_);
        }
    }

    std::optional<std::string> type() const override {
        switch (format_) {
            case Format::png:
                return std::string(kPNGType);
            case Format::jpeg:
                return std::string(kJPEGType);
            case Format::tiff:
                return std::string(kTIFFType);
            case Format::heic:
                return std::string(kHEICType);
            case Format::unknown:
                break;
        }
        return std::nullopt;
    }
    // One image when the header gave properties, else none; the primary index is always 0.
    std::size_t count() const override { return properties_ ? 1 : 0; }
    std::size_t primaryImageIndex() const override { return 0; }
    std::optional<ImageProperties> properties(std::size_t index) const override {
        return index < count() ? properties_ : std::nullopt;
    }

    std::optional<Image> thumbnail(std::size_t index, int maxPixelSize) override {
        // properties_ holds a value whenever index < count(), so the later dereferences follow
        // from the first test.
        if (index >= count() || !properties_->pixelWidth || !properties_->pixelHeight) {
            return std::nullopt;
        }
        // The counter and the switches are read under one transaction, which ends before the wait
        // and the decode.
        if (model_) {
            bool fails = false;
            Duration takes{0};
            {
                SimModel::Transaction tx(*model_);
                ++model_->filesUI.decodes;
                fails = model_->filesUI.decodeFails;
                takes = model_->filesUI.decodeTime;
            }
            // Decoding takes its time whether or not it then fails, as a damaged file's does.
            Runtime::current().spend(takes);
            if (fails) {
                return std::nullopt;
            }
        }
        // A header without an orientation decodes upright, as orientation 1.
        const int orientation = properties_->orientation.value_or(1);
        // PNG is handled before the switch because it also needs the size read from the header.
        if (format_ == Format::png) {
            return pngThumbnail(bytes_, static_cast<int>(*properties_->pixelWidth),
                                static_cast<int>(*properties_->pixelHeight), maxPixelSize);
        }
        switch (format_) {
            case Format::jpeg:
                return jpegThumbnail(bytes_, maxPixelSize, orientation);
            case Format::tiff:
                return tiffThumbnail(bytes_, maxPixelSize, orientation);
            case Format::heic:
                return heifThumbnail(bytes_, maxPixelSize);
            case Format::png:
            case Format::unknown:
                break;
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<SimModel> model_;
    std::string bytes_;
    Format format_;
    std::optional<ImageProperties> properties_;
};

}  // namespace

// Every source gets the factory's model, which may be null.
std::unique_ptr<ImageSource> SimImageSources::create(std::string bytes) const {
    return std::make_unique<SimImageSource>(model_, std::move(bytes));
}

}  // namespace ombrix
