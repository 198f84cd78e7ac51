// pado's icon: a racing car of the game's era seen head-on, wings, slicks
// and the driver's yellow helmet, on a round-cornered badge, in colours of
// the game's palette. The drawing is a list of shapes on a 256 x 256
// canvas, filled back to front; every size is sampled from it, several
// samples a pixel, so that edges are smoothed.
#include "desktop/icon.h"

#include "screen/cartables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

constexpr double canvas = 256;

enum class Form { polygon, ellipse, box };

struct Point {
    double x;
    double y;
};

// A polygon lists its corners; an ellipse is its centre and its two radii;
// a box is its top-left and bottom-right corners and the radius of its
// rounded corners.
struct Shape {
    Form form;
    uint8_t colour;
    std::vector<Point> points;
    double radius;
};

// Palette indices of the game's palette.
constexpr uint8_t black = 0;
constexpr uint8_t white = 8;
constexpr uint8_t yellow = 3;
constexpr uint8_t skyblue = 6;
constexpr uint8_t rimblue = 87;
constexpr uint8_t tyre = 33;
constexpr uint8_t reartyre = 35;
constexpr uint8_t tyreside = 36;
constexpr uint8_t red = 63;
constexpr uint8_t darkred = 58;
constexpr uint8_t lightred = 9;
constexpr uint8_t visor = 241;

Shape polygon(uint8_t colour, std::initializer_list<Point> corners) {
    return {Form::polygon, colour, corners, 0};
}

Shape ellipse(uint8_t colour, double x, double y, double rx, double ry) {
    return {Form::ellipse, colour, {{x, y}, {rx, ry}}, 0};
}

Shape box(uint8_t colour, double left, double top, double right, double bottom, double radius) {
    return {Form::box, colour, {{left, top}, {right, bottom}}, radius};
}

// The car, back to front, in canvas units; the main blocks lie on a grid of
// 16, one pixel of the 16-pixel icon, so that they keep sharp edges there.
// The simple form, for the smallest sizes, leaves out what would blur into
// the pixels around it.
void addcar(std::vector<Shape>& shapes, bool simple) {
    // Rear tyres, behind everything else of the car.
    shapes.push_back(box(reartyre, 16, 96, 64, 192, 12));
    shapes.push_back(box(reartyre, 192, 96, 240, 192, 12));
    // Rear wing on its endplates.
    shapes.push_back(box(white, 48, 40, 64, 112, 3));
    shapes.push_back(box(white, 192, 40, 208, 112, 3));
    shapes.push_back(box(red, 48, 48, 208, 80, 4));
    // The engine cover and its air intake above the driver's head.
    if (simple) {
        shapes.push_back(box(red, 112, 56, 144, 128, 0));
    } else {
        shapes.push_back(polygon(red, {{104, 128}, {112, 56}, {144, 56}, {152, 128}}));
        shapes.push_back(ellipse(black, 128, 70, 10, 8));
    }
    // Sidepods with their radiator inlets, and the mirrors.
    shapes.push_back(box(darkred, 64, 128, 192, 176, 8));
    if (!simple) {
        shapes.push_back(box(lightred, 64, 128, 192, 134, 4));
        shapes.push_back(box(black, 72, 140, 104, 158, 4));
        shapes.push_back(box(black, 152, 140, 184, 158, 4));
        shapes.push_back(polygon(black, {{92, 116}, {104, 124}, {104, 128}, {92, 122}}));
        shapes.push_back(polygon(black, {{164, 116}, {152, 124}, {152, 128}, {164, 122}}));
        shapes.push_back(ellipse(black, 88, 116, 9, 6));
        shapes.push_back(ellipse(black, 168, 116, 9, 6));
        // Suspension arms to the front wheels.
        shapes.push_back(polygon(black, {{70, 162}, {116, 166}, {116, 171}, {70, 168}}));
        shapes.push_back(polygon(black, {{186, 162}, {140, 166}, {140, 171}, {186, 168}}));
    }
    // The driver's helmet, with its visor where it can be seen.
    if (simple) {
        shapes.push_back(ellipse(yellow, 128, 112, 17, 17));
    } else {
        shapes.push_back(ellipse(yellow, 128, 104, 22, 22));
        shapes.push_back(box(visor, 110, 100, 146, 114, 6));
    }
    // The nose, narrowing to the front wing.
    shapes.push_back(polygon(red, {{96, 128}, {160, 128}, {144, 192}, {112, 192}}));
    if (!simple)
        shapes.push_back(polygon(white, {{122, 134}, {134, 134}, {131, 186}, {125, 186}}));
    // Front tyres, darker than the rear ones, which lie further off.
    shapes.push_back(box(tyre, 16, 128, 64, 224, 12));
    shapes.push_back(box(tyre, 192, 128, 240, 224, 12));
    if (!simple) {
        shapes.push_back(box(tyreside, 24, 140, 30, 212, 3));
        shapes.push_back(box(tyreside, 226, 140, 232, 212, 3));
    }
    // The front wing across the nose, with its endplates.
    shapes.push_back(box(white, 64, 192, 192, 208, 4));
    shapes.push_back(box(red, 64, 176, 80, 224, 3));
    shapes.push_back(box(red, 176, 176, 192, 224, 3));
}

// The whole drawing: the badge, with a rim where there are pixels to spare
// for it, and the car on it.
std::vector<Shape> iconshapes(bool simple) {
    std::vector<Shape> shapes;
    if (simple) {
        shapes.push_back(box(skyblue, 0, 0, 256, 256, 56));
    } else {
        shapes.push_back(box(rimblue, 0, 0, 256, 256, 56));
        shapes.push_back(box(skyblue, 8, 8, 248, 248, 48));
    }
    addcar(shapes, simple);
    return shapes;
}

