// pado's icon, drawn at any size from one description, for the window, the
// desktop's menus and the Windows program alike.
#pragma once

#include <cstdint>
#include <vector>

// The icon at size x size pixels, row by row, four bytes a pixel: red,
// green, blue and alpha (0 transparent, 255 opaque).
std::vector<uint8_t> drawicon(int size);
// The icon a web app's launcher may cut to any shape ("maskable"): the car
// smaller, within the circle about the middle whose radius is 40 % of size,
// which every such mask keeps, on the badge's blue out to every edge.
std::vector<uint8_t> drawmaskableicon(int size);
