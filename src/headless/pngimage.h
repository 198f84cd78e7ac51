// Screen images as 8-bit indexed PNG files: pixel values are palette indices,
// and the PNG's palette is the programmed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    // 256 entries of red, green, blue in 8-bit components.
    std::vector<uint8_t> palette;
};

// palette6 holds 256 entries of 6-bit components, as the display takes them.
bool writescreenpng(const std::string& path, const uint8_t* pixels, int width, int height,
                    const uint8_t* palette6);
bool readindexedpng(const std::string& path, IndexedImage& image);
