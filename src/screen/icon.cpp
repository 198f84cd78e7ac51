// pado's icon.
#include "screen/icon.h"

#include <cstddef>

std::vector<uint8_t> drawicon(int size) {
    // A plain red square until the drawing is done.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                                4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 3] = 255;
    }
    return pixels;
}
