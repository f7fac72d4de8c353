/*
 * Builds picture files as byte strings for the icon store's tests. PNGs come from the program's
 * encoder, or from libpng streaming rows into a string, or by hand with only a header chunk and an
 * end chunk. A JPEG comes from libjpeg with an EXIF marker carrying an orientation, and a fixed
 * GIF is given as is. The helpers in the anonymous namespace frame PNG chunks, write big-endian
 * numbers and serve as libpng's write callbacks.
 */
#include "picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "runtime/png.h"

namespace ombrix::testing {

namespace {

// PNG chunk layout: a 4-byte big-endian length of the data alone, the 4-byte type and the data,
// then a CRC over type and data only. An empty IEND chunk thus takes 12 bytes.
void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    const auto length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    const std::string body = std::string(type, 4) + data;
    out += body;
    // zlib's crc32 starts from 0 for a fresh checksum.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((crc >> shift) & 0xFF));
    }
}

// The most significant byte comes first, so 300 becomes 00 00 01 2C.
std::string bigEndian32(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
}

// libpng's write callback appends each block to the string given as the io pointer in greyPngFile.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush, since the output goes straight into memory.
void flushNothing(png_structp) {}

}  // namespace

// The result of create is dereferenced without a check.
Image solidImage(int width, int height, Rgba8 colour) {
    Image image = *Image::create(width, height).image;
    image.fill(colour);
    return image;
}

std::string pngFile(const Image& image) {
    const std::vector<uint8_t> bytes = *encodePng(image);
    return std::string(bytes.begin(), bytes.end());
}

// Rows go out one at a time through the callbacks, so only one row of memory is held however tall
// the image is. Compression level 1 keeps large images quick to write.
std::string greyPngFile(int width, int height, uint8_t grey) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A single row of one byte per pixel at 8-bit grey is written again for every line.
    std::vector<uint8_t> row(static_cast<std::size_t>(width), grey);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, row.data());
    }
    // write_end closes the image data. The destroy call then frees both the write struct and the
    // info struct.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string pngHeaderOnly(int width, int height) {
    // The length is given because the signature contains bytes a plain C string would stop at or
    // alter.
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header =
        bigEndian32(static_cast<uint32_t>(width)) + bigEndian32(static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    // The header's data is 13 bytes: 8 for width and height, then the 5 bytes above. No image-data
    // chunk follows, so a decoder finds the size but no pixels.
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IEND", "");
    return out;
}

std::string jpegFile(const Image& image, int orientation) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets size as it writes. The buffer is copied out and
    // freed at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Markers must be written after start_compress and before the first scanline, which is why the
    // EXIF marker sits here.
    jpeg_start_compress(&info, TRUE);
    // EXIF: a big-endian TIFF header and one directory entry, the orientation (a short).
    std::string exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    exif.push_back(static_cast<char>(orientation));
    exif += std::string("\0\0\0\0\0\0", 6);
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned>(exif.size()));
    // One RGB row is reused for every line, taking each pixel's red, green and blue and dropping
    // alpha.
    std::vector<uint8_t> row(static_cast<std::size_t>(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgba8 p = image.pixel(x, y);
            row[static_cast<std::size_t>(x) * 3] = p.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = p.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The length of 43 is passed because the literal holds NUL bytes that would otherwise end the
// string early.
std::string gifFile() {
    // A 1 × 1 GIF89a.
    return std::string(
        "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02"
        "D\x01\0;",
        43);
}

}  // namespace ombrix::testing
