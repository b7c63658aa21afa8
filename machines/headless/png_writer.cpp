/*
 * Writes a framebuffer through libpng in file order: header, palette, then the rows from the top.
 * An error in libpng jumps back to the setjmp, where the reason is read from errno.
 */
#include "machines/headless/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

Failure Failed(int error) { return {std::strerror(error)}; }
// The system's reason for the failure just seen.
Failure FailedNow() { return Failed(errno != 0 ? errno : EIO); }

}  // namespace

Expected<void> WriteIndexedPng(const std::string& path, const Framebuffer& picture) {
    if (picture.width <= 0 || picture.height <= 0) return Failed(EINVAL);
    // Cleared so an old errno is not reported; one still 0 at a failure becomes EIO.
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return FailedNow();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return Failed(ENOMEM);
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        const int error = errno != 0 ? errno : EIO;
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return Failed(error);
    }

    png_init_io(png, file.get());
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        // Red is in bits 16 to 23: 0xFF8000 gives 255, 128, 0.
        uint32_t rgb = picture.palette[i];
        palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                      static_cast<png_byte>(rgb)};
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels.data() + static_cast<size_t>(y) * picture.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closed by hand because the last buffered bytes may fail to be written only here; release
    // keeps the unique_ptr from closing it again.
    if (std::fclose(file.release()) != 0) return FailedNow();
    return {};
}
