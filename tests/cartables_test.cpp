// The embedded car-view tables, checked against what the rest of the editor
// relies on them to hold.
#include "screen/cartables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Palette checks read GamePalette through rgb(), which copies an entry's components into ints for
// comparing and summing. Slot checks walk SlotMap and shape checks walk CarShape, both by polygon
// number below carpolygoncount. The tests share no changing state, so their order does not matter.
// ASSERT guards values that are then used as an index or a loop bound; EXPECT lets the remaining
// entries be reported too.
struct Rgb {
    int red;
    int green;
    int blue;
};

Rgb rgb(int colour) {
    const PaletteEntry& entry = GamePalette[colour];
    return {entry.red, entry.green, entry.blue};
}

TEST(CarTables, PaletteComponentsAreSixBit) {
    for (int colour = 0; colour < 256; ++colour) {
        Rgb c = rgb(colour);
        EXPECT_LE(std::max({c.red, c.green, c.blue}), 63) << colour;
    }
}

TEST(CarTables, GreyRampRunsFromBlackToWhite) {
    for (int step = 0; step < 16; ++step) {
        Rgb c = rgb(32 + step);
        // Step 1 gives 7 and step 15 gives 63, the six-bit maximum. Step 0 is set apart because
        // the formula would give 3 there, not black.
        int level = step == 0 ? 0 : 4 * step + 3;
        EXPECT_EQ(c.red, level) << 32 + step;
        EXPECT_EQ(c.green, level) << 32 + step;
        EXPECT_EQ(c.blue, level) << 32 + step;
    }
}

TEST(CarTables, ColourRampsClimbFromBlack) {
    // 48..63 red, 64..79 green, 80..95 blue, 96..111 yellow.
    struct Ramp {
        int first;
        Rgb last;
    };
    for (Ramp ramp : {Ramp{48, {63, 0, 9}}, Ramp{64, {9, 63, 9}}, Ramp{80, {9, 0, 63}},
                      Ramp{96, {63, 63, 9}}}) {
        auto brightness = [](Rgb c) { return c.red + c.green + c.blue; };
        EXPECT_EQ(brightness(rgb(ramp.first)), 0) << ramp.first;
        // Starts at 1 because each colour is compared with the one before it. Only the sum must
        // rise, and strictly: two equal neighbours fail, while a single component may fall.
        for (int k = 1; k < 16; ++k)
            EXPECT_GT(brightness(rgb(ramp.first + k)), brightness(rgb(ramp.first + k - 1)))
                << ramp.first + k;
        Rgb last = rgb(ramp.first + 15);
        EXPECT_EQ(last.red, ramp.last.red) << ramp.first;
        EXPECT_EQ(last.green, ramp.last.green) << ramp.first;
        EXPECT_EQ(last.blue, ramp.last.blue) << ramp.first;
    }
}

TEST(CarTables, EditorColoursAndOutlineThresholds) {
    struct Case {
        int colour;
        Rgb expected;
    };
    const Case cases[] = {
        {5, {15, 0, 39}},   {7, {31, 31, 31}},   {8, {63, 63, 63}},   {10, {23, 23, 23}},
        {12, {39, 39, 39}}, {33, {7, 7, 7}},     {32, {0, 0, 0}},     {225, {0, 32, 32}},
        {226, {0, 34, 34}}, {255, {63, 63, 63}}, {143, {57, 57, 19}}, {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rgb got = rgb(c.colour);
        EXPECT_EQ(got.red, c.expected.red) << c.colour;
        EXPECT_EQ(got.green, c.expected.green) << c.colour;
        EXPECT_EQ(got.blue, c.expected.blue) << c.colour;
    }
}

TEST(CarTables, FourteenPolygonsHaveASlotOfTheirOwn) {
    std::vector<int> selectable;
    for (int p = 0; p < carpolygoncount; ++p)
        if (SlotMap[p] != 0)
            selectable.push_back(p);
    // The loop collects in ascending order, so comparing whole lists catches a missing polygon as
    // well as an extra one.
    EXPECT_EQ(selectable, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 16, 17, 21}));
}

TEST(CarTables, SlotUse) {
    // Slots 9 and 10 colour nothing; 7 colours polygons 3 and 13; every other
    // slot 1..15 exactly one polygon.
    int uses[16] = {};
    for (int p = 0; p < carpolygoncount; ++p) {
        // Both bounds must hold before the slot indexes uses, which has 16 elements.
        ASSERT_GE(SlotMap[p], 0);
        ASSERT_LE(SlotMap[p], 15);
        ++uses[SlotMap[p]];
    }
    for (int slot = 1; slot < 16; ++slot) {
        // Twelve slots used once and slot 7 used twice make the 14 polygons of the test above.
        // Slot 0 is counted but not compared.
        int expected = slot == 9 || slot == 10 ? 0 : slot == 7 ? 2 : 1;
        EXPECT_EQ(uses[slot], expected) << "slot " << slot;
    }
    EXPECT_EQ(SlotMap[3], 7);
    EXPECT_EQ(SlotMap[13], 7);
}

TEST(CarTables, PolygonsAreClosedAndFitTheCarBox) {
    int right = 0, bottom = 0;
    for (int p = 0; p < carpolygoncount; ++p) {
        const CarPolygon& polygon = CarShape[p];
        // The count includes the closing point that repeats the first, so 4 to 6 stored points
        // mean three to five corners.
        ASSERT_GE(polygon.count, 4) << p;
        ASSERT_LE(polygon.count, 6) << p;
        EXPECT_EQ(polygon.points[polygon.count - 1][0], polygon.points[0][0]) << p;
        EXPECT_EQ(polygon.points[polygon.count - 1][1], polygon.points[0][1]) << p;
        // Entries past the count must stay zero; with a count of 6 there are none.
        for (int i = polygon.count; i < 6; ++i) {
            EXPECT_EQ(polygon.points[i][0], 0) << p;
            EXPECT_EQ(polygon.points[i][1], 0) << p;
        }
        for (int i = 0; i < polygon.count; ++i) {
            EXPECT_GE(polygon.points[i][0], 0) << p;
            EXPECT_GE(polygon.points[i][1], 0) << p;
            right = std::max<int>(right, polygon.points[i][0]);
            bottom = std::max<int>(bottom, polygon.points[i][1]);
        }
    }
    // Exact, not upper limits: some point must reach x 137 and some point y 37.
    EXPECT_EQ(right, 137);
    EXPECT_EQ(bottom, 37);
}

} // namespace
