/*
 * Builds picture files in memory for tests and returns each one's raw bytes as a std::string. PNGs
 * come from the runtime encoder or from libpng, a header-only PNG is assembled chunk by chunk,
 * JPEG uses libjpeg with an EXIF marker, the GIF is a fixed byte string, TIFF and HEIC use libtiff
 * and libheif, and PDFs are put together as text objects. libpng and libheif write into the
 * returned string through callbacks that append to it. libjpeg writes into a buffer that the
 * library allocates. libtiff writes a file in a temporary folder, which is then read back. No
 * state is kept between calls.
 */
#include "picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <fmt/format.h>

#include "runtime/files.h"
#include "runtime/png.h"

namespace ombrix::testing {

namespace {

// Writes one PNG chunk: a four-byte big-endian length, then the type and the data, then a
// big-endian CRC-32. The length counts only the data, but the CRC covers the type and the data.
// For IEND the data is empty, so the length is 0 and the CRC is taken over the four type bytes
// alone.
void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    const auto length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    // std::string(type, 4) takes exactly four characters, so the type's terminating null is left
    // out.
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((crc >> shift) & 0xFF));
    }
}

// Most significant byte first, as PNG wants. For example, 256 becomes the bytes 00 00 01 00.
std::string bigEndian32(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
}

// This is libpng's write callback. The io pointer is the std::string given to png_set_write_fn, so
// each block libpng produces is appended to it in order.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to a string in memory, so a flush has nothing to do. libpng still needs a callback
// to call.
void flushNothing(png_structp) {}

}  // namespace

// Takes the image out of create's result and sets every pixel to `colour`.
Image solidImage(int width, int height, Rgba8 colour) {
    Image image = *Image::create(width, height).image;
    image.fill(colour);
    return image;
}

