// Indexed PNG files through libpng.
#include "headless/pngimage.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// Writes a screen of palette indices as an 8-bit indexed PNG and reads such a file back into an
// IndexedImage. Both directions open the file, create libpng's two structures, set one error
// landing point, then pass header, palette and rows through in order. Palettes go in with 6-bit
// components but come back with 8-bit ones, so a palette that was read cannot be handed straight
// to the writer. The FILE closes itself on every return, while libpng's structures are destroyed
// by hand on each path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool writescreenpng(const std::string& path, const uint8_t* pixels, int width, int height,
                    const uint8_t* palette6) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // A failed first allocation leaves info null too, so the single test below covers both.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // With no handlers given, a libpng error in any later call jumps back here, so this must
    // precede them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        // Rounds to nearest: 0 gives 0, 32 gives 130, 63 gives 255. Components must not exceed 63,
        // or the byte wraps.
        colours[i].red = static_cast<png_byte>((palette6[3 * i] * 255 + 31) / 63);
        colours[i].green = static_cast<png_byte>((palette6[3 * i + 1] * 255 + 31) / 63);
        colours[i].blue = static_cast<png_byte>((palette6[3 * i + 2] * 255 + 31) / 63);
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + y * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The closer drops fclose's result, so flushing here is what reports a full disk.
    return std::fflush(file.get()) == 0;
}

bool readindexedpng(const std::string& path, IndexedImage& image) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                   png_get_bit_depth(png, info) == 8;
    if (!indexed) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Until here image is untouched; a later libpng error returns false with it partly filled.
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
        png_read_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // A file may carry fewer than 256 colours; the remaining entries stay black.
    image.palette.assign(256 * 3, 0);
    for (int i = 0; i < count && i < 256; ++i) {
        image.palette[3 * i] = colours[i].red;
        image.palette[3 * i + 1] = colours[i].green;
        image.palette[3 * i + 2] = colours[i].blue;
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
