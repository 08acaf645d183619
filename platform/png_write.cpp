// Writing the canvas (or any pixmap) as a PNG: libpng's classic writer, output through the
// atomic file writer so that a failed write never leaves half a file, or into memory.
#include "platform/png_write.h"

#include "platform/canvas.h"
#include "platform/files.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
    static_cast<TFileWriter*>(png_get_io_ptr(png))->WriteBytes(data, size);
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t size) {
    auto* const bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

void FlushNothing(png_structp) {}

// libpng's own handlers print; ours only leave. The longjmp lands in EncodePng.
void LeaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, which would skip the destructors of any C++ object
// between here and the error. So this function holds only plain pointers and numbers; the
// writer (`output`, written through `write`) and the row buffer belong to the caller.
bool EncodePng(void* output, png_rw_ptr write, const std::uint32_t* pixels, int width, int height, int level,
               png_bytep row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, output, write, FlushNothing);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Whether the pixmap's sizes are ones the encoder takes.
bool Encodable(const TPixmap& pixmap) {
    if (pixmap.width <= 0 || pixmap.height <= 0) return false;
    // PNG limits each side to 2^31 - 1; our row buffer is indexed by int.
    if (pixmap.width > (1 << 24) || pixmap.height > (1 << 24)) return false;
    return pixmap.pixels.size() == static_cast<std::size_t>(pixmap.width) * pixmap.height;
}

}  // namespace

bool EncodePixmapPng(const TPixmap& pixmap, int level, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (!Encodable(pixmap)) return false;
    std::vector<png_byte> row(static_cast<std::size_t>(pixmap.width) * 3);
    if (!EncodePng(&bytes, WriteToMemory, pixmap.pixels.data(), pixmap.width, pixmap.height, std::clamp(level, 0, 9),
                   row.data())) {
        bytes.clear();
        return false;
    }
    return true;
}

TWriteResult SavePixmapPng(const TPixmap& pixmap, const std::string& path, int level, TWriteMode mode) {
    if (!Encodable(pixmap)) return {false, EINVAL};

    TFileWriter writer;
    if (!writer.Open(path, mode)) return writer.Close();  // says why it could not start
    std::vector<png_byte> row(static_cast<std::size_t>(pixmap.width) * 3);
    if (!EncodePng(&writer, WriteToFile, pixmap.pixels.data(), pixmap.width, pixmap.height, std::clamp(level, 0, 9),
                   row.data())) {
        // A write error that stopped the encoder is the better reason. Not closed: the
        // writer's destructor removes the temporary file and the old file stays.
        return {false, writer.Error() != 0 ? writer.Error() : EIO};
    }
    return writer.Close();
}
