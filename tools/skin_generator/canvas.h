#pragma once
// A picture drawn from anti-aliased shapes: each shape is a signed distance in units of use
// (negative inside), each paint a colour per point; the canvas holds the picture at `scale`
// pixels per unit and composes every fill over what is there. Written out as RGBA PNG.

#include <functional>
#include <string>
#include <vector>

namespace kelm::skin_generator {

struct color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

struct point {
    float x = 0;
    float y = 0;
};

using shape = std::function<float(point)>;
using paint = std::function<color(point)>;

shape circle(point centre, float radius);
shape rounded_box(point top_left, point bottom_right, float radius);
// A stroke of the given width between two points, with round ends.
shape segment(point from, point to, float width);
// A convex polygon; its corners in either winding order.
shape polygon(std::vector<point> corners);
// A stroke of the given width along a circle from angle `from` to `to` (radians, clockwise on
// screen, 0 pointing right), with round ends.
shape arc(point centre, float radius, float from, float to, float width);
// The band of the given width along the outline of a shape.
shape outline(shape inner, float width);
shape unite(std::vector<shape> parts);
shape subtract(shape from, shape cut);

paint solid(color c);
// From `top` at y0 to `bottom` at y1, clamped beyond.
paint vertical_gradient(color top, color bottom, float y0, float y1);

class canvas {
public:
    canvas(int use_width, int use_height, int scale);

    void fill(const shape& area, const paint& with);
    void fill(const shape& area, color with) { fill(area, solid(with)); }

    int use_width() const { return use_width_; }
    int use_height() const { return use_height_; }
    int pixel_width() const { return use_width_ * scale_; }
    int pixel_height() const { return use_height_ * scale_; }
    // Straight (not premultiplied) 8-bit RGBA rows, top row first.
    std::vector<unsigned char> rgba_bytes() const;
    bool write_png(const std::string& path) const;

private:
    int use_width_;
    int use_height_;
    int scale_;
    std::vector<color> pixels_;  // premultiplied
};

}  // namespace kelm::skin_generator