// The shape made smaller by factor about the canvas's middle.
Shape shrunk(Shape shape, double factor) {
    auto towardmiddle = [&](Point p) {
        return Point{canvas / 2 + (p.x - canvas / 2) * factor,
                     canvas / 2 + (p.y - canvas / 2) * factor};
    };
    if (shape.form == Form::ellipse) {
        shape.points[0] = towardmiddle(shape.points[0]);
        shape.points[1] = {shape.points[1].x * factor, shape.points[1].y * factor};
    } else {
        for (Point& point : shape.points)
            point = towardmiddle(point);
    }
    shape.radius *= factor;
    return shape;
}

// Moves the shape's edges onto the pixel edges of the given size, counted
// from the centre so that the car stays symmetric. The 16-unit grid of the
// drawing is already on them at 16, 32, 48 and more pixels; at 24 it is not.
Shape snapped(Shape shape, int size) {
    double pixel = canvas / size;
    auto snap = [&](double v) { return canvas / 2 + std::round((v - canvas / 2) / pixel) * pixel; };
    if (shape.form == Form::ellipse) {
        // The box around it, at least a pixel wide and high.
        Point& centre = shape.points[0];
        Point& radii = shape.points[1];
        double left = snap(centre.x - radii.x);
        double top = snap(centre.y - radii.y);
        double right = std::max(snap(centre.x + radii.x), left + pixel);
        double bottom = std::max(snap(centre.y + radii.y), top + pixel);
        centre = {(left + right) / 2, (top + bottom) / 2};
        radii = {(right - left) / 2, (bottom - top) / 2};
    } else {
        for (Point& point : shape.points)
            point = {snap(point.x), snap(point.y)};
    }
    return shape;
}

bool inside(const Shape& shape, double x, double y) {
    const std::vector<Point>& p = shape.points;
    switch (shape.form) {
    case Form::ellipse: {
        double dx = (x - p[0].x) / p[1].x;
        double dy = (y - p[0].y) / p[1].y;
        return dx * dx + dy * dy <= 1;
    }
    case Form::box: {
        if (x < p[0].x || x > p[1].x || y < p[0].y || y > p[1].y)
            return false;
        // Within a corner's square, only the quarter circle counts.
        // Not std::clamp: where a box is narrower than its two corners the
        // bounds cross, and then the right (bottom) one wins.
        double r = shape.radius;
        auto nearest = [](double v, double low, double high) {
            return std::min(std::max(v, low), high);
        };
        double cx = nearest(x, p[0].x + r, p[1].x - r);
        double cy = nearest(y, p[0].y + r, p[1].y - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    case Form::polygon: {
        // Even-odd rule: a ray to the right crosses the outline an odd
        // number of times from inside.
        bool in = false;
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            if ((p[i].y > y) != (p[j].y > y) &&
                x < p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y))
                in = !in;
        }
        return in;
    }
    }
    return false;
}

int component(uint8_t value6) {
    return (value6 * 255 + 31) / 63;
}

// The shapes at size x size pixels, RGBA.
std::vector<uint8_t> drawshapes(const std::vector<Shape>& shapes, int size) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                                4);
    if (size <= 0)
        return pixels;
    // More samples a pixel where pixels are few: 16 x 16 at 16 pixels, 4 x 4
    // from 64 pixels up.
    int samples = std::clamp(256 / size, 4, 16);
    double step = canvas / (size * samples);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int covered = 0;
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                double y = ((row * samples + sy) + 0.5) * step;
                for (int sx = 0; sx < samples; ++sx) {
                    double x = ((column * samples + sx) + 0.5) * step;
                    // The topmost shape under the sample gives its colour.
                    for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape) {
                        if (!inside(*shape, x, y))
                            continue;
                        const PaletteEntry& entry = GamePalette[shape->colour];
                        sum[0] += component(entry.red);
                        sum[1] += component(entry.green);
                        sum[2] += component(entry.blue);
                        ++covered;
                        break;
                    }
                }
            }
            uint8_t* pixel = &pixels[(static_cast<std::size_t>(row) * size + column) * 4];
            if (covered > 0) {
                for (int c = 0; c < 3; ++c)
                    pixel[c] = static_cast<uint8_t>((sum[c] + covered / 2) / covered);
            }
            int total = samples * samples;
            pixel[3] = static_cast<uint8_t>((covered * 255 + total / 2) / total);
        }
    }
    return pixels;
}

} // namespace

std::vector<uint8_t> drawicon(int size) {
    bool simple = size < 32;
    std::vector<Shape> shapes = iconshapes(simple);
    if (simple) {
        for (Shape& shape : shapes)
            shape = snapped(shape, size);
    }
    return drawshapes(shapes, size);
}

std::vector<uint8_t> drawmaskableicon(int size) {
    // The car's farthest corner, a front tyre's, lies 143 units from the
    // middle; at 0.7 of its size it ends at 39 % of the icon's side, inside
    // the safe circle with a pixel or more to spare for the smoothing.
    constexpr double factor = 0.7;
    std::vector<Shape> car;
    addcar(car, false);
    std::vector<Shape> shapes = {box(skyblue, 0, 0, canvas, canvas, 0)};
    for (const Shape& shape : car)
        shapes.push_back(shrunk(shape, factor));
    return drawshapes(shapes, size);
}