std::string pngFile(const Image& image) {
    // The encoder's optional result is dereferenced, and its bytes are copied into a string
    // unchanged.
    const std::vector<uint8_t> bytes = *encodePng(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string greyPngFile(int width, int height, uint8_t grey) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToString, flushNothing);
    // Level 1 compresses quickly. This keeps large test images cheap to build.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The single row holds `width` bytes, one per grey pixel. It is passed to png_write_row once
    // for each of the `height` rows.
    std::vector<uint8_t> row(static_cast<std::size_t>(width), grey);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    // Frees both the write struct and the info struct. Nothing from libpng is used after this
    // point.
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string pngHeaderOnly(int width, int height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header =
        bigEndian32(static_cast<uint32_t>(width)) + bigEndian32(static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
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
    // libjpeg allocates `buffer` and grows it as needed. After compression, `buffer` and `size`
    // describe the whole file, and the buffer is released with std::free once it has been copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    // The input colour space and the component count must be set before jpeg_set_defaults, because
    // that call chooses its defaults from them.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 95. TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // EXIF: a big-endian TIFF header and one directory entry, the orientation (a short).
    std::string exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    // Only one byte of `orientation` is stored, which is enough for the values 1 to 8. Six zero
    // bytes follow it.
    exif.push_back(static_cast<char>(orientation));
    exif += std::string("\0\0\0\0\0\0", 6);
    // The APP1 marker has to be written after jpeg_start_compress and before the first scanline,
    // so that it comes right after the file's start markers.
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned>(exif.size()));
    // Each row is repacked as three bytes per pixel, which drops the alpha channel.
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

std::string gifFile() {
    // A 1 × 1 GIF89a.
    return std::string(
        "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02"
        "D\x01\0;",
        43);
}

std::string tiffFile(const Image& image, int orientation) {
    // libtiff writes to a file path, so the TIFF is built in a temporary folder and then read back
    // as bytes.
    TemporaryFolder folder("tiff");
    const std::string path = (folder.path() / "image.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height()));
    // Four samples per pixel, with the extra sample declared as unassociated alpha. So the fourth
    // byte of each pixel is stored as straight alpha, matching the image's RGBA bytes.
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    for (int y = 0; y < image.height(); ++y) {
        // Copies row `y` of the image's bytes, which run from y * bytesPerRow up to the next row's
        // start, and hands the copy to TIFFWriteScanline.
        std::vector<uint8_t> row(
            image.bytes().begin() + static_cast<std::ptrdiff_t>(y * image.bytesPerRow()),
            image.bytes().begin() + static_cast<std::ptrdiff_t>((y + 1) * image.bytesPerRow()));
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Closing the TIFF writes the file out before it is read.
    TIFFClose(tiff);
    // Reads at most 16 MiB (1 << 24). If the read gives no bytes, the result is an empty string.
    return readFile(path, 1 << 24).bytes.value_or("");
}

std::string heicFile(const Image& image) {
    // With no HEVC encoder available, the result is empty. Callers can treat that as "not
    // supported here".
    if (heif_have_encoder_for_format(heif_compression_HEVC) == 0) {
        return {};
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_image* picture = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    // The plane's stride can be larger than width * 3. That is why the row address is computed
    // from the stride instead of from the width.
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgba8 p = image.pixel(x, y);
            // Three interleaved bytes per pixel, with alpha dropped.
            uint8_t* out = plane + static_cast<std::ptrdiff_t>(y) * stride + x * 3;
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
        }
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
    // The encoded image now lives in the context, so the encoder and the source picture can be
    // released before the context is written.
    heif_encoder_release(encoder);
    heif_image_release(picture);
    std::string out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // The lambda captures nothing, so it converts to the plain function pointer that heif_writer
    // needs. Userdata is the `out` string passed to heif_context_write.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    heif_context_write(context, &writer, &out);
    heif_context_free(context);
    return out;
}

// Object numbers follow a fixed layout: 1 is the catalog, 2 is the page tree, page i is 3 + 2i and
// its content stream is 4 + 2i. For two pages, the kids are "3 0 R 5 0 R", the contents are 4 and
// 6, and a locked file adds its encryption dictionary as object 7.
std::string pdfFile(const std::vector<PdfPage>& pages, bool locked) {
    std::vector<std::string> objects;
    std::string kids;
    const std::size_t firstPage = 3;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        kids += fmt::format("{} 0 R ", firstPage + 2 * i);
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfPage& page = pages[i];
        const std::string content =
            fmt::format("0 0 0 rg {} {} {} {} re f", page.x, page.y, page.width, page.height);
        objects.push_back(
            fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /CropBox [{} {} {} {}] /Rotate "
                        "{} /Contents {} 0 R >>",
                        page.x + page.width + 50, page.y + page.height + 50, page.x, page.y,
                        page.x + page.width, page.y + page.height, page.rotation, firstPage + 2 * i + 1));
        objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    }
    // Pushed last, so its object number is objects.size(). The trailer refers to it by that
    // number.
    if (locked) {
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, '1') + "> /U <" +
                          std::string(64, '2') + "> >>");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each object's byte offset is recorded before the object is appended, for use in the
        // cross-reference table.
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = out.size();
    // The table covers objects 0 to n. Entry 0 is the required free-list head.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (std::size_t offset : offsets) {
        // Each entry is a ten-digit zero-padded offset, generation 00000 and "n", making the fixed
        // 20-byte line the format requires.
        out += fmt::format("{:010} 00000 n \n", offset);
    }
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R", objects.size() + 1);
    if (locked) {
        // The encryption dictionary is referred to as `objects.size()` because it is the last
        // object. An encrypted file also needs an /ID array, which is given as two fixed strings.
        out += fmt::format(" /Encrypt {} 0 R /ID [<{}> <{}>]", objects.size(), std::string(32, 'a'),
                           std::string(32, 'a'));
    }
    // startxref gives the byte offset where the xref section begins, as recorded before that
    // section was appended.
    out += fmt::format(" >>\nstartxref\n{}\n%%EOF\n", xref);
    return out;
}

}  // namespace ombrix::testing
