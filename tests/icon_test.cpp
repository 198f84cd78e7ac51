// The icon's drawing at the sizes the desktop and Windows ask for: a badge
// with transparent corners and an opaque middle, whatever the size. Its
// pixels themselves are checked against the files kept in res/
// (Icon.KeptFilesMatchTheDrawing).
#include "desktop/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

uint8_t alphaat(const std::vector<uint8_t>& pixels, int size, int x, int y) {
    return pixels[(static_cast<std::size_t>(y) * size + x) * 4 + 3];
}

TEST(Icon, BadgeWithTransparentCornersAtEverySize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> pixels = drawicon(size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size * 4);
        int last = size - 1;
        // Outside the rounded corners nothing is drawn.
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(alphaat(pixels, size, x, y), 0) << x << ", " << y;
        // The badge reaches the middle of each side, and the car on it is
        // opaque all over.
        int middle = size / 2;
        for (auto [x, y] : {std::pair{middle, 0}, {0, middle}, {last, middle}, {middle, last}})
            EXPECT_EQ(alphaat(pixels, size, x, y), 255) << x << ", " << y;
        for (int y = size / 4; y < size - size / 4; ++y) {
            for (int x = size / 4; x < size - size / 4; ++x)
                ASSERT_EQ(alphaat(pixels, size, x, y), 255) << x << ", " << y;
        }
    }
}

TEST(Icon, EdgesAreSmoothedAtTheLargeSizes) {
    // The rounded corners pass through partly covered pixels.
    std::vector<uint8_t> pixels = drawicon(256);
    int partial = 0;
    for (int x = 0; x < 64; ++x) {
        uint8_t alpha = alphaat(pixels, 256, x, x);
        partial += alpha > 0 && alpha < 255;
    }
    EXPECT_GT(partial, 0);
}

TEST(Icon, MaskableIconKeepsTheCarInsideTheSafeCircle) {
    // A launcher may cut the maskable icon down to the circle of 40 % of its
    // side about the middle: past it only the background shows, opaque to
    // the edges, and the car still fills most of the circle.
    for (int size : {192, 512}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> pixels = drawmaskableicon(size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size * 4);
        const uint8_t* background = &pixels[0];
        double safe = 0.4 * size;
        double farthest = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
                ASSERT_EQ(pixel[3], 255) << x << ", " << y;
                double distance = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
                bool car = !std::equal(pixel, pixel + 3, background);
                if (car)
                    farthest = std::max(farthest, distance);
                // A pixel wholly outside the circle, its centre more than half
                // a diagonal beyond it.
                if (distance > safe + 0.71) {
                    ASSERT_FALSE(car) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(farthest, 0.9 * safe);
    }
}

} // namespace
