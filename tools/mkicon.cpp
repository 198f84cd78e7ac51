// pado-mkicon: writes the icon files that are kept in res/ from drawicon,
// the one drawing behind every size: a PNG for each size of the desktop's
// hicolor theme and pado.ico for the Windows program. With --check it
// writes nothing and says which of the files kept in DIR differ from what
// the drawing gives now. With --maskable it writes the web page's maskable
// icon at 512 pixels, which tools/web-icons.sh makes the page's file of.
//
//   pado-mkicon DIR               writes DIR/pado.ico and DIR/icons/hicolor/...
//   pado-mkicon --check DIR       status 1 if a file is missing or differs
//   pado-mkicon --maskable FILE   writes FILE, a 512 x 512 PNG
#include "desktop/icon.h"
#include "files/byteorder.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The name the desktop entry and the metainfo use for the icon.
constexpr const char* iconname = "io.github.pado.Pado";
constexpr int themesizes[] = {16, 24, 32, 48, 64, 128, 256};
// The sizes Windows picks from for the program's file, its window and its
// task bar, at 100 % to 200 % scaling.
constexpr int windowssizes[] = {16, 24, 32, 48, 64, 256};

using Bytes = std::vector<uint8_t>;

void pngwrite(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngflush(png_structp) {}

// The icon as an RGBA PNG. Fixed compression settings, and no time or text
// chunks, so the same pixels always give the same bytes.
Bytes encodepng(const Bytes& pixels, int size) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngwrite, pngflush);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<std::size_t>(y) * size * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An icon entry as Windows has always read it: a bitmap header of double
// height, the colour rows bottom up in blue, green, red, alpha, then the
// one-bit mask of transparent pixels, each row padded to four bytes.
Bytes encodebitmap(const Bytes& pixels, int size) {
    Bytes out;
    int maskrow = (size + 31) / 32 * 4;
    appendle(out, 40, 4);
    appendle(out, size, 4);
    appendle(out, size * 2, 4);
    appendle(out, 1, 2);
    appendle(out, 32, 2);
    appendle(out, 0, 4);
    appendle(out, size * size * 4 + maskrow * size, 4);
    for (int i = 0; i < 4; ++i)
        appendle(out, 0, 4);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(maskrow, 0);
        for (int x = 0; x < size; ++x) {
            if (pixels[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The ICO file: its header, one directory entry for each size, then the
// images; the largest as PNG, as Windows takes it from Vista on, the others
// as bitmaps that every reader knows.
Bytes encodeico() {
    std::vector<Bytes> images;
    for (int size : windowssizes) {
        Bytes pixels = drawicon(size);
        images.push_back(size >= 256 ? encodepng(pixels, size) : encodebitmap(pixels, size));
    }
    Bytes out;
    appendle(out, 0, 2);
    appendle(out, 1, 2);
    appendle(out, static_cast<unsigned>(images.size()), 2);
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // 0 stands for 256 in the one-byte width and height.
        uint8_t side = static_cast<uint8_t>(windowssizes[i] % 256);
        out.insert(out.end(), {side, side, 0, 0});
        appendle(out, 1, 2);
        appendle(out, 32, 2);
        appendle(out, static_cast<unsigned>(images[i].size()), 4);
        appendle(out, static_cast<unsigned>(offset), 4);
        offset += images[i].size();
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

struct IconFile {
    std::string path;
    Bytes bytes;
};

std::vector<IconFile> iconfiles() {
    std::vector<IconFile> files;
    for (int size : themesizes) {
        std::string side = std::to_string(size);
        files.push_back({"icons/hicolor/" + side + "x" + side + "/apps/" + iconname + ".png",
                         encodepng(drawicon(size), size)});
    }
    files.push_back({"pado.ico", encodeico()});
    return files;
}

bool readbytes(const std::filesystem::path& path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writebytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    bool maskable = argc == 3 && std::strcmp(argv[1], "--maskable") == 0;
    if (argc != 2 && !check && !maskable) {
        std::fprintf(stderr, "usage: pado-mkicon [--check] DIR | --maskable FILE\n");
        return 2;
    }
    if (maskable) {
        constexpr int size = 512;
        Bytes bytes = encodepng(drawmaskableicon(size), size);
        if (bytes.empty() || !writebytes(argv[2], bytes)) {
            std::fprintf(stderr, "pado-mkicon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::filesystem::path dir = argv[argc - 1];
    int status = 0;
    for (const IconFile& file : iconfiles()) {
        if (file.bytes.empty()) {
            std::fprintf(stderr, "pado-mkicon: could not encode %s\n", file.path.c_str());
            return 1;
        }
        std::filesystem::path path = dir / file.path;
        if (check) {
            Bytes kept;
            if (!readbytes(path, kept) || kept != file.bytes) {
                std::fprintf(stderr, "%s differs from the icon's drawing: run tools/mkicon.sh\n",
                             path.string().c_str());
                status = 1;
            }
        } else if (!writebytes(path, file.bytes)) {
            std::fprintf(stderr, "pado-mkicon: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return status;
}
